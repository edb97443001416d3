/*
 * Builds the search dialog, fills it from the catalogue and turns its controls into a TQuery. The
 * constructor builds the controls, checks every searchable base, and loads the excluded ids and
 * the type and organ names. Prepare readies each showing, and ShowModal runs the dialog through
 * prompts_. Pressing Выполнить goes through accept and done to runQuery, which records the typed
 * texts as history and runs the engine over CheckedBases. It then asks whether to keep a non-empty
 * result and adds it as a folder of results_. fillBases fills the list rows and entryBases_
 * together, so row i stands for base i.
 */
#include "search/FormFind.h"

#include "bases/KveloBases.h"
#include "bases/NodeKinds.h"
#include "bases/WordForms.h"
#include "gui/DateField.h"
#include "gui/QtText.h"
#include "platform/Cp1251.h"
#include "platform/TreeNodes.h"
#include "search/FormSelect.h"
#include "search/SearchPrompts.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kvelo {
namespace {

// The font of the base list, the word boxes and the letter buttons.
const char* const UzbekFont = "Vazuri Times New Roman Uz";
// The letters of the letter buttons (Tags 4..7), code page 1251.
const char UzbekLetters[] = {'\xA2', '\xBA', '\xB3', '\xBC'};
// The values of GetLanguage that MarkBases and fillBases compare against.
constexpr int RussianBase = 0, UzbekBase = 1;
// Where the dialog keeps its "all word forms" choice in the settings file.
constexpr const char* FindSection = "Find";
// The value is written as the integer 1 or 0 and read back as a bool, with true as the default.
constexpr const char* AllFormsKey = "AllForms";

// Day 0 of TDateTime.
const QDate DayZero(1899, 12, 30);

template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// NoInsert keeps Enter from adding the typed text to the list. addHistory adds it only after a
// query is run.
QComboBox* historyBox(QWidget* parent, const char* name) {
    auto* box = named(new QComboBox(parent), name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

// The tag is stored as the "Tag" property. Auto-default is off so that Enter reaches only BtnRun,
// the default button.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, int tag) {
    auto* b = named(new QPushButton(caption, parent), name);
    b->setProperty("Tag", tag);
    b->setAutoDefault(false);
    return b;
}

TDateField* dateField(QWidget* parent, const char* name) {
    return named(new TDateField(parent), name);
}

QLabel* label(QWidget* parent, const char* name, const QString& caption, QWidget* buddy) {
    auto* l = named(new QLabel(caption, parent), name);
    if (buddy) l->setBuddy(buddy);
    l->setWordWrap(true); // long captions take two lines rather than widen the dialog
    return l;
}

// Restores the cursor also when an exception escapes.
struct WaitCursor {
    // A second WaitCursor nests on Qt's override-cursor stack, and each destructor pops one level.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Counts days from DayZero. 1900-01-01 gives 2, and any date on or before DayZero gives 0, the
// same as an empty field.
TDateTime DateOf(const TDateField& field) {
    const QDate date = field.Date();
    if (!date.isValid() || date <= DayZero) return 0;
    return TDateTime(DayZero.daysTo(date));
}

// The inverse of DateOf: 2 gives 1900-01-01, and 0 or less clears the field. A fractional part is
// cut off by the conversion to qint64.
void SetDate(TDateField& field, TDateTime date) {
    field.SetDate(date <= 0 ? QDate() : DayZero.addDays(qint64(date)));
}

TFormFind::TFormFind(TKveloBases& catalogue, TTreeNode* resultsRoot, ISearchPrompts& prompts,
                     Hooks hooks, QWidget* parent)
    : QDialog(parent), TNForm(this), catalogue_(catalogue), prompts_(prompts),
      hooks_(std::move(hooks)), results_(resultsRoot),
      formSelect_(std::make_unique<TFormSelect>(parent)) {
    setObjectName(QStringLiteral("FormFind"));
    setWindowTitle(QStringLiteral("Формирование запроса"));
    buildControls();
    // Set before fillBases, which checks every row to match this box.
    checkSelAll_->setChecked(true);
    fillBases();
    // Read once and passed to every result folder that runQuery adds.
    catalogue_.ListExcluded(excludedIds_);
    fillNames();
    // Runs last, once every control exists.
    Localize();
}

TFormFind::~TFormFind() = default;

void TFormFind::buildControls() {
    const QFont uzbek{QString::fromLatin1(UzbekFont)};

    // Bases
    listBase_ = named(new QListWidget(this), "ListBase");
    listBase_->setFont(uzbek);
    checkSelAll_ = named(new QCheckBox(QStringLiteral("Пометить все"), this), "CheckSelAll");
    // Ticked marks every base (tag 0); unticked clears them all (tag 3).
    connect(checkSelAll_, &QCheckBox::clicked, this, [this](bool on) { MarkBases(on ? 0 : 3); });
    groupBox3_ = named(new QGroupBox(QStringLiteral("Пометить:"), this), "GroupBox3");
    auto* marks = new QVBoxLayout(groupBox3_);
    const std::pair<const char*, const char*> markButtons[] = {
        {"RBtnAll", "все"},
        {"RBtnRu", "базы на русском языке"},
        {"RBtnUz", "базы на узбекском языке"},
        {"RBtnClear", "убрать выделение"}};
    // The loop index is the Tag, so it must follow the order of markButtons.
    for (int tag = 0; tag < 4; ++tag) {
        auto* radio =
            named(new QRadioButton(QString::fromUtf8(markButtons[tag].second), groupBox3_),
                  markButtons[tag].first);
        radio->setProperty("Tag", tag);
        connect(radio, &QRadioButton::clicked, this, [this, tag] { MarkBases(tag); });
        marks->addWidget(radio);
    }
    // fillBases shows the group only when there is an Uzbek base.
    groupBox3_->hide();

    // Number
    editNumber_ = historyBox(this, "EditNumber");
    checkMU_ = named(new QCheckBox(QStringLiteral("по регистрации МЮ"), this), "CheckMU");

    // Dates
    anyDate_ = named(new QRadioButton(QStringLiteral("Любая дата"), this), "RadioButton3");
    exactDate_ = named(new QRadioButton(QStringLiteral("Конкретная дата"), this), "RadioButton1");
    periodDate_ = named(new QRadioButton(QStringLiteral("Период"), this), "RadioButton2");
    anyDate_->setProperty("Tag", 1);
    exactDate_->setProperty("Tag", 2);
    periodDate_->setProperty("Tag", 3);
    auto* dateGroup = new QButtonGroup(this);
    for (QRadioButton* radio : {anyDate_, exactDate_, periodDate_}) {
        dateGroup->addButton(radio);
        // Every toggle, on or off, updates the date fields.
        connect(radio, &QRadioButton::toggled, this, &TFormFind::updateDateFields);
    }
    dateFrom_ = dateField(this, "DateEditFrom");
    dateTo_ = dateField(this, "DateEditTo");
    labelFrom_ = label(this, "Label4", QStringLiteral("Начало:"), dateFrom_);
    labelTo_ = label(this, "Label5", QStringLiteral("Конец:"), dateTo_);

    // Types and organs
    editType_ = named(new QLineEdit(this), "EditType");
    // Read-only, so the text is always the CommaText of the codes ChooseCodes chose.
    editType_->setReadOnly(true);
    editOrgan_ = named(new QLineEdit(this), "EditOrgan");
    editOrgan_->setReadOnly(true);
    QPushButton* btnType = button(this, "BtnType", QStringLiteral("..."), 1);
    QPushButton* btnOrgan = button(this, "BtnOrgan", QStringLiteral("..."), 2);
    connect(btnType, &QPushButton::clicked, this, [this] { ChooseCodes(1); });
    connect(btnOrgan, &QPushButton::clicked, this, [this] { ChooseCodes(2); });

    // Words
    editTitle_ = historyBox(this, "EditTitle");
    editTitle_->setFont(uzbek);
    checkTitle_ = named(new QCheckBox(QStringLiteral("Слова"), this), "CheckTitle");
    editText_ = historyBox(this, "EditText");
    editText_->setFont(uzbek);
    checkDoc_ = named(new QCheckBox(QStringLiteral("Слова"), this), "CheckDoc");
    auto* panel1 = named(new QWidget(this), "Panel1");
    auto* letters = new QHBoxLayout(panel1);
    letters->setContentsMargins(0, 0, 0, 0);
    // Tags 4 to 7 give the names Button1 to Button4 and the letters UzbekLetters[0] to [3].
    for (int tag = 4; tag <= 7; ++tag) {
        const std::string name = "Button" + std::to_string(tag - 3);
        QPushButton* letter = button(panel1, name.c_str(),
                                     FromCp1251Uzbek(std::string(1, UzbekLetters[tag - 4])), tag);
        letter->setFont(uzbek);
        // NoFocus keeps the letter buttons out of the tab order.
        letter->setFocusPolicy(Qt::NoFocus);
        // One letter each: narrow buttons keep the dialog within a small screen.
        letter->setFixedWidth(letter->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 16);
        connect(letter, &QPushButton::clicked, this, [this, tag] { InsertLetter(tag); });
        letters->addWidget(letter);
    }

    buildFormsSwitch();

    // Validity
    auto* groupDocs = named(new QGroupBox(QStringLiteral("Документы:"), this), "GroupBox2");
    auto* validity = new QHBoxLayout(groupDocs);
    allDocs_ = named(new QRadioButton(QStringLiteral("все"), groupDocs), "RadioButton4");
    inForce_ = named(new QRadioButton(QStringLiteral("действующие"), groupDocs), "RadioButton5");
    notInForce_ =
        named(new QRadioButton(QStringLiteral("утратившие силу"), groupDocs), "RadioButton6");
    for (QRadioButton* radio : {allDocs_, inForce_, notInForce_})
        validity->addWidget(radio);

    checkResult_ =
        named(new QCheckBox(QStringLiteral("Уточнение результатов поиска"), this), "CheckResult");
    // Prepare enables it only when the selected result folder can be refined.
    checkResult_->setEnabled(false);
    checkLast_ =
        named(new QCheckBox(QStringLiteral("Сохранять условия поиска"), this), "CheckLast");
    QPushButton* run = button(this, "BtnRun", QStringLiteral("Выполнить"), 0);
    run->setDefault(true);
    QPushButton* clear = button(this, "ButtonClear", QStringLiteral("Очистить"), 0);
    QPushButton* cancel = button(this, "BtnCancel", QStringLiteral("Отмена"), 0);
    // accept goes through done, which runs the query and may keep the dialog open.
    connect(run, &QPushButton::clicked, this, &QDialog::accept);
    connect(clear, &QPushButton::clicked, this, &TFormFind::ClearConditions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(label(this, "Label1", QStringLiteral("Номер документа:"), editNumber_), row, 0);
    grid->addWidget(editNumber_, row, 1, 1, 2);
    grid->addWidget(checkMU_, row++, 3);
    grid->addWidget(anyDate_, row, 0);
    grid->addWidget(exactDate_, row, 1);
    grid->addWidget(periodDate_, row++, 2);
    grid->addWidget(labelFrom_, row, 0);
    grid->addWidget(dateFrom_, row, 1);
    grid->addWidget(labelTo_, row, 2);
    grid->addWidget(dateTo_, row++, 3);
    grid->addWidget(label(this, "Label2", QStringLiteral("Вид документа:"), editType_), row, 0);
    grid->addWidget(editType_, row, 1, 1, 2);
    grid->addWidget(btnType, row++, 3, Qt::AlignLeft);
    grid->addWidget(label(this, "Label3", QStringLiteral("Принявший орган:"), editOrgan_), row, 0);
    grid->addWidget(editOrgan_, row, 1, 1, 2);
    grid->addWidget(btnOrgan, row++, 3, Qt::AlignLeft);
    grid->addWidget(label(this, "Label6", QStringLiteral("Текст в названии документа"), editTitle_),
                    row, 0);
    grid->addWidget(editTitle_, row, 1, 1, 2);
    grid->addWidget(checkTitle_, row++, 3);
    grid->addWidget(label(this, "Label7", QStringLiteral("Текст в документе:"), editText_), row, 0);
    grid->addWidget(editText_, row, 1, 1, 2);
    grid->addWidget(checkDoc_, row++, 3);
    grid->addWidget(panel1, row, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(checkForms_, row++, 3);
    grid->addWidget(groupDocs, row++, 0, 1, 4);
    grid->addWidget(checkResult_, row, 0, 1, 2);
    grid->addWidget(checkLast_, row++, 2, 1, 2);

    auto* bases = new QVBoxLayout;
    bases->addWidget(label(this, "Label8", QStringLiteral("Базы документов:"), listBase_));
    bases->addWidget(listBase_, 1);
    bases->addWidget(checkSelAll_);
    bases->addWidget(groupBox3_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(run);
    buttons->addWidget(clear);
    buttons->addWidget(cancel);

    auto* top = new QHBoxLayout;
    // The conditions take three parts of the width, the base list two.
    top->addLayout(grid, 3);
    top->addLayout(bases, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    anyDate_->setChecked(true);
    allDocs_->setChecked(true);
    // Brings the date fields into line with the default choice of any date.
    updateDateFields();
}

void TFormFind::fillBases() {
    listBase_->clear();
    // Both are cleared together so that row numbers keep indexing entryBases_.
    entryBases_.clear();
    bool uzbek = false;
    for (const TBaseName& entry : SearchableBases(catalogue_)) {
        auto* item = new QListWidgetItem(FromCp1251(entry.name), listBase_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        entryBases_.push_back(entry.base);
        if (entry.base->GetLanguage() == UzbekBase) uzbek = true;
    }
    // With Uzbek bases the language radio buttons replace the single "mark all" box.
    groupBox3_->setVisible(uzbek);
    checkSelAll_->setVisible(!uzbek);
}

void TFormFind::fillNames() {
    organNames_ = {};
    typeNames_ = {};
    catalogue_.ListOrgans(organNames_);
    catalogue_.ListDocTypes(typeNames_);
    // Recorded so that Prepare reloads the names when the interface language changes.
    namesLanguage_ = AppSettings().LanguageIndex;
}

// "All word forms": on unless the user turned it off, remembered in the
// settings file at once.
void TFormFind::buildFormsSwitch() {
    checkForms_ = named(new QCheckBox(QStringLiteral("все формы слова"), this), "CheckForms");
    TIniFile* settings = AppSettings().SettingsFile.get();
    // With no settings file the switch starts ticked.
    checkForms_->setChecked(!settings || settings->ReadBool(FindSection, AllFormsKey, true));
    connect(checkForms_, &QCheckBox::toggled, this, [](bool on) {
        TIniFile* file = AppSettings().SettingsFile.get();
        // A write error is swallowed, so the toggle never fails.
        if (!file) return;
        try {
            file->WriteInteger(FindSection, AllFormsKey, on ? 1 : 0);
        } catch (const std::exception&) {
            // No configuration folder: the choice lasts until the program ends.
        }
    });
}

// Any date enables neither field, an exact date only Начало, and a period both.
void TFormFind::updateDateFields() {
    const bool from = !anyDate_->isChecked();
    const bool to = periodDate_->isChecked();
    dateFrom_->setEnabled(from);
    labelFrom_->setEnabled(from);
    dateTo_->setEnabled(to);
    labelTo_->setEnabled(to);
}

void TFormFind::Prepare() {
    if (!checkLast_->isChecked()) ClearConditions();
    TTreeNode* selected = hooks_.selectedResult ? hooks_.selectedResult() : nullptr;
    const int count = hooks_.resultNodeCount ? hooks_.resultNodeCount() : 0;
    // Refining needs more than one node, and the selected node must be a folder at level 1. A tick
    // left on a disabled box is ignored by Conditions.
    checkResult_->setEnabled(count > 1 && selected && IsFolder(selected) && selected->Level() == 1);
    if (namesLanguage_ != AppSettings().LanguageIndex) fillNames();
    // Every showing starts on the first field, whatever was used last.
    editNumber_->setFocus();
}

int TFormFind::ShowModal() {
    Prepare();
    // Exec goes through prompts_, which shows the dialog.
    return prompts_.Exec(*this);
}

// Leaves the checked bases, CheckLast and the word-forms switch alone.
void TFormFind::ClearConditions() {
    editOrgan_->clear();
    editNumber_->setEditText(QString());
    editText_->setEditText(QString());
    editTitle_->setEditText(QString());
    editType_->clear();
    anyDate_->setChecked(true);
    SetDate(*dateFrom_, 0);
    SetDate(*dateTo_, 0);
    checkTitle_->setChecked(false);
    checkDoc_->setChecked(false);
    checkMU_->setChecked(false);
    // Left ticked, the next search would silently search inside the last result.
    checkResult_->setChecked(false);
    organCodes_.clear();
    typeCodes_.clear();
    allDocs_->setChecked(true);
}

void TFormFind::MarkBases(int tag) {
    // Assumes entryBases_ has one entry per row. For example, with the languages [0, 1, 0]: tag 1
    // checks only row 0, because the last row is excluded; tag 2 checks row 1; tag 3 or any other
    // tag clears every row.
    const int last = listBase_->count() - 1;
    for (int row = 0; row <= last; ++row) {
        const uint8_t language = entryBases_[size_t(row)]->GetLanguage();
        bool checked = false;
        if (tag == 0) checked = true;
        if (tag == 1) checked = row != last && language == RussianBase;
        if (tag == 2) checked = language == UzbekBase;
        listBase_->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void TFormFind::InsertLetter(int tag) {
    // Tags outside 4 to 7 are ignored.
    if (tag < 4 || tag > 7) return;
    editText_->setFocus();
    QLineEdit* line = editText_->lineEdit();
    // Appends at the end of the text, wherever the cursor was, then moves the cursor to the end.
    line->setText(line->text() + FromCp1251Uzbek(std::string(1, UzbekLetters[tag - 4])));
    line->setCursorPosition(int(line->text().size()));
}

void TFormFind::ChooseCodes(int tag) {
    // Any tag other than 1 means organs.
    const bool types = tag == 1;
    formSelect_->Fill(LoadStr(types ? "typeDoc" : "orgnDoc"), types ? typeNames_ : organNames_);
    // Cancelling keeps the previous codes and text.
    if (prompts_.Exec(*formSelect_) != QDialog::Accepted) return;
    const auto chosen = formSelect_->Chosen();
    std::vector<int32_t>& codes = types ? typeCodes_ : organCodes_;
    // The new choice replaces the old codes; it does not add to them.
    codes.clear();
    for (const auto& item : chosen)
        codes.push_back(item.code);
    (types ? editType_ : editOrgan_)->setText(CommaText(chosen));
}

std::vector<TKveloBase*> TFormFind::CheckedBases() const {
    std::vector<TKveloBase*> bases;
    for (int row = 0; row < listBase_->count(); ++row)
        if (listBase_->item(row)->checkState() == Qt::Checked)
            bases.push_back(entryBases_[size_t(row)]);
    return bases;
}

TQuery TFormFind::Conditions() const {
    TQuery q;
    // Refines only when the box is both enabled and ticked. The ids come from the selected folder.
    if (checkResult_->isEnabled() && checkResult_->isChecked()) {
        q.refine = true;
        q.refineIds =
            FolderDocIds(catalogue_, hooks_.selectedResult ? hooks_.selectedResult() : nullptr);
    }
    q.organCodes = organCodes_;
    q.typeCodes = typeCodes_;
    q.text = ToCp1251(editText_->currentText());
    q.textWhole = checkDoc_->isChecked();
    q.title = ToCp1251(editTitle_->currentText());
    q.titleWhole = checkTitle_->isChecked();
    q.number = ToCp1251(editNumber_->currentText());
    q.byRegNumber = checkMU_->isChecked();
    q.date = exactDate_->isChecked()    ? TDateCondition::Exact
             : periodDate_->isChecked() ? TDateCondition::Period
                                        : TDateCondition::Any;
    // Both dates are read whatever the date mode. Empty fields give 0.
    q.from = DateOf(*dateFrom_);
    q.to = DateOf(*dateTo_);
    // Null means the search uses exact words only.
    q.forms = checkForms_->isChecked() ? &DefaultWordForms() : nullptr;
    q.validity = inForce_->isChecked()      ? TValidity::InForce
                 : notInForce_->isChecked() ? TValidity::NotInForce
                                            : TValidity::All;
    return q;
}

// Appends the box's text to its items unless an equal one (ignoring case) is there.
void TFormFind::addHistory(QComboBox* box) {
    const std::string text = ToCp1251(box->currentText());
    // An empty text is not recorded, and neither is a duplicate: with "Закон" listed, typing
    // "ЗАКОН" adds nothing.
    if (text.empty()) return;
    for (int i = 0; i < box->count(); ++i)
        if (AnsiSameText(ToCp1251(box->itemText(i)), text)) return;
    const QString shown = box->currentText();
    box->addItem(shown);
    // Puts the typed text back into the edit field after addItem.
    box->setEditText(shown);
}

bool TFormFind::runQuery() {
    // The conditions are taken before addHistory changes the boxes.
    const TQuery query = Conditions();
    for (QComboBox* box : {editText_, editTitle_, editNumber_})
        addHistory(box);
    TQueryResult result;
    {
        WaitCursor wait;
        result = RunQuery(query, CheckedBases());
    }
    // When the engine dropped the date condition, the controls show "any date" to match.
    if (result.dateDropped) anyDate_->setChecked(true);
    if (result.ids.Empty()) {
        prompts_.Inform(EmptyResultKey(result));
        // Returning false keeps the dialog open so the user can change the conditions.
        return false;
    }
    // With 12 documents, the "findDoc" text is formatted with 12, followed by a line break and the
    // "askFind" question.
    const QString question =
        FromCp1251(FormatCount(kvLoadStr("findDoc"), static_cast<long long>(result.ids.Count()))) +
        QStringLiteral("\r\n") + LoadStr("askFind");
    if (!prompts_.Confirm(question)) return false;
    WaitCursor wait;
    TTreeNode* folder = nullptr;
    auto build = [&] {
        folder = results_.AddFolder(catalogue_, result.ids, excludedIds_, kvLoadStr("FindNo"));
    };
    // When given, the expanding hook wraps the folder's creation as a program-made expansion of
    // TreeQuery.
    if (hooks_.expanding)
        hooks_.expanding(build);
    else
        build();
    if (hooks_.showFolder) hooks_.showFolder(folder);
    return true;
}

void TFormFind::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only ever grows the window, to the height the wrapped labels need at the current width.
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height()) resize(width(), needed);
}

void TFormFind::done(int result) {
    // Other results close the dialog at once. An accepted close goes through only when runQuery
    // added a folder.
    if (result == QDialog::Accepted && !runQuery()) return;
    QDialog::done(result);
}

} // namespace kvelo
