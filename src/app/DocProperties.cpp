/*
 * Reads what the catalogue knows about one document and shows it in a read-only dialog.
 * ReadDocumentFacts selects the document, then takes the title, date, note and number from the
 * catalogue or its current base. It also takes the base's root text and the names of every type
 * and organ whose id lists contain the document. TFrmDocProperties lays those seven texts out as
 * label/value rows and keeps the value labels, so Value can read back what each row shows.
 */
#include "DocProperties.h"

#include "bases/Base.h"
#include "bases/IdList.h"
#include "bases/KveloBases.h"
#include "gui/QtText.h"
#include "platform/DateTime.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvelo {
namespace {

// The names of the codes (types or organs) whose lists hold `docId`.
template <typename List, typename Find>
std::string namesHolding(TKveloBase& base, int32_t docId, List list, Find find) {
    // Lists every code through the `list` member pointer, asks `find` for each code's documents
    // and collects the names of the codes that contain `docId`; for example, types "A" and "B"
    // both holding it give "A, B", and none gives an empty string.
    TCodeNameList names;
    (base.*list)(names);
    std::string found;
    for (const TCodeNameList::Item& item : names.Items()) {
        TIdList ids;
        (base.*find)(item.code, ids);
        if (!ids.Contains(docId)) continue;
        found += (found.empty() ? "" : ", ") + item.name;
    }
    return found;
}

} // namespace

DocumentFacts ReadDocumentFacts(TKveloBases& catalogue, int32_t docId) {
    DocumentFacts facts;
    // Selection must succeed and leave a current base; otherwise every field stays empty and the
    // dialog shows only dashes.
    if (!catalogue.SelectDoc(docId) || !catalogue.Current()) return facts;
    TKveloBase& base = *catalogue.Current();
    facts.title = catalogue.GetTitle();
    const TDateTime date = catalogue.GetDate();
    // A date of zero or less counts as no date, so the row shows a dash instead of a converted
    // zero date.
    facts.date = date > 0 ? DateToStr(date) : std::string();
    facts.note = catalogue.GetComment();
    facts.base = base.RootNode() ? base.RootNode()->Text() : std::string();
    // Only bases that are a TBase have a number; for other kinds of base the field stays empty.
    if (auto* file = dynamic_cast<TBase*>(&base)) facts.number = file->DocumentNumber(docId);
    facts.type = namesHolding(base, docId, &TKveloBase::ListDocTypes, &TKveloBase::FindByType);
    facts.organ = namesHolding(base, docId, &TKveloBase::ListOrgans, &TKveloBase::FindByOrgan);
    return facts;
}

TFrmDocProperties::TFrmDocProperties(const DocumentFacts& facts, QWidget* parent)
    : QDialog(parent), TNForm(this) {
    setObjectName(QStringLiteral("FrmDocProperties"));
    setWindowTitle(QStringLiteral("Свойства документа"));
    // These captions and `texts` below are parallel arrays of seven, in the row order that Value
    // documents; reordering one without the other mislabels values.
    const std::pair<const char*, const char*> lines[] = {
        {"LabelTitle", "Название:"}, {"LabelNumber", "Номер:"},          {"LabelDate", "Дата:"},
        {"LabelType", "Вид:"},       {"LabelOrgan", "Принявший орган:"}, {"LabelBase", "База:"},
        {"LabelNote", "Примечание:"}};
    const std::string* texts[] = {&facts.title, &facts.number, &facts.date, &facts.type,
                                  &facts.organ, &facts.base,   &facts.note};
    auto* form = new QFormLayout;
    for (int row = 0; row < 7; ++row) {
        auto* label = new QLabel(QString::fromUtf8(lines[row].second), this);
        label->setObjectName(QLatin1String(lines[row].first));
        values_[row] =
            new QLabel(texts[row]->empty() ? QStringLiteral("—") : FromCp1251(*texts[row]), this);
        values_[row]->setWordWrap(true);
        // Long titles wrap (or, without blanks, are cut) instead of widening
        // the dialog past a small screen; the text stays selectable.
        values_[row]->setMinimumWidth(240);
        values_[row]->setMaximumWidth(520);
        values_[row]->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                              Qt::TextSelectableByKeyboard);
        form->addRow(label, values_[row]);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close =
        buttons->addButton(QStringLiteral("&Закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("BtnClose"));
    close->setDefault(true);
    // Close carries the reject role, so pressing it ends the dialog through QDialog::reject like
    // any other rejection.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(420);
    Localize();
}

QString TFrmDocProperties::Value(int row) const {
    // Rows outside 0..6 give an empty string instead of reading past the seven labels.
    return row >= 0 && row < 7 ? values_[row]->text() : QString();
}

} // namespace kvelo
