// TBase: one base file opened read-only through a memory map. Opening reads
// the headers only; the document table is read in place from the map and
// everything else (records, folders, bodies) on demand by seeking;
// optionally scrambled, optionally with its bodies in a companion file.
#pragma once

#include "bases/BaseFormat.h"
#include "bases/BaseIndexes.h"
#include "bases/Inflate.h"
#include "bases/KveloBase.h"
#include "bases/MappedTable.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kvelo {

class TCryptStream;
class TFileStream;

// The 16-bit key of a scrambled companion file, by its file name (no
// folder); nothing when the key is unknown (the base is then not opened).
using CompanionKeyProvider =
    std::function<std::optional<uint16_t>(const std::string& companionFileName)>;

struct BaseOpenOptions {
    std::string programDir; // holds "DataCopy/", the spare companion files; empty: none
    // Whether a companion file with BaseDate 0 is replaced by its spare copy.
    // Read-only tools say false: they never change the program folder, and
    // the base is then not opened (Refusal says why).
    bool restoreCompanions = true;
    CompanionKeyProvider companionKey;
    uint64_t maxBodyBytes = MaxInflatedBodyBytes;
    // The interface language now (0 Russian, 1 Uzbek, 2 other): name lists
    // hold only the entries of that language. Unset: 0.
    std::function<int()> interfaceLanguage;
    MessageLookup messages;
    // Term dictionaries: a folder's children, once read, in the collation
    // order of the indexes (folders first), whatever order the file has.
    bool collatedFolders = false;
};

class TBase : public TKveloBase {
public:
    // Opens `path` and, when it is accepted, adds the base's node (with a
    // lazy-expansion placeholder) under `parent` and sets Opened. Throws
    // EBaseError("errBase") for a wrong magic and EStreamError/EReadError
    // for a file that cannot be read or whose tables lie outside it.
    TBase(const std::string& path, TTreeNode* parent, BaseOpenOptions options = {});
    ~TBase() override;

    std::string GetTitle() override;
    TDateTime GetDate() override;
    TDateTime GetBaseDate() override;
    int32_t GetDocCount() override;
    uint8_t GetLanguage() override;
    std::string GetComment() override;
    // GetChangeDate is not overridden (it answers 0): a document record holds
    // no change date; the bytes after the comment are AttachOffset onwards.
    bool IsExcluded() override;
    int32_t GetRecordCount() override;
    std::string GetSourceType() override;
    std::unique_ptr<TStream> GetDocStream() override;
    bool IsRichViewBody() override;
    void OpenDocFile() override;
    bool SelectDoc(int32_t docId) override;
    void ListAllDocs(TIdList& ids) override;
    // The document number of `docId` from the number index; empty when none.
    std::string DocumentNumber(int32_t docId);
    // Index searches (a damaged table adds nothing). The name lists answer
    // only when the base's language is the interface language.
    void ListOrgans(TCodeNameList& names) override;
    void ListDocTypes(TCodeNameList& names) override;
    void FindByNumber(const std::string& text, TIdList& ids) override;
    void FindByDate(TIdList& ids, TDateTime from, TDateTime to) override;
    void FindByType(int32_t code, TIdList& ids) override;
    void FindByOrgan(int32_t code, TIdList& ids) override;
    void FindTitleWords(const std::string& text, TIdList& ids, bool whole) override;
    void FindTextWords(const std::string& text, TIdList& ids, bool whole) override;
    void FindWordForms(const std::string& prefix, const TKeyFilter& keep, bool titles,
                       TIdList& ids) override;
    void ListExcluded(TIdList& ids) override;
    void FindByRegNumber(const std::string& text, TIdList& ids) override;
    void ExpandNode(TTreeNode* node) override;
    TTreeNode* LocateNode(int32_t docId) override;
    int32_t GetNodeDocId(TTreeNode* node) override;
    std::unique_ptr<TStream> GetAttachStream() override;
    // Inflates only the first bytes of the body.
    std::string GetDocKind() override;

    // Replaces the children of folder `node` by the folder block at the
    // stream's position. Reads the whole block first, so a damaged block
    // leaves the node as it was (and throws EReadError). Each block is read
    // once: a block that overlaps one read before (a folder listing an
    // ancestor, folders sharing children) is damage. With non-overlapping
    // blocks of 20 bytes or more per node, a tree never holds more nodes
    // than its file has bytes / 20.
    void ReadFolder(TStream& stream, TTreeNode* node);

    const std::string& FileName() const { return path_; }
    // Why the base was not opened (empty when it was).
    const std::string& Refusal() const { return refusal_; }
    const BaseHeader& Header() const { return header_; }
    StorageMode Mode() const { return mode_; }
    bool IsSupplementary() const { return supplementary_; }
    // The bitmap the GUI shows as this base's icon ("ReclBases"); empty when none.
    const std::string& IconPath() const { return iconPath_; }
    void SetIconPath(std::string path) { iconPath_ = std::move(path); }

private:
    bool OpenCompanion();
    bool OpenCompanionFile();
    bool RestoreCompanionFromSpare();
    void MapDocTable();
    void AddBaseNode(TTreeNode* parent);
    // The index of `docId` in the document table; nothing when it is not there.
    std::optional<size_t> FindDoc(int32_t docId) const;
    // Makes entry `index` (of `docId`) current unless its offsets are unusable.
    bool SelectEntry(size_t index, int32_t docId);
    // Re-selects the current document; the data stream is then at its record.
    bool Reselect();
    bool HasCommentFields();
    void SkipTitle();
    void SkipTitleAndComment();
    int32_t ReadAttachOffset();
    // After Reselect: the stream positioned at the compressed body.
    TStream& BodySource();
    TTreeNode* LocateFolder(int32_t position);
    // Runs one index search on `stream`; adds what it found to `ids` only
    // when the whole search succeeded.
    template <typename Search> void CollectIds(TIdList& ids, Search search);
    // The word index: in the companion file for a companion-file base.
    TStream& WordStream();
    TIndexTable WordTable() const;
    bool InInterfaceLanguage() const;
    TTreeNode* FolderChild(TTreeNode* parent, const TreeRecord& folder);
    size_t DepthBelowRoot(const TTreeNode* node) const;
    // Records the folder block [start, end); throws EReadError when it overlaps one read before.
    void ClaimFolderBlock(int64_t start, int64_t end);

    std::string path_;
    BaseOpenOptions options_;
    BaseHeader header_;
    StorageMode mode_ = StorageMode::SelfContained;
    bool supplementary_ = false;
    std::string iconPath_;
    std::string refusal_;

    std::unique_ptr<TFileStream> file_;
    std::unique_ptr<TCryptStream> crypt_;
    TStream* data_ = nullptr;               // file_ or crypt_
    TMappedTable docs_;                     // (docId, recordOffset) per document, sorted by docId
    std::optional<size_t> currentIndex_;    // the current document's entry; none before the first
    std::map<int64_t, int64_t> readBlocks_; // folder blocks in the tree: start -> end

    std::unique_ptr<TFileStream> companionFile_;
    std::unique_ptr<TCryptStream> companionCrypt_;
    TStream* companionData_ = nullptr; // companionFile_ or companionCrypt_
    CompanionHeader companionHeader_;
    std::optional<uint16_t> companionKey_;
    TMappedTable bodyOffsets_; // companion table: body offset per document table entry
    int64_t currentBodyOffset_ = 0;
};

} // namespace kvelo
