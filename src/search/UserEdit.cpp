/*
 * Builds the document-properties dialog and moves data between it and a DocumentDialogState.
 * RunDocumentDialog drives it: SetState fills the fields, exec shows the dialog, and State reads
 * the answers back only on OK. The OK button is enabled only while the title holds something other
 * than spaces, and this is rechecked whenever any of the four line edits changes. The folder
 * button asks chooseFile_ for a path and the other button clears the file field. QtFileFilter
 * turns a "name|patterns" filter string into Qt's filter syntax.
 */
#include "search/UserEdit.h"

#include "gui/DateField.h"
#include "gui/QtText.h"
#include "search/FormFind.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace kvelo {
namespace {

// The longest document number a record keeps (bytes of code page 1251).
constexpr int NumberLimit = 20;

// Sets the object name and hands back the same widget, so creating and naming a widget fits in one
// member initializer.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption, QWidget* buddy) {
    auto* l = named(new QLabel(caption, parent), name);
    l->setBuddy(buddy);
    return l;
}

// A flat tool button whose icon is a standard icon of the parent's style.
QToolButton* speedButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon) {
    auto* b = named(new QToolButton(parent), name);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    return b;
}

// A title made only of spaces counts as blank, so OK stays disabled for it.
bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

} // namespace

// Parts are read two at a time, and a last unpaired part is dropped. For example,
// "RTF|*.rtf;*.doc|All|*.*" becomes "RTF (*.rtf *.doc);;All (*.*)".
QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

TFrmUserEdit::TFrmUserEdit(QWidget* parent)
    : QDialog(parent), TNForm(this), editNumber_(named(new QLineEdit(this), "EditNumber")),
      editDate_(named(new TDateField(this), "EditDate")),
      editTitle_(named(new QLineEdit(this), "EditTitle")),
      editFile_(named(new QLineEdit(this), "EditFile")),
      speedButton1_(speedButton(this, "SpeedButton1", QStyle::SP_DirOpenIcon)),
      speedButton2_(speedButton(this, "SpeedButton2", QStyle::SP_DialogResetButton)),
      btnOK_(named(new QPushButton(QStringLiteral("ОК"), this), "BtnOK")) {
    setObjectName(QStringLiteral("FrmUserEdit"));
    setWindowTitle(QStringLiteral("Редактирование документа"));
    // setMaxLength counts characters, while State also cuts the converted text to NumberLimit
    // bytes.
    editNumber_->setMaxLength(NumberLimit);
    editFile_->setReadOnly(true);
    speedButton1_->setToolTip(QStringLiteral("Выбрать файл RTF"));
    speedButton2_->setToolTip(QStringLiteral("Не копировать файл"));
    auto* cancel = named(new QPushButton(QStringLiteral("Отмена"), this), "BtnCancel");
    btnOK_->setDefault(true);
    // OK starts disabled, and SetState's call to updateOk enables it once a title is present.
    btnOK_->setEnabled(false);
    // This is the default chooser, and SetFileChooser may replace it.
    chooseFile_ = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(),
                                            QtFileFilter(LoadStr("rtfFilter")));
    };
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(speedButton1_, &QToolButton::clicked, this, &TFrmUserEdit::chooseFile);
    connect(speedButton2_, &QToolButton::clicked, editFile_, &QLineEdit::clear);
    // All four edits, including the date field's own line edit, trigger updateOk, though only the
    // title decides the result.
    for (QLineEdit* edit : {editNumber_, editDate_->Edit(), editTitle_, editFile_})
        connect(edit, &QLineEdit::textChanged, this, &TFrmUserEdit::updateOk);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label(this, "Label1", QStringLiteral("&Номер :"), editNumber_), 0, 0);
    grid->addWidget(editNumber_, 0, 1);
    grid->addWidget(label(this, "Label2", QStringLiteral("&Дата :"), editDate_), 0, 2);
    grid->addWidget(editDate_, 0, 3);
    grid->addWidget(label(this, "Label3", QStringLiteral("Н&аименование :"), editTitle_), 1, 0);
    grid->addWidget(editTitle_, 1, 1, 1, 3);
    grid->addWidget(label(this, "Label4", QStringLiteral("&Файл :"), editFile_), 2, 0);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(editFile_, 1);
    fileRow->addWidget(speedButton1_);
    fileRow->addWidget(speedButton2_);
    grid->addLayout(fileRow, 2, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK_);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    resize(520, sizeHint().height());
    // Runs only after every widget exists and has its object name.
    Localize();
}

void TFrmUserEdit::updateOk() {
    btnOK_->setEnabled(!isBlank(editTitle_->text()));
}

void TFrmUserEdit::chooseFile() {
    // With no chooser set, this behaves like a cancelled dialog and leaves the field unchanged.
    const QString path = chooseFile_ ? chooseFile_() : QString();
    if (!path.isEmpty()) editFile_->setText(path);
}

void TFrmUserEdit::SetState(const DocumentDialogState& state) {
    editNumber_->setText(FromCp1251(state.number));
    SetDate(*editDate_, state.date);
    editTitle_->setText(FromCp1251(state.title));
    // The state's file is never shown, so the field always starts empty.
    editFile_->clear();
    updateOk();
}

DocumentDialogState TFrmUserEdit::State() const {
    DocumentDialogState state;
    // The cut is made in bytes after conversion to code page 1251.
    state.number = ToCp1251(editNumber_->text()).substr(0, NumberLimit);
    state.date = DateOf(*editDate_);
    state.title = ToCp1251(editTitle_->text());
    // The path is kept as Qt's std::string conversion and not as code page 1251. A blank field
    // leaves state.file at its default.
    if (!isBlank(editFile_->text())) state.file = editFile_->text().toStdString();
    return state;
}

bool RunDocumentDialog(DocumentDialogState& state, QWidget* parent) {
    TFrmUserEdit dialog(parent);
    dialog.SetState(state);
    // On cancel `state` is left untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    state = dialog.State();
    return true;
}

} // namespace kvelo
