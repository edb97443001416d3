/*
 * Provides the program's IShellPrompts, which turns each message, question and file choice into a
 * Qt standard dialog. The dialog's parent is the application's active window and its title is the
 * program caption. DialogPrompts() returns one function-local instance, created on the first call
 * and kept until the program exits.
 */
#include "ShellPrompts.h"

#include "gui/QtText.h"
#include "search/EditFolder.h"
#include "search/UserEdit.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace kvelo {
namespace {

// QApplication::activeWindow() is null when the program is not the active application, and the
// dialog then opens with no parent.
QWidget* dialogParent() {
    return QApplication::activeWindow();
}

// The program's caption; the application's display name stays unset, as Qt
// would append it to every window title.
QString messageTitle() {
    return FromCp1251(MainWindowCaption());
}

class MessageBoxPrompts : public IShellPrompts {
public:
    bool EditFolderDialog(FolderDialogState& state) override {
        return RunFolderDialog(state, dialogParent());
    }
    bool EditDocumentDialog(DocumentDialogState& state) override {
        return RunDocumentDialog(state, dialogParent());
    }
    // The text comes from the language file by key. Any icon other than Information or Warning
    // shows a critical box.
    void ShowMessage(std::string_view key, MessageIcon icon) override {
        const QString text = LoadStr(key);
        const QString title = messageTitle();
        if (icon == MessageIcon::Information)
            QMessageBox::information(dialogParent(), title, text);
        else if (icon == MessageIcon::Warning)
            QMessageBox::warning(dialogParent(), title, text);
        else
            QMessageBox::critical(dialogParent(), title, text);
    }
    bool Confirm(const QString& text) override {
        return QMessageBox::question(dialogParent(), messageTitle(), text,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    // Save is the default button. Any answer other than Save or Discard, including closing the
    // box, counts as Cancel.
    SaveChoice AskSave(const QString& text) override {
        const auto answer = QMessageBox::question(
            dialogParent(), messageTitle(), text,
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        return answer == QMessageBox::Save      ? SaveChoice::Save
               : answer == QMessageBox::Discard ? SaveChoice::Discard
                                                : SaveChoice::Cancel;
    }
    void Inform(const QString& text) override {
        QMessageBox::information(dialogParent(), messageTitle(), text);
    }
    // Runs the dialog's own modal event loop and returns its result code unchanged.
    int Exec(QDialog& dialog) override { return dialog.exec(); }
    QString ChooseFolder(const QString& caption) override {
        return QFileDialog::getExistingDirectory(dialogParent(), caption);
    }
    QString ChooseSaveFile(const QString& suggested, const QString& filter) override {
        return QFileDialog::getSaveFileName(dialogParent(), QString(), suggested, filter);
    }
};

} // namespace

IShellPrompts& DialogPrompts() {
    // The static is initialized once, on the first call, and every caller gets the same object.
    static MessageBoxPrompts prompts;
    return prompts;
}

} // namespace kvelo
