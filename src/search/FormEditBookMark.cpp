/*
 * Lists the document's bookmarks in sorted order and lets the user go to one, add one or delete
 * one, all through the viewer. fill reads the viewer's names and selection once, at construction.
 * Each handler then calls the viewer, keeps the list in step with it and calls setModified_ after
 * a change. updateButtons alone decides which buttons are enabled. Names go to the viewer in code
 * page 1251 and are shown after converting back.
 */
#include "search/FormEditBookMark.h"

#include "gui/QtText.h"
#include "platform/Collation.h"
#include "platform/Cp1251.h"
#include "search/BookmarkPrompts.h"
#include "view/Viewer.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace kvelo {
namespace {

// ButtonAdd's Tag: 1 when the document had no selection when the dialog opened.
constexpr const char* kNoSelectionMark = "tag";

// Auto-default is off, so Enter in the name box presses only ButtonOk, the one default button, and
// not whichever button last had focus.
QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// The selected text without the paragraph end a whole-line selection brings.
std::string withoutTrailingParagraphEnd(std::string text) {
    // Drops the last two characters when the second to last is '\r': "Title\r\n" (7 characters)
    // becomes "Title". A text shorter than two characters is returned as is.
    if (text.size() >= 2 && text[text.size() - 2] == '\r') text.resize(text.size() - 2);
    return text;
}

} // namespace

TFormEditBookMark::TFormEditBookMark(IViewer& viewer, bool editable,
                                     std::function<void()> setModified, IBookmarkPrompts& prompts,
                                     QWidget* parent)
    : QDialog(parent), TNForm(this), viewer_(viewer), editable_(editable),
      setModified_(std::move(setModified)), prompts_(prompts) {
    setObjectName(QStringLiteral("FormEditBookMark"));
    setWindowTitle(QStringLiteral("Закладки"));
    // buildControls must run first, because fill writes into the widgets it creates.
    buildControls();
    Localize();
    fill();
}

void TFormEditBookMark::buildControls() {
    auto* label1 = new QLabel(QStringLiteral("Название закладки: "), this);
    label1->setObjectName(QStringLiteral("Label1"));
    editName_ = new QLineEdit(this);
    editName_->setObjectName(QStringLiteral("EditName"));
    label1->setBuddy(editName_);
    auto* label2 = new QLabel(QStringLiteral("Другие закладки на этой странице:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    listBoxName_ = new QListWidget(this);
    listBoxName_->setObjectName(QStringLiteral("ListBoxName"));
    label2->setBuddy(listBoxName_);
    QPushButton* clear = button(this, "ButtonClear", QStringLiteral("Очистить"));
    buttonGoto_ = button(this, "ButtonGoto", QStringLiteral("Перейти"));
    buttonAdd_ = button(this, "ButtonAdd", QStringLiteral("Добавить"));
    // Starts at 0. fill sets it to 1 when the viewer had no selection, and NoSelection reads it
    // back.
    buttonAdd_->setProperty(kNoSelectionMark, 0);
    buttonDel_ = button(this, "ButtonDel", QStringLiteral("Удалить..."));
    QPushButton* ok = button(this, "ButtonOk", QStringLiteral("ОК"));
    ok->setDefault(true);
    // The keyboard goes from the name to its button, then through the list and its buttons.
    setTabOrder(editName_, clear);
    setTabOrder(clear, listBoxName_);
    setTabOrder(listBoxName_, buttonGoto_);
    buttonGoto_->setEnabled(false);
    buttonAdd_->setEnabled(false);
    buttonDel_->setEnabled(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(editName_, 1, 0);
    grid->addWidget(clear, 1, 1);
    grid->addWidget(label2, 2, 0);
    // The list spans rows 3 to 7, beside Goto, Add and Delete. The stretch of row 6 pushes OK to
    // the bottom.
    grid->addWidget(listBoxName_, 3, 0, 5, 1);
    grid->addWidget(buttonGoto_, 3, 1);
    grid->addWidget(buttonAdd_, 4, 1);
    grid->addWidget(buttonDel_, 5, 1);
    grid->setRowStretch(6, 1);
    grid->addWidget(ok, 7, 1);
    resize(420, 320);

    connect(editName_, &QLineEdit::textChanged, this, &TFormEditBookMark::updateButtons);
    connect(listBoxName_, &QListWidget::itemSelectionChanged, this,
            &TFormEditBookMark::updateButtons);
    connect(listBoxName_, &QListWidget::itemDoubleClicked, this, &TFormEditBookMark::gotoBookmark);
    connect(clear, &QPushButton::clicked, editName_, &QLineEdit::clear);
    connect(buttonGoto_, &QPushButton::clicked, this, &TFormEditBookMark::gotoBookmark);
    connect(buttonAdd_, &QPushButton::clicked, this, &TFormEditBookMark::addBookmark);
    connect(buttonDel_, &QPushButton::clicked, this, &TFormEditBookMark::deleteBookmark);
    connect(ok, &QPushButton::clicked, this, &TFormEditBookMark::accept);
}

void TFormEditBookMark::fill() {
    std::vector<std::string> names;
    viewer_.GetBookmarks(names);
    for (const std::string& name : names)
        insertSorted(FromCp1251(name));
    // A selection prefills the name box. Without one the mark is set, and Add then stays disabled
    // for the whole life of the dialog.
    if (viewer_.GetSelLength() > 0)
        editName_->setText(FromCp1251(withoutTrailingParagraphEnd(viewer_.GetSelText())));
    else
        buttonAdd_->setProperty(kNoSelectionMark, 1);
    // setText already runs updateButtons through textChanged, but when there is no selection
    // nothing else would run it.
    updateButtons();
}

bool TFormEditBookMark::NoSelection() const {
    return buttonAdd_->property(kNoSelectionMark).toInt() == 1;
}

// The list keeps the order of the language's collation, as the names read.
void TFormEditBookMark::insertSorted(const QString& name) {
    const std::string key = ToCp1251(name);
    // Skips every row that sorts before or equal to the new name, so an equal name goes after the
    // existing ones. For example, rows [A, C] and the name B give row 1.
    int row = 0;
    while (row < listBoxName_->count() &&
           CompareText(ToCp1251(listBoxName_->item(row)->text()), key) <= 0)
        ++row;
    listBoxName_->insertItem(row, name);
}

QString TFormEditBookMark::highlighted() const {
    const QList<QListWidgetItem*> items = listBoxName_->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

void TFormEditBookMark::updateButtons() {
    // Add needs a name, a non-empty selection in the viewer at this moment, an editable base and a
    // selection when the dialog opened. Delete needs a highlighted row and an editable base.
    const bool isHighlighted = !listBoxName_->selectedItems().isEmpty();
    buttonGoto_->setEnabled(isHighlighted);
    buttonAdd_->setEnabled(!editName_->text().isEmpty() && !viewer_.GetSelText().empty() &&
                           editable_ && !NoSelection());
    buttonDel_->setEnabled(isHighlighted && editable_);
}

void TFormEditBookMark::gotoBookmark() {
    // A double click also reaches this method, so it checks the selection itself.
    if (listBoxName_->selectedItems().isEmpty()) return;
    viewer_.GotoBookmark(ToCp1251(highlighted()));
}

void TFormEditBookMark::addBookmark() {
    if (!buttonAdd_->isEnabled()) return;
    const QString name = editName_->text();
    // A name that AnsiSameText finds equal to a listed one is refused with the "dblBook" message,
    // and nothing is added.
    for (int row = 0; row < listBoxName_->count(); ++row)
        if (AnsiSameText(ToCp1251(listBoxName_->item(row)->text()), ToCp1251(name))) {
            prompts_.Inform("dblBook");
            return;
        }
    insertSorted(name);
    viewer_.AddBookmark(ToCp1251(name));
    setModified_();
}

void TFormEditBookMark::deleteBookmark() {
    if (!buttonDel_->isEnabled()) return;
    if (!prompts_.Confirm(LoadStr("delBook"))) return;
    const QString name = highlighted();
    viewer_.DeleteBookmark(ToCp1251(name));
    // Deleting the item removes it from the list. updateButtons then disables Goto and Delete when
    // no row stays selected.
    delete listBoxName_->selectedItems().first();
    setModified_();
    updateButtons();
}

} // namespace kvelo
