/*
 * Keeps a user's own document tree in a folder: the whole tree lives in one index file with a
 * backup copy, and each document body lives in a file named by its identifier. CreateRoot loads
 * the index or starts an empty root. A damaged index goes through Recover, which prefers the
 * backup, else keeps what could be read, sets the damaged file aside and writes the tree anew.
 * nextId_ hands out identifiers and is raised above every known one after loading. Each editing
 * operation saves the whole tree afterwards, and the lookups walk every record below the root.
 */
#include "bases/UserBase.h"

#include "bases/NodeKinds.h"
#include "bases/UserFiles.h"
#include "bases/UserPrompts.h"
#include "platform/Cp1251.h"
#include "platform/Streams.h"
#include "platform/TreeNodes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <unistd.h>
#include <unordered_set>

namespace kvelo {
namespace {

const char* const IndexFileName = "USERDOC.KVL";
const char* const BackupFileName = "USERDOC.BAK";

// Calls `visit` for every node of `top`'s subtree, `top` included, in tree order.
template <typename Visit> void ForEachInSubtree(TTreeNode* top, Visit visit) {
    // Preorder with an explicit stack: children are pushed last to first, so the first child is
    // visited next.
    std::vector<TTreeNode*> stack{top};
    while (!stack.empty()) {
        TTreeNode* node = stack.back();
        stack.pop_back();
        visit(node);
        for (int i = node->Count() - 1; i >= 0; --i)
            stack.push_back(node->Item(i));
    }
}

// Calls `visit` with every node strictly below `root` that owns a record
// naming a document (DocId not 0).
template <typename Visit> void ForEachRecordBelow(TTreeNode* root, Visit visit) {
    if (!root) return;
    ForEachInSubtree(root, [&](TTreeNode* node) {
        if (node == root) return;
        if (auto* record = dynamic_cast<TUserDocInfo*>(node->Object()))
            if (record->DocId != 0) visit(node, *record);
    });
}

// A document node that owns its body (a shortcut only names another document's).
bool OwnsBody(const TTreeNode* node) {
    return IsDocument(node) && !IsShorcut(node);
}

bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

std::string ReplacePlaceholder(std::string pattern, const std::string& value) {
    const size_t at = pattern.find("%s");
    if (at != std::string::npos) pattern.replace(at, 2, value);
    return pattern;
}

} // namespace

TUserBase::TUserBase(std::string folder, TTreeNode* parent, std::string rootName, bool programRange,
                     MessageLookup messages, bool readOnly)
    : TKveloBase(TUserDocInfo::New), folder_(std::move(folder)), rootName_(std::move(rootName)),
      firstId_(programRange ? FirstProgramFolderId : FirstUserId), nextId_(firstId_),
      readOnly_(readOnly) {
    SetMessages(std::move(messages));
    editable_ = !readOnly;
    AttachRoot(parent);
}

std::string TUserBase::IndexFilePath() const {
    return folder_ + IndexFileName;
}

std::string TUserBase::BackupFilePath() const {
    return folder_ + BackupFileName;
}

std::string TUserBase::DocFilePath(int32_t docId) const {
    // "%8d" pads with blanks to at least 8 characters, so identifier 123 gives five blanks
    // followed by "123".
    char name[16];
    std::snprintf(name, sizeof name, "%8d", static_cast<int>(docId));
    return BodyFolder() + name;
}

TTreeNode* TUserBase::CurrentNode() const {
    // A zero handle means there is no current document.
    return currentHandle_ ? TTreeNode::FromHandle(currentHandle_) : nullptr;
}

bool TUserBase::Owns(const TTreeNode* node) const {
    // True for the root and for any node below it; a null node or a missing root gives false.
    return node && rootNode_ && (node == rootNode_ || node->HasAsParent(rootNode_));
}

// --- the tree file ------------------------------------------------------------

TTreeNode* TUserBase::CreateRoot(TTreeNode* parent) {
    // Temporary files of an interrupted save are never read as data.
    if (!readOnly_) {
        RemoveStaleTemporaries(folder_, IndexFileName);
        RemoveStaleTemporaries(folder_, BackupFileName);
        RemoveStaleTemporaries(BodyFolder(), "");
    }
    if (!FileExists(IndexFilePath())) {
        report_ = {UserBaseLoadReport::Outcome::NewRoot, {}, {}};
        return NewRoot(parent);
    }
    bool clean = false;
    TTreeNode* root = LoadFile(IndexFilePath(), parent, clean);
    // A load that failed part-way hands its partial tree to Recover.
    if (!clean) return Recover(parent, root);
    report_ = {UserBaseLoadReport::Outcome::Clean, {}, {}};
    // A clean load scans only the tree, not the body folder.
    RaiseNextIdAboveKnownIds(root, false);
    return root;
}

TTreeNode* TUserBase::LoadFile(const std::string& path, TTreeNode* parent, bool& clean) {
    clean = false;
    // Remembers the child count, so a failed load can return the node it had already added, if
    // any.
    const int before = parent->Count();
    try {
        const std::vector<uint8_t> bytes = ReadWholeFile(path);
        TByteViewStream stream(bytes.data(), bytes.size());
        // The file starts with the stored next identifier, and the tree records follow it.
        nextId_ = stream.ReadI32();
        TTreeNode* root = LoadNodes(stream, parent);
        // The stored identifier of the root means nothing (older writers
        // stored a memory address there): the root names no document.
        if (TDocInfo* record = NodeRecord(root)) record->DocId = 0;
        clean = true;
        return root;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return parent->Count() > before ? parent->Item(before) : nullptr;
    }
}

// "USERDOC.KVL" is damaged: the tree of "USERDOC.BAK" when that reads
// whole, else what could be read; the damaged file is set aside and the
// recovered tree written in its place.
TTreeNode* TUserBase::Recover(TTreeNode* parent, TTreeNode* partial) {
    // The partial tree of the damaged index is dropped before the backup is tried.
    if (partial) parent->Owner().Delete(partial);
    bool backupClean = false;
    TTreeNode* root = nullptr;
    if (FileExists(BackupFilePath())) root = LoadFile(BackupFilePath(), parent, backupClean);
    const char* key = "userDocFromBak";
    report_.outcome = UserBaseLoadReport::Outcome::FromBackup;
    if (!backupClean) {
        if (root) parent->Owner().Delete(root);
        // When the backup is missing or damaged, the index is read again with nextId_ reset, and
        // whatever it yields is kept; if nothing is readable, a fresh root is made.
        nextId_ = firstId_;
        bool ignored = false;
        root = LoadFile(IndexFilePath(), parent, ignored);
        if (!root) root = NewRoot(parent);
        key = "userDocPartial";
        report_.outcome = UserBaseLoadReport::Outcome::Partial;
    }
    // Bodies are scanned as well, since the recovered tree may lack documents whose body files
    // still exist.
    RaiseNextIdAboveKnownIds(root, true);
    if (!readOnly_) {
        try {
            report_.setAsideFile = SetAside(IndexFilePath(), DamagedSuffix());
            SaveTree(root);
        } catch (const EStreamError&) {
            // A read-only folder: the tree is shown, the files stay as they are.
        }
    }
    // The set-aside path is converted from UTF-8 to code page 1251 and put in place of "%s".
    report_.message = ReplacePlaceholder(Text(key), cp1251::fromUtf8(report_.setAsideFile));
    return root;
}

TTreeNode* TUserBase::NewRoot(TTreeNode* parent) {
    TTreeNode* root = parent->Owner().AddChild(parent, rootName_);
    root->SetImageIndex(image::EmptyUserRoot);
    root->SetSelectedIndex(image::EmptyUserRoot);
    root->SetObject(TUserDocInfo::New());
    return root;
}

// A new document never takes the identifier (and so the body file) of one
// the tree or the body folder already knows: after a recovery the stored
// NextId may be older than some documents.
void TUserBase::RaiseNextIdAboveKnownIds(TTreeNode* root, bool scanBodies) {
    // Only ever raises nextId_, and never past INT32_MAX. With nextId_ at 30, an identifier of 41
    // makes it 42 and one of 20 leaves it as it is; an identifier equal to INT32_MAX is ignored.
    const auto raiseAbove = [this](int64_t id) {
        if (id >= nextId_ && id < std::numeric_limits<int32_t>::max())
            nextId_ = static_cast<int32_t>(id + 1);
    };
    ForEachRecordBelow(root, [&](TTreeNode*, TUserDocInfo& record) { raiseAbove(record.DocId); });
    if (!scanBodies) return;
    std::error_code error;
    namespace fs = std::filesystem;
    // A listing error ends the scan quietly, so a missing body folder adds nothing.
    for (fs::directory_iterator it(BodyFolder(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        char* tail = nullptr;
        const long long id = std::strtoll(name.c_str(), &tail, 10);
        // strtoll skips the leading blanks of DocFilePath's padding, so "     123" counts as 123.
        // A name with any trailing text, or below firstId_, is ignored.
        if (tail && *tail == '\0' && id >= firstId_) raiseAbove(id);
    }
}

// The whole tree is serialised in memory first, so a failure while writing records leaves the
// files untouched. Then the old index is copied to the backup and replaced atomically.
void TUserBase::SaveTree(TTreeNode* node) {
    if (!node) return;
    TMemoryStream stream;
    stream.WriteI32(nextId_);
    SaveNodes(stream, node);
    MakeFolder(folder_);
    if (FileExists(IndexFilePath())) {
        try {
            KeepCopy(IndexFilePath(), BackupFilePath());
        } catch (const EStreamError&) {
            // The save matters more than a fresh backup.
        }
    }
    WriteFileAtomic(IndexFilePath(), stream.Memory(), stream.Bytes().size());
}

void TUserBase::SaveRoot() {
    SaveTree(rootNode_);
}

int32_t TUserBase::NewDocId() {
    // At INT32_MAX the same identifier is returned again instead of overflowing.
    return nextId_ < std::numeric_limits<int32_t>::max() ? nextId_++ : nextId_;
}

// --- documents ----------------------------------------------------------------

bool TUserBase::SelectDoc(int32_t docId) {
    if (docId == 0) return false;
    // The identifier that is already current is accepted at once, as long as a current node
    // exists.
    if (TTreeNode* current = CurrentNode(); current && docId == currentId_) return true;
    TTreeNode* found = nullptr;
    ForEachRecordBelow(rootNode_, [&](TTreeNode* node, TUserDocInfo& record) {
        // Takes the first node in tree order that owns the body; shortcuts naming the same
        // identifier are passed over.
        if (!found && record.DocId == docId && OwnsBody(node)) found = node;
    });
    if (!found) return false;
    currentId_ = docId;
    currentHandle_ = found->Handle();
    return true;
}

std::string TUserBase::GetTitle() {
    const TTreeNode* node = CurrentNode();
    return node ? node->Text() : std::string();
}

TDateTime TUserBase::GetDate() {
    const TDocInfo* record = NodeRecord(CurrentNode());
    return record ? record->Date : 0;
}

std::unique_ptr<TStream> TUserBase::GetDocStream() {
    if (!CurrentNode()) return nullptr;
    try {
        // The body file is opened by the current identifier; a file that cannot be opened gives
        // null.
        return std::make_unique<TFileStream>(DocFilePath(currentId_));
    } catch (const EStreamError&) {
        return nullptr;
    }
}

void TUserBase::SetDocStream(TStream& stream) {
    const TDocInfo* record = NodeRecord(CurrentNode());
    if (!record) return;
    // Copies the rest of the stream from its position; a position past the end copies nothing.
    const int64_t remaining = std::max<int64_t>(0, stream.Size() - stream.Position());
    std::vector<uint8_t> bytes(static_cast<size_t>(remaining));
    stream.ReadBuffer(bytes.data(), bytes.size());
    // Writes under the record's DocId, not under currentId_.
    WriteBody(record->DocId, bytes);
}

void TUserBase::WriteBody(int32_t docId, const std::vector<uint8_t>& bytes) {
    MakeFolder(BodyFolder());
    WriteFileAtomic(DocFilePath(docId), bytes.data(), bytes.size());
}

// --- editing ------------------------------------------------------------------

bool TUserBase::EditDocument(TTreeNode* node, int32_t) {
    auto* record = dynamic_cast<TUserDocInfo*>(NodeRecord(node));
    DocumentDialogState state;
    if (record) {
        state.number = record->Number;
        state.date = record->Date;
    }
    state.title = node->Text();
    // Without a record or without prompts, no dialog is shown and nothing changes.
    const bool accepted = record && prompts_ && prompts_->EditDocumentDialog(state);
    if (accepted) {
        record->Number = state.number.substr(0, TUserDocInfo::NumberCapacity);
        record->Date = state.date;
        node->SetText(state.title);
    }
    // The tree is saved even when the dialog was cancelled. The chosen file replaces the body only
    // afterwards, and only when its name is not blank.
    SaveRoot();
    if (accepted && !IsBlank(state.file)) WriteBody(record->DocId, ReadWholeFile(state.file));
    return accepted;
}

TTreeNode* TUserBase::NewDocument(TTreeNode* node, int32_t mode) {
    TTreeNode* made = TKveloBase::NewDocument(node, mode);
    // Also after a cancel: the dialog's save still held the dropped node.
    SaveRoot();
    return made;
}

TTreeNode* TUserBase::NewFolder(TTreeNode* node) {
    TTreeNode* made = TKveloBase::NewFolder(node);
    if (made) SaveRoot();
    return made;
}

bool TUserBase::EditFolder(TTreeNode* node) {
    const bool edited = TKveloBase::EditFolder(node);
    if (edited) SaveRoot();
    return edited;
}

void TUserBase::MoveNode(TTreeNode* target, TTreeNode* moved, bool insert) {
    // Only nodes of this base move, the root never, and nothing goes beside the root.
    if (!Owns(target) || !Owns(moved) || moved == rootNode_ || (insert && target == rootNode_))
        return;
    TKveloBase::MoveNode(target, moved, insert);
    SaveRoot();
}

bool TUserBase::DeleteNode(TTreeNode* node) {
    if (!Owns(node) || node == rootNode_) return false;
    // Body identifiers are collected before the delete, since the nodes go away with it.
    std::vector<int32_t> bodies;
    ForEachInSubtree(node, [&](TTreeNode* n) {
        const TDocInfo* record = NodeRecord(n);
        if (record && record->DocId != 0 && OwnsBody(n)) bodies.push_back(record->DocId);
    });
    // Forgets the current document when it lies in the deleted subtree, so no handle to a deleted
    // node is resolved later.
    if (TTreeNode* current = CurrentNode();
        current && (current == node || current->HasAsParent(node)))
        currentHandle_ = 0, currentId_ = 0;
    node->Owner().Delete(node);
    SaveRoot();
    // A body another node still shows stays (a pasted copy shares its identifier).
    std::unordered_set<int32_t> stillShown;
    ForEachRecordBelow(rootNode_, [&](TTreeNode* n, TUserDocInfo& record) {
        if (OwnsBody(n)) stillShown.insert(record.DocId);
    });
    for (int32_t docId : bodies)
        if (!stillShown.count(docId)) ::unlink(DocFilePath(docId).c_str());
    return true;
}

// --- lookups --------------------------------------------------------------------

void TUserBase::FindByNumber(const std::string& text, TIdList& ids) {
    ForEachRecordBelow(rootNode_, [&](TTreeNode*, TUserDocInfo& record) {
        // The stored number is compared byte for byte with the query text.
        if (record.Number == text) ids.Add(record.DocId);
    });
}

void TUserBase::FindByDate(TIdList& ids, TDateTime from, TDateTime to) {
    ForEachRecordBelow(rootNode_, [&](TTreeNode*, TUserDocInfo& record) {
        // Both ends of the range are inclusive.
        if (record.Date >= from && record.Date <= to) ids.Add(record.DocId);
    });
}

void TUserBase::FindTitleWords(const std::string& text, TIdList& ids, bool) {
    ForEachRecordBelow(rootNode_, [&](TTreeNode* node, TUserDocInfo& record) {
        // Substring match on the upper-cased title. The whole-word flag is ignored, so "LAW" also
        // finds "LAWS".
        if (AnsiUpperCase(node->Text()).find(text) != std::string::npos) ids.Add(record.DocId);
    });
}

int32_t TUserBase::GetShortcutTarget(TTreeNode* node) {
    // Gives 0 for a node outside the base, for the root and for anything that is not a shortcut;
    // otherwise it gives the identifier the shortcut names.
    if (!Owns(node) || node == rootNode_ || !IsShorcut(node)) return 0;
    const TDocInfo* record = NodeRecord(node);
    return record ? record->DocId : 0;
}

} // namespace kvelo
