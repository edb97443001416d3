// TBookBase: the user's bookmarks, the root of the bookmark tree
// ("TreeBook"). "bookmark.kvl" in the user folder holds the number of the
// root's children, then each child's record tree (TDocInfo payloads); the
// root itself is rebuilt at each start. "bookmark.bak" keeps the file as it
// was when the run began writing, "bookmarkMax.bak" the largest file
// written. Every write replaces a file atomically.
#pragma once

#include "bases/KveloBase.h"

#include <string>

namespace kvelo {

class TTreeNodes;

class TBookBase : public TKveloBase {
public:
    // Adds the root ("usrBook", image 3/3) as a new top-level node of `tree`
    // and loads "bookmark.kvl" of `userFolder` (UTF-8, ends with '/') under it.
    TBookBase(TTreeNodes& tree, std::string userFolder, MessageLookup messages = {});
    // Flushes a modified tree; a failure is silent.
    ~TBookBase() override;

    std::string FilePath() const;    // userFolder + "bookmark.kvl"
    std::string BackupPath() const;  // userFolder + "bookmark.bak"
    std::string LargestPath() const; // userFolder + "bookmarkMax.bak"

    // Every bookmark command calls it.
    void SetModified() { modified_ = true; }
    bool Modified() const { return modified_; }
    // Writes the file now when modified: "bookmark.bak" rotation (once a
    // run, before the first write), atomic write, "bookmarkMax.bak" when
    // the new file is larger. Clears the flag; false when the write failed
    // (the old file stays and the flag stays set).
    bool Flush();
    // The visibility rule of "Восстановить": "bookmark.bak" exists and
    // "bookmark.kvl" is missing or smaller.
    bool CanRestore() const;
    // Puts "bookmark.bak" in place of "bookmark.kvl" (atomically) and
    // reloads the tree in place; clears the modified flag. False when it
    // could not.
    bool Restore();

    // Loads the file under `node` (the root) and returns it.
    TTreeNode* CreateRoot(TTreeNode* node) override;
    // Writes the file from `node` (the root) atomically. Throws EStreamError
    // when it cannot be written.
    void SaveTree(TTreeNode* node) override;

private:
    void Load(TTreeNode* root);

    std::string folder_;
    bool modified_ = false;
    bool backupMade_ = false;
};

} // namespace kvelo
