// What the editing operations of the bases ask the user: the folder dialog
// and message boxes by language-file key. The GUI answers with dialogs, the
// tests with scripted replies.
#pragma once

#include "platform/DateTime.h"

#include <string>
#include <string_view>

namespace kvelo {

// The controls of the folder dialog, filled in before it is shown and read
// back after OK.
struct FolderDialogState {
    std::string name;       // EditFolder, code page 1251
    bool base = false;      // CheckBase
    bool newspaper = false; // CheckGazeta
    int edition = 0;        // ComboEditions item index (the newspaper folder's overlay)
    bool hidden = false;    // CheckHide
    bool grey = false;      // CheckGrey
    int stateIndex = -1;    // the node's state image
    bool sorted = false;    // CheckSort
};

// The controls of the document dialog of the user base, filled in before
// it is shown and read back after OK.
struct DocumentDialogState {
    std::string number; // code page 1251; at most 20 bytes are kept
    TDateTime date = 0;
    std::string title; // code page 1251
    std::string file;  // UTF-8 path of an RTF file to copy over the body, or empty
};

enum class MessageIcon { Information, Warning, Error };

class IUserPrompts {
public:
    virtual ~IUserPrompts() = default;
    // Shows the folder dialog; true when the user pressed OK (`state` then holds the answers).
    virtual bool EditFolderDialog(FolderDialogState& state) = 0;
    // Shows the document dialog; true when the user pressed OK (`state`
    // then holds the answers). Without a dialog it counts as cancelled.
    virtual bool EditDocumentDialog(DocumentDialogState& /*state*/) { return false; }
    // A message box with an OK button showing the localized text of `key`.
    virtual void ShowMessage(std::string_view key, MessageIcon icon) = 0;
};

} // namespace kvelo
