// The user's documents as a folder of plain files, and back: the export
// writes every body under a name made from its title, with a
// "manifest.json" that keeps the tree, the titles, numbers, dates and
// identifiers, and the bookmarks; the import merges such a folder into a
// user base under new identifiers.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvelo {

class TBookBase;
class TUserBase;

// Called after each document with the documents done and their total;
// answering false cancels the transfer.
using TransferProgress = std::function<bool(size_t done, size_t total)>;

// The transfer was refused before anything was written; the message is UTF-8.
struct TransferError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ExportResult {
    size_t documents = 0; // bodies written
    size_t folders = 0;
    size_t bookmarks = 0;
    bool cancelled = false; // the folder then holds no manifest
    // Documents listed without a body because theirs could not be read (UTF-8).
    std::vector<std::string> problems;
};

// Exports the tree of `user` and the bookmarks (may be null) into `folder`
// (UTF-8), which must be empty or not exist; its parent must exist. Files
// and folders are only ever created inside it, never opened through a
// symbolic link. The manifest is written last, after the bodies are on
// disk. Throws TransferError when the folder cannot be used, EStreamError
// when writing fails.
ExportResult ExportUserDocuments(TUserBase& user, TBookBase* bookmarks, const std::string& folder,
                                 const TransferProgress& progress = {});

struct ImportResult {
    size_t documents = 0;
    size_t folders = 0;
    size_t bookmarks = 0;
    size_t linksRenumbered = 0;
    bool cancelled = false; // nothing of the import was kept
};

// Merges the export in `folder` into `user`: its nodes are added after the
// children of the user root, each document under a new identifier from
// NewDocId; links between imported documents are renumbered in the RTF
// bodies (no other byte changes); links to other documents stay. The
// bookmarks that name imported documents are added to `bookmarks` (may be
// null) under a folder named `bookmarkFolder` (code page 1251). The whole
// manifest and every body file are checked before anything is changed:
// TransferError names the first fault. The import folder is only read.
ImportResult ImportUserDocuments(TUserBase& user, TBookBase* bookmarks, const std::string& folder,
                                 const std::string& bookmarkFolder,
                                 const TransferProgress& progress = {});

} // namespace kvelo
