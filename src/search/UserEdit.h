// TFrmUserEdit: "Редактирование документа", the properties of a document of
// the user base: its number, date and title, and optionally an RTF file
// whose content replaces the document's body.
#pragma once

#include "bases/UserPrompts.h"
#include "gui/NForm.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace kvelo {

class TDateField;

class TFrmUserEdit : public QDialog, public TNForm {
    Q_OBJECT
public:
    explicit TFrmUserEdit(QWidget* parent = nullptr);

    // Fills the fields from `state`; the file field starts empty.
    void SetState(const DocumentDialogState& state);
    // The fields as the user left them; the number is cut to its limit.
    DocumentDialogState State() const;
    // Where SpeedButton1 asks for the file (a file dialog unless replaced);
    // an empty answer keeps the field as it is.
    void SetFileChooser(std::function<QString()> chooser) { chooseFile_ = std::move(chooser); }

    QLineEdit* EditNumber() const { return editNumber_; }
    TDateField* EditDate() const { return editDate_; }
    QLineEdit* EditTitle() const { return editTitle_; }
    QLineEdit* EditFile() const { return editFile_; }
    QToolButton* SpeedButton1() const { return speedButton1_; }
    QToolButton* SpeedButton2() const { return speedButton2_; }
    QPushButton* BtnOK() const { return btnOK_; }

private:
    void chooseFile();
    void updateOk();

    QLineEdit* editNumber_;
    TDateField* editDate_;
    QLineEdit* editTitle_;
    QLineEdit* editFile_;
    QToolButton* speedButton1_;
    QToolButton* speedButton2_;
    QPushButton* btnOK_;
    std::function<QString()> chooseFile_;
};

// Shows the document dialog for `state`; true on OK (`state` then holds the answers).
bool RunDocumentDialog(DocumentDialogState& state, QWidget* parent);

// A filter written as "Description|*.ext;*.ext2|..." in the form of Qt's file
// dialogs: "Description (*.ext *.ext2);;...".
QString QtFileFilter(const QString& filter);

} // namespace kvelo
