// The questions and messages of the shell: message boxes by language-file
// key and yes/no confirmations, and how modal dialogs are run. The program
// answers with real dialogs; tests script the answers.
#pragma once

#include "bases/UserPrompts.h"
#include "view/ViewHost.h"

#include <QString>
#include <functional>

class QDialog;

namespace kvelo {

class IShellPrompts : public IUserPrompts {
public:
    // A confirmation with Yes and No; true for Yes.
    virtual bool Confirm(const QString& text) = 0;
    // Shows a text that is no language-file key (already localized).
    virtual void Inform(const QString& text) = 0;
    // Save, Discard or Cancel for a modified document. Prompts that cannot
    // cancel answer through Confirm: Yes saves, No discards.
    virtual SaveChoice AskSave(const QString& text) {
        return Confirm(text) ? SaveChoice::Save : SaveChoice::Discard;
    }
    // Runs a modal dialog; its result code (QDialog::Accepted ...).
    virtual int Exec(QDialog& dialog) = 0;
    // A folder the user chooses; empty when cancelled (the default).
    virtual QString ChooseFolder(const QString& /*caption*/) { return {}; }
    // A file to write, `suggested` proposed and `filter` in Qt's form ("RTF
    // (*.rtf)"); empty when cancelled (the default).
    virtual QString ChooseSaveFile(const QString& /*suggested*/, const QString& /*filter*/) {
        return {};
    }
};

// Message boxes and QDialog::exec.
IShellPrompts& DialogPrompts();

} // namespace kvelo
