/*
 * Keeps the bookmark tree in a file in the user folder. The constructor adds the root with an
 * empty payload. CreateRoot clears stale temporaries and loads the file under it. Flush decides on
 * the backup copies, and SaveTree writes the count and then each child's record. Restore copies
 * the backup back and reloads. Flush and Restore share modified_ and backupMade_, which hold the
 * once-a-run backup rule.
 */
#include "bases/BookBase.h"

#include "bases/NodeKinds.h"
#include "bases/TreeSerial.h"
#include "bases/UserFiles.h"
#include "platform/Streams.h"
#include "platform/TreeNodes.h"

#include <new>

namespace kvelo {
namespace {

const char* const BookmarkFileName = "bookmark.kvl";

// The root gets a payload like every other node, and the same image for both its normal and its
// selected state.
TTreeNode* NewBookmarkRoot(TTreeNodes& tree, const std::string& text) {
    TTreeNode* root = tree.AddChild(nullptr, text);
    root->SetImageIndex(image::BookmarkRoot);
    root->SetSelectedIndex(image::BookmarkRoot);
    root->SetObject(TDocInfo::New());
    return root;
}

} // namespace

TBookBase::TBookBase(TTreeNodes& tree, std::string userFolder, MessageLookup messages)
    : TKveloBase(TDocInfo::New), folder_(std::move(userFolder)) {
    SetMessages(std::move(messages));
    AttachRoot(NewBookmarkRoot(tree, Text("usrBook")));
}

// The catch-all keeps a failed flush from throwing out of the destructor.
TBookBase::~TBookBase() {
    try {
        Flush();
    } catch (...) {
        // The bookmarks of this run are lost; the previous file stays.
    }
}

std::string TBookBase::FilePath() const {
    return folder_ + BookmarkFileName;
}

std::string TBookBase::BackupPath() const {
    return folder_ + "bookmark.bak";
}

std::string TBookBase::LargestPath() const {
    return folder_ + "bookmarkMax.bak";
}

TTreeNode* TBookBase::CreateRoot(TTreeNode* node) {
    // The stale temporaries of each of the three files are cleared before loading; the substr cuts
    // the folder off, leaving the bare name, such as "bookmark.kvl".
    for (const std::string& name : {FilePath(), BackupPath(), LargestPath()})
        RemoveStaleTemporaries(folder_, name.substr(folder_.size()));
    Load(node);
    return node;
}

// N records under the root; a damaged record is skipped and reading goes on
// from where it stopped, up to N records or the end of the file.
void TBookBase::Load(TTreeNode* root) {
    std::vector<uint8_t> bytes;
    try {
        // A missing or unreadable file leaves the root without children and raises no error.
        if (!FileExists(FilePath())) return;
        bytes = ReadWholeFile(FilePath());
    } catch (const EStreamError&) {
        return;
    }
    TByteViewStream stream(bytes.data(), bytes.size());
    // Fewer than 4 bytes cannot hold the count.
    if (stream.Size() < 4) return;
    const int32_t count = stream.ReadI32();
    TTreeNodes& tree = root->Owner();
    tree.BeginUpdate();
    // Reading stops after count records or at the end of the bytes, whichever comes first; a zero
    // or negative count reads nothing.
    for (int32_t i = 0; i < count && stream.Position() < stream.Size(); ++i) {
        const int64_t before = stream.Position();
        try {
            ReadTreeNode(recordClass_, stream, tree, root, messages_);
        } catch (const std::bad_alloc&) {
            tree.EndUpdate();
            throw;
        } catch (const std::exception&) {
            // After a failure that consumed bytes, the next record is read from there. A failure
            // that consumed nothing would fail the same way again, so reading stops.
            if (stream.Position() == before) break; // no progress: nothing more to read
        }
    }
    tree.EndUpdate();
}

void TBookBase::SaveTree(TTreeNode* node) {
    if (!node) return;
    TMemoryStream out;
    out.WriteI32(0); // the count, set below
    int32_t written = 0;
    for (int i = 0; i < node->Count(); ++i) {
        // Each child is written to its own stream first, so a failure part way through leaves no
        // partial record in out.
        TMemoryStream one;
        try {
            WriteTreeNode(one, *node->Item(i));
        } catch (const EStreamError&) {
            continue; // a node that cannot be written is left out whole
        }
        out.WriteBuffer(one.Memory(), one.Bytes().size());
        ++written;
    }
    // Rewinding overwrites the placeholder with the number actually written: for example, 5
    // children with one failing give 4.
    out.SetPosition(0);
    out.WriteI32(written);
    WriteFileAtomic(FilePath(), out.Memory(), out.Bytes().size());
}

bool TBookBase::Flush() {
    if (!modified_) return true;
    // The backup is taken only before this run's first write, and only when a file exists to copy.
    if (!backupMade_ && FileExists(FilePath())) {
        try {
            KeepCopy(FilePath(), BackupPath());
            backupMade_ = true;
        } catch (const EStreamError&) {
            // A backup that fails is silent.
        }
    }
    try {
        SaveTree(rootNode_);
    } catch (const EStreamError&) {
        return false;
    }
    modified_ = false;
    // Set even when no backup was made, so later flushes never replace "bookmark.bak" with a file
    // from this run.
    backupMade_ = true; // the state at start is kept, or there was none
    const std::optional<uint64_t> size = FileSizeOf(FilePath());
    const std::optional<uint64_t> largest = FileSizeOf(LargestPath());
    // Copies when there is no largest file yet or it is strictly smaller: 1200 bytes against 1000
    // copies, while two equal sizes do not.
    if (size && (!largest || *largest < *size)) {
        try {
            KeepCopy(FilePath(), LargestPath());
        } catch (const EStreamError&) {
        }
    }
    return true;
}

bool TBookBase::CanRestore() const {
    const std::optional<uint64_t> backup = FileSizeOf(BackupPath());
    if (!backup) return false;
    const std::optional<uint64_t> current = FileSizeOf(FilePath());
    // For example, a backup of 800 bytes and a current file of 500 give true; a missing current
    // file also gives true.
    return !current || *current < *backup;
}

bool TBookBase::Restore() {
    if (!FileExists(BackupPath())) return false;
    try {
        KeepCopy(BackupPath(), FilePath());
    } catch (const EStreamError&) {
        return false;
    }
    // Marked as made, so the next Flush does not overwrite the backup with the restored file.
    backupMade_ = true;
    // The old children are deleted first; otherwise Load would add the file's records beside them.
    rootNode_->DeleteChildren();
    Load(rootNode_);
    modified_ = false;
    return true;
}

} // namespace kvelo
