// What the bookmark dialogs ask the user: the folder-name dialog, yes/no
// confirmations and information boxes by language-file key. The main window
// answers with its dialogs, the tests with scripted replies.
#pragma once

#include "bases/UserPrompts.h"

#include <QString>
#include <string_view>

namespace kvelo {

class IBookmarkPrompts {
public:
    virtual ~IBookmarkPrompts() = default;
    // The folder dialog; true for OK. Only `state.name` is read back.
    virtual bool EditFolderDialog(FolderDialogState& state) = 0;
    // A confirmation with Yes and No; true for Yes.
    virtual bool Confirm(const QString& text) = 0;
    // An information box with an OK button showing the localized text of `key`.
    virtual void Inform(std::string_view key) = 0;
};

} // namespace kvelo
