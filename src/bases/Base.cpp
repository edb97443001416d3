/*
 * Opens one base file, checks and parses its header, picks a storage mode and, in companion mode,
 * opens a second file that holds bodies, words and a per-document body offset table. Both files
 * may be read through a 16-bit-keyed TCryptStream, and their tables are mapped from the raw file
 * bytes. A document is chosen by SelectDoc, which binary-searches the sorted document table and
 * positions data_ (and companionData_) at its record. Every getter then calls Reselect, because
 * each read moves those shared streams. The folder tree is built lazily from placeholder children:
 * ExpandNode reads one folder block, and LocateNode climbs parent records and expands back down to
 * a document's node.
 */
#include "bases/Base.h"

#include "bases/BaseErrors.h"
#include "bases/BodyKind.h"
#include "bases/CryptStream.h"
#include "bases/NodeKinds.h"
#include "platform/Streams.h"
#include "platform/TreeNodes.h"

#include <filesystem>
#include <iterator>
#include <system_error>

namespace kvelo {
namespace {

// Comments exist in bases issued on or after 27 January 2004.
const TDateTime CommentFieldsSince = *EncodeDate(2004, 1, 27);

// Folders nest at most this deep below the base's node: LocateFolder climbs
// no more levels (a cycle of parent links ends there) and deeper folders are
// not read, which bounds every recursion over the tree.
constexpr size_t MaxFolderDepth = 256;

// The fields of a document table entry.
constexpr size_t DocIdField = 0;
constexpr size_t RecordOffsetField = 4;

// Gives the last path component: "dir/name.ext" yields "name.ext", and a path ending in a
// separator yields an empty string.
std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Throws EReadError unless `count` entries of `entrySize` bytes at `offset` lie inside the stream.
void CheckTableInside(const TStream& stream, int64_t offset, int64_t count, int64_t entrySize) {
    // The size test subtracts the offset from the size instead of adding it to the table length.
    // Example: size 1000, offset 900, 10 entries of 12 bytes: 120 > 100, so it throws.
    if (offset < 0 || offset > stream.Size() || count * entrySize > stream.Size() - offset)
        throw EReadError("Table lies outside the file");
}

// Replaces `target`'s directory entry by a copy of `source` (by rename), so
// a symbolic link at `target` is replaced, never written through.
void CopyFileOver(const std::string& source, const std::string& target) {
    // The whole spare is mapped and passed to WriteFileAtomic in a single call.
    const MappedFile bytes(source);
    WriteFileAtomic(target, bytes.Data(), bytes.Size());
}

// The lazy-expansion placeholder: the only child, without data.
bool IsPlaceholder(const TTreeNode* child) {
    // ExpandNode and FolderChild rely on this test to tell an unread folder from one whose
    // children are already in the tree.
    return child->Data() == 0 && child->Parent() && child->Parent()->Count() == 1 &&
           !child->HasChildren();
}

// ExpandNode later recognises this empty-named child as the only child with zero data, and only
// then reads the folder.
void AddPlaceholder(TTreeNode* node) {
    node->Owner().AddChild(node, std::string());
}

} // namespace

// A bad magic throws, but an unaccepted storage mode or a failed companion does not: file_ is
// released, refusal_ holds the reason and opened_ stays false. Any exception from the table checks
// comes before AddBaseNode, so a failed base leaves no node in the tree.
TBase::TBase(const std::string& path, TTreeNode* parent, BaseOpenOptions options)
    : TKveloBase(TDocInfo::New), path_(path), options_(std::move(options)) {
    SetMessages(options_.messages);
    file_ = std::make_unique<TFileStream>(path_);
    const auto raw = ReadBaseHeaderBytes(*file_);
    if (!HasBaseMagic(raw)) throw EBaseError("errBase", options_.messages);
    header_ = ParseBaseHeader(raw);

    const StorageDecision storage = DecideStorage(header_.modeA, header_.modeB, path_);
    if (!storage.accepted) {
        refusal_ = "its storage mode is not one this program reads";
        file_.reset();
        return;
    }
    mode_ = storage.mode;
    supplementary_ = storage.supplementary;
    if (mode_ == StorageMode::Companion && !OpenCompanion()) {
        // RestoreCompanionFromSpare may already have stored a more specific reason, which is kept.
        if (refusal_.empty())
            refusal_ = "its companion file is missing, damaged or locked with an unknown key";
        file_.reset();
        return;
    }
    // Only the low 16 bits become the key: for example, 0x12345 gives 0x2345.
    if (header_.scrambleKey != 0) {
        crypt_ = std::make_unique<TCryptStream>(static_cast<int16_t>(header_.scrambleKey & 0xFFFF),
                                                *file_);
        data_ = crypt_.get();
    } else {
        data_ = file_.get();
    }
    // MapDocTable checks the table against data_'s size, so data_ must be set first.
    MapDocTable();
    // OpenDocFile compares the companion count with docs_.Count(), so the document table must
    // already be mapped.
    if (mode_ == StorageMode::Companion) OpenDocFile();
    AddBaseNode(parent);
    opened_ = true;
}

TBase::~TBase() = default;

// --- opening --------------------------------------------------------------------

bool TBase::OpenCompanionFile() {
    // The stream is dropped first, so a reopen after restoring the spare reads the new file.
    companionFile_.reset();
    try {
        companionFile_ = std::make_unique<TFileStream>(CompanionFileName(path_));
        companionHeader_ = ReadCompanionHeader(*companionFile_);
        return true;
    } catch (const EStreamError&) {
        companionFile_.reset();
        return false;
    }
}

// Copies "DataCopy/<companion name>" over the companion and opens it again.
bool TBase::RestoreCompanionFromSpare() {
    // The companion is closed before the spare is written over it.
    companionFile_.reset();
    if (options_.programDir.empty()) return false;
    const std::string companion = CompanionFileName(path_);
    const std::string spare =
        (std::filesystem::path(options_.programDir) / "DataCopy" / FileNameOf(companion)).string();
    std::error_code error;
    // Because the error_code overload is used, a missing or unreadable spare gives false instead
    // of throwing.
    if (!std::filesystem::is_regular_file(spare, error)) return false;
    // refusal_ is set only when a spare exists but options_.restoreCompanions forbids using it.
    if (!options_.restoreCompanions) {
        refusal_ = "its companion file is damaged (no base date); the spare copy in DataCopy "
                   "was left alone, as this program does not change the program folder";
        return false;
    }
    try {
        CopyFileOver(spare, companion);
    } catch (const EStreamError&) {
        return false;
    }
    return OpenCompanionFile();
}

bool TBase::OpenCompanion() {
    if (!OpenCompanionFile()) return false;
    // A base date of 0 marks a damaged companion, and a spare copy is then tried. The restored
    // header's date is not tested again.
    if (companionHeader_.baseDate == 0 && !RestoreCompanionFromSpare()) return false;
    // A nonzero key field means the companion is scrambled. Without a key callback, or when the
    // callback returns no key, the companion is refused.
    if (companionHeader_.companionKeyField != 0) {
        if (options_.companionKey)
            companionKey_ = options_.companionKey(FileNameOf(CompanionFileName(path_)));
        if (!companionKey_) return false;
    }
    return true;
}

void TBase::MapDocTable() {
    // The count is widened to 64 bits, so the count times entry size product in CheckTableInside
    // is computed in int64_t.
    const int64_t count = header_.docCount;
    CheckTableInside(*data_, header_.docTableOffset, count, DocTableEntrySize);
    // The table is read from the raw mapped bytes, and crypt_ is null when the base is not
    // scrambled.
    docs_ = TMappedTable(file_->Data(), header_.docTableOffset, static_cast<size_t>(count),
                         DocTableEntrySize, crypt_.get());
}

void TBase::OpenDocFile() {
    // The companion has its own cipher, keyed independently of data_'s.
    if (companionKey_) {
        companionCrypt_ =
            std::make_unique<TCryptStream>(static_cast<int16_t>(*companionKey_), *companionFile_);
        companionData_ = companionCrypt_.get();
    } else {
        companionData_ = companionFile_.get();
    }
    const int64_t count = companionHeader_.companionCount;
    // Every document needs its entry; a shorter table is a damaged companion.
    if (count < static_cast<int64_t>(docs_.Count()))
        throw EReadError("Companion table shorter than the document table");
    CheckTableInside(*companionData_, companionHeader_.companionTableOffset, count,
                     CompanionTableEntrySize);
    bodyOffsets_ =
        TMappedTable(companionFile_->Data(), companionHeader_.companionTableOffset,
                     static_cast<size_t>(count), CompanionTableEntrySize, companionCrypt_.get());
}

void TBase::AddBaseNode(TTreeNode* parent) {
    // The node's data holds this object's address. GetNodeDocId and ReadFolder treat rootNode_
    // specially, so that value is never read as an identifier or overwritten.
    TTreeNode* node =
        parent->Owner().AddChildObject(parent, header_.name, reinterpret_cast<std::intptr_t>(this));
    const int image = supplementary_ ? image::Supplementary : image::Base;
    node->SetImageIndex(image);
    node->SetSelectedIndex(image);
    // The placeholder makes the base node expandable. Its first expansion reads
    // header_.rootFolderOffset.
    AddPlaceholder(node);
    SetRootNode(node);
}

// --- documents --------------------------------------------------------------------

std::optional<size_t> TBase::FindDoc(int32_t docId) const {
    const size_t count = docs_.Count();
    // The table is sorted by identifier: one outside its first and last is
    // not in it. A catalogue asks every base in turn, so this is the common case.
    if (count == 0 || docId < docs_.I32(0, DocIdField) || docId > docs_.I32(count - 1, DocIdField))
        return std::nullopt;
    // Signed bounds let high drop to -1 without wrapping around.
    int64_t low = 0, high = static_cast<int64_t>(count) - 1;
    bool hit = false;
    while (high >= low) {
        const int64_t mid = (low + high) / 2;
        const int32_t midId = docs_.I32(static_cast<size_t>(mid), DocIdField);
        // An equal id still moves high down, so low ends on the first entry with that id. Example:
        // with ids [3,5,5,8] and docId 5, mid 1 hits (high 0), then mid 0 gives low 1, which is
        // returned.
        if (midId < docId) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (midId == docId) hit = true;
        }
    }
    // With ids [3,5,5,8] and docId 6, low climbs to 3, then high falls to 2, and hit stays false.
    if (!hit) return std::nullopt;
    return static_cast<size_t>(low);
}

bool TBase::SelectDoc(int32_t docId) {
    const std::optional<size_t> index = FindDoc(docId);
    return index && SelectEntry(*index, docId);
}

bool TBase::SelectEntry(size_t index, int32_t docId) {
    // An entry pointing before the start of a file cannot be read at all.
    const int32_t recordOffset = docs_.I32(index, RecordOffsetField);
    const int32_t bodyOffset =
        mode_ == StorageMode::Companion ? bodyOffsets_.I32(index, CompanionBodyOffsetField) : 0;
    if (recordOffset < 0 || bodyOffset < 0) return false;
    currentId_ = docId;
    currentIndex_ = index;
    // Getters read their fields relative to this record start.
    data_->SetPosition(recordOffset);
    if (mode_ == StorageMode::Companion) {
        currentBodyOffset_ = bodyOffset;
        companionData_->SetPosition(bodyOffset);
    }
    return true;
}

bool TBase::Reselect() {
    // The cached index avoids a new search. Before any entry has been selected, it searches by
    // currentId_.
    return currentIndex_ ? SelectEntry(*currentIndex_, currentId_) : SelectDoc(currentId_);
}

void TBase::SkipTitle() {
    // After the fixed fields, the title's 16-bit length is read and that many bytes are skipped,
    // which leaves the stream at the comment's length.
    data_->Skip(DocRecordLayout::TitleOffset);
    data_->Skip(data_->ReadU16());
}

void TBase::SkipTitleAndComment() {
    SkipTitle();
    // A comment length is skipped whether or not HasCommentFields holds. Its callers run only in
    // companion mode.
    data_->Skip(data_->ReadU16());
}

// A companion record: title, comment, AttachOffset (i32), source type (only
// when AttachOffset > 0), RichView flag (u8).
int32_t TBase::ReadAttachOffset() {
    SkipTitleAndComment();
    return data_->ReadI32();
}

bool TBase::HasCommentFields() {
    // GetBaseDate is 0 outside companion mode, so only companion bases can report comments.
    return GetBaseDate() >= CommentFieldsSince;
}

std::string TBase::GetTitle() {
    if (!Reselect()) return {};
    data_->Skip(DocRecordLayout::TitleOffset);
    return data_->ReadCountedString();
}

TDateTime TBase::GetDate() {
    if (!Reselect()) return 0;
    // The record's first 4 bytes are skipped, and the date follows them as a double.
    data_->Skip(4);
    return data_->ReadDouble();
}

std::string TBase::GetComment() {
    // The date test comes first, so bases without comments never move the streams.
    if (!HasCommentFields() || !Reselect()) return {};
    SkipTitle();
    return data_->ReadCountedString();
}

std::string TBase::GetSourceType() {
    if (mode_ != StorageMode::Companion || !Reselect()) return {};
    if (ReadAttachOffset() <= 0) return {};
    return data_->ReadCountedString();
}

bool TBase::IsRichViewBody() {
    if (mode_ != StorageMode::Companion || !Reselect()) return false;
    // When an attachment exists, the source type string's 16-bit length is skipped before the flag
    // byte. Otherwise the flag directly follows AttachOffset.
    if (ReadAttachOffset() > 0) data_->Skip(data_->ReadU16());
    return data_->ReadU8() == DocRecordLayout::RichViewFlag;
}

bool TBase::IsExcluded() {
    if (!Reselect()) return false;
    // The record's first 32-bit value is the position of its tree record.
    data_->SetPosition(data_->ReadI32());
    return ReadTreeRecord(*data_).image == image::Excluded;
}

// The caller must have called Reselect. In companion mode that call has already placed
// companionData_ at the body, and otherwise the body follows the title inside the record.
TStream& TBase::BodySource() {
    if (mode_ == StorageMode::Companion) return *companionData_;
    SkipTitle();
    return *data_;
}

std::unique_ptr<TStream> TBase::GetDocStream() {
    if (!Reselect()) return nullptr;
    // Decompression is capped at options_.maxBodyBytes. The whole body is then copied into memory
    // and rewound to its start.
    TDecompressionStream inflater(BodySource(), options_.maxBodyBytes);
    auto body = std::make_unique<TMemoryStream>();
    CopyStream(inflater, *body);
    body->SetPosition(0);
    return body;
}

std::string TBase::GetDocKind() {
    if (!Reselect()) return shFormatFromStream(nullptr);
    TDecompressionStream inflater(BodySource(), options_.maxBodyBytes);
    std::vector<uint8_t> head(BodyKindProbeBytes);
    // Only BodyKindProbeBytes decompressed bytes are read. The resize trims the buffer when the
    // body is shorter.
    head.resize(inflater.Read(head.data(), head.size()));
    TMemoryStream probe(std::move(head));
    return shFormatFromStream(&probe);
}

std::unique_ptr<TStream> TBase::GetAttachStream() {
    if (mode_ != StorageMode::Companion || !Reselect()) return nullptr;
    const int32_t attachOffset = ReadAttachOffset();
    if (attachOffset <= 0) return nullptr;
    // AttachOffset counts from the document's body offset, which SelectEntry stored.
    companionData_->SetPosition(currentBodyOffset_ + attachOffset);
    return std::make_unique<TDecompressionStream>(*companionData_, options_.maxBodyBytes);
}

TDateTime TBase::GetBaseDate() {
    // Returning 0 outside companion mode also turns off comments in HasCommentFields.
    return mode_ == StorageMode::Companion ? companionHeader_.baseDate : 0;
}
int32_t TBase::GetDocCount() {
    return header_.docCount;
}
uint8_t TBase::GetLanguage() {
    return header_.language;
}
int32_t TBase::GetRecordCount() {
    return header_.recordCount;
}

void TBase::ListAllDocs(TIdList& ids) {
    // Ids are appended in table order, which is ascending id order.
    ids.Reserve(ids.Count() + docs_.Count());
    for (size_t i = 0; i < docs_.Count(); ++i)
        ids.Add(docs_.I32(i, DocIdField));
}

// --- indexes ----------------------------------------------------------------------

template <typename Search> void TBase::CollectIds(TIdList& ids, Search search) {
    // Results go to a local list first, so a search that throws adds nothing at all to ids.
    TFoundIds found;
    try {
        search(found);
    } catch (const EStreamError&) {
        return; // a damaged index answers nothing
    }
    for (int32_t id : found)
        ids.Add(id);
}

TStream& TBase::WordStream() {
    // In companion mode the word index lives in the companion file, and WordTable takes its bounds
    // from the companion header.
    return mode_ == StorageMode::Companion ? *companionData_ : *data_;
}

TIndexTable TBase::WordTable() const {
    if (mode_ == StorageMode::Companion)
        return {companionHeader_.wordIndexCount, companionHeader_.wordIndexOffset};
    return {header_.wordIndexCount, header_.wordIndexOffset};
}

bool TBase::InInterfaceLanguage() const {
    // Without a callback the interface language counts as 0.
    const int language = options_.interfaceLanguage ? options_.interfaceLanguage() : 0;
    return header_.language == language;
}

void TBase::FindByNumber(const std::string& text, TIdList& ids) {
    const TIndexTable table{header_.numberIndexCount, header_.numberIndexOffset};
    CollectIds(ids, [&](TFoundIds& out) { indexes::FindNumber(*data_, table, text, out); });
}

std::string TBase::DocumentNumber(int32_t docId) {
    const TIndexTable table{header_.numberIndexCount, header_.numberIndexOffset};
    // Any std::exception is caught here, not only stream errors.
    try {
        return indexes::NumberOf(*data_, table, docId);
    } catch (const std::exception&) {
        return {}; // a damaged table has no number to show
    }
}

void TBase::FindByRegNumber(const std::string& text, TIdList& ids) {
    const TIndexTable table{header_.regNumberIndexCount, header_.regNumberIndexOffset};
    CollectIds(ids, [&](TFoundIds& out) { indexes::FindNumber(*data_, table, text, out); });
}

void TBase::FindByType(int32_t code, TIdList& ids) {
    const TIndexTable table{header_.typeTableCount, header_.typeTableOffset};
    CollectIds(ids, [&](TFoundIds& out) { indexes::FindCode(*data_, table, code, out); });
}

void TBase::FindByOrgan(int32_t code, TIdList& ids) {
    const TIndexTable table{header_.organTableCount, header_.organTableOffset};
    CollectIds(ids, [&](TFoundIds& out) { indexes::FindCode(*data_, table, code, out); });
}

void TBase::FindByDate(TIdList& ids, TDateTime from, TDateTime to) {
    const TIndexTable table{header_.dateIndexCount, header_.dateIndexOffset};
    CollectIds(ids, [&](TFoundIds& out) { indexes::FindDates(*data_, table, from, to, out); });
}

// Differs from FindTextWords only in passing true as the fifth argument.
void TBase::FindTitleWords(const std::string& text, TIdList& ids, bool whole) {
    CollectIds(ids, [&](TFoundIds& out) {
        indexes::FindWords(WordStream(), WordTable(), text, whole, true, out);
    });
}

void TBase::FindWordForms(const std::string& prefix, const TKeyFilter& keep, bool titles,
                          TIdList& ids) {
    CollectIds(ids, [&](TFoundIds& out) {
        indexes::FindWordsWhere(WordStream(), WordTable(), prefix, keep, titles, out);
    });
}

void TBase::FindTextWords(const std::string& text, TIdList& ids, bool whole) {
    CollectIds(ids, [&](TFoundIds& out) {
        indexes::FindWords(WordStream(), WordTable(), text, whole, false, out);
    });
}

void TBase::ListExcluded(TIdList& ids) {
    const TIndexTable table{header_.excludedCount, header_.excludedOffset};
    CollectIds(ids, [&](TFoundIds& out) { indexes::ListIds(*data_, table, out); });
}

void TBase::ListOrgans(TCodeNameList& names) {
    // Names are listed only when the base's language equals the interface language. Stream errors
    // are swallowed, and ids already in names are not discarded.
    if (!InInterfaceLanguage()) return;
    try {
        indexes::ListNames(*data_, {header_.organTableCount, header_.organTableOffset}, names);
    } catch (const EStreamError&) {
    }
}

void TBase::ListDocTypes(TCodeNameList& names) {
    if (!InInterfaceLanguage()) return;
    try {
        indexes::ListNames(*data_, {header_.typeTableCount, header_.typeTableOffset}, names);
    } catch (const EStreamError&) {
    }
}

// --- the folder tree ------------------------------------------------------------

size_t TBase::DepthBelowRoot(const TTreeNode* node) const {
    // Counts parent steps up to rootNode_. A node outside this base's subtree counts steps up to
    // the top of the tree.
    size_t depth = 0;
    for (; node && node != rootNode_; node = node->Parent())
        ++depth;
    return depth;
}

// readBlocks_ maps the start of each folder block already read to its end, as half-open ranges.
// Example: with [100,150) claimed, [140,200) overlaps the previous block and throws, while
// [150,200) is accepted. A folder whose position leads back into a block already read therefore
// fails instead of looping.
void TBase::ClaimFolderBlock(int64_t start, int64_t end) {
    const auto next = readBlocks_.lower_bound(start);
    const bool overlapsNext = next != readBlocks_.end() && next->first < end;
    const bool overlapsPrevious = next != readBlocks_.begin() && std::prev(next)->second > start;
    if (overlapsNext || overlapsPrevious)
        throw EReadError("Folder block shared with another folder or with itself");
    readBlocks_.emplace(start, end);
}

void TBase::ReadFolder(TStream& stream, TTreeNode* node) {
    if (!IsFolder(node)) return;
    if (DepthBelowRoot(node) >= MaxFolderDepth) throw EReadError("Folders nested too deep");
    struct Child {
        TreeRecord record;
        std::string name;
    };
    // All children are read and the block is claimed before the tree is touched, so a read error
    // leaves the placeholder in place for ExpandNode's catch. The count is one byte, so a folder
    // has at most 255 children.
    const int64_t start = stream.Position();
    const uint8_t count = stream.ReadU8();
    const int32_t folderKey = stream.ReadI32();
    std::vector<Child> children(count);
    for (Child& child : children) {
        child.record = ReadTreeRecord(stream);
        child.name = ReadNodeName(stream, child.record.nameLength);
    }
    ClaimFolderBlock(start, stream.Position());

    node->DeleteChildren();
    // Once a folder is expanded, its ChildPos data is replaced by the folder key. The root and
    // base nodes keep their data.
    if (node != rootNode_ && !IsBase(node)) node->SetData(folderKey);
    for (Child& child : children) {
        TTreeNode* n = node->Owner().AddChild(node, std::move(child.name));
        n->SetImageIndex(child.record.image);
        n->SetSelectedIndex(child.record.selectedImage);
        // Child folders store their block position and get a placeholder, while documents store
        // their identifier.
        if (IsFolder(n)) {
            n->SetData(child.record.childPos);
            AddPlaceholder(n);
        } else {
            n->SetData(child.record.docId);
        }
    }
}

void TBase::ExpandNode(TTreeNode* node) {
    // Only a node whose single child has zero data is read. Nodes that are already expanded, are
    // empty or are null are left alone.
    if (!node || node->Count() != 1 || node->Item(0)->Data() != 0) return;
    try {
        // The root reads the header's top folder, and any other folder reads the position stored
        // in its data.
        const int64_t position = node == rootNode_ ? header_.rootFolderOffset : node->Data();
        data_->SetPosition(position);
        ReadFolder(*data_, node);
        if (options_.collatedFolders) SortCollated(node);
    } catch (const EStreamError&) {
        // A damaged folder keeps its placeholder.
    }
}

int32_t TBase::GetNodeDocId(TTreeNode* node) {
    // The base's own node holds the base object, not an identifier.
    if (!node || node == rootNode_) return 0;
    return static_cast<int32_t>(node->Data());
}

// The child of `parent` that stands for the folder of tree record `folder`:
// its Data is the folder key once expanded, its ChildPos before.
TTreeNode* TBase::FolderChild(TTreeNode* parent, const TreeRecord& folder) {
    // The first pass matches folders already expanded, by folder key. The second matches unread
    // folders by ChildPos and expands them, so their data becomes the key for later lookups.
    ExpandNode(parent);
    for (int i = 0; i < parent->Count(); ++i) {
        TTreeNode* child = parent->Item(i);
        if (IsFolder(child) && !IsPlaceholder(child) && GetNodeDocId(child) == folder.docId)
            return child;
    }
    for (int i = 0; i < parent->Count(); ++i) {
        TTreeNode* child = parent->Item(i);
        if (IsFolder(child) && !IsPlaceholder(child) && GetNodeDocId(child) == folder.childPos) {
            ExpandNode(child);
            return child;
        }
    }
    return nullptr;
}

TTreeNode* TBase::LocateFolder(int32_t position) {
    // The chain of folder records from this folder up to the top level.
    std::vector<TreeRecord> chain;
    // Records are followed through parentPos until one lies at or before the root folder offset. A
    // chain reaching MaxFolderDepth gives null.
    for (int32_t p = position;;) {
        if (chain.size() == MaxFolderDepth) return nullptr;
        data_->SetPosition(p);
        chain.push_back(ReadTreeRecord(*data_));
        if (chain.back().parentPos <= header_.rootFolderOffset) break;
        p = chain.back().parentPos;
    }
    TTreeNode* node = rootNode_;
    // The chain is walked from the top level down, and it stops at null if any step finds no
    // matching folder.
    for (auto it = chain.rbegin(); node && it != chain.rend(); ++it)
        node = FolderChild(node, *it);
    return node;
}

TTreeNode* TBase::LocateNode(int32_t docId) {
    TTreeNode* found = nullptr;
    try {
        if (!SelectDoc(docId)) return nullptr;
        // The record's first value gives the position of the document's tree record.
        data_->SetPosition(data_->ReadI32());
        const TreeRecord own = ReadTreeRecord(*data_);
        // A parentPos of 0 or below means the document sits at the base's top level.
        TTreeNode* parent = own.parentPos > 0 ? LocateFolder(own.parentPos) : rootNode_;
        if (!parent) return nullptr;
        // When the document itself is not found, or a stream error stops the search, the deepest
        // folder already located is returned.
        found = parent;
        ExpandNode(parent);
        for (int i = 0; i < parent->Count(); ++i) {
            TTreeNode* child = parent->Item(i);
            if (!IsPlaceholder(child) && GetNodeDocId(child) == docId) return child;
        }
    } catch (const EStreamError&) {
        // The search ends with what it found so far.
    }
    return found;
}

} // namespace kvelo
