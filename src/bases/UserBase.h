// TUserBase: the user's own documents, the one base the user may change. Its
// tree lives in "USERDOC.KVL" (NextId, then the root's record tree with
// TUserDocInfo payloads) and each document body in "USERDOC/" under the name
// Format("%8d", id). Every file is replaced atomically; "USERDOC.BAK" keeps
// the previous tree file.
#pragma once

#include "bases/KveloBase.h"

#include <string>

namespace kvelo {

// How the tree was loaded; the GUI tells the user once at start-up.
struct UserBaseLoadReport {
    enum class Outcome {
        Clean,      // "USERDOC.KVL" read whole
        NewRoot,    // there was no "USERDOC.KVL"
        FromBackup, // "USERDOC.KVL" was damaged; the tree is that of "USERDOC.BAK"
        Partial,    // both were damaged or missing; the tree holds what could be read
    };
    Outcome outcome = Outcome::NewRoot;
    std::string setAsideFile; // the damaged file's new path (UTF-8), or empty
    std::string message;      // localized text (code page 1251); empty when Clean or NewRoot
};

class TUserBase : public TKveloBase {
public:
    static constexpr int32_t FirstUserId = 10000000;
    static constexpr int32_t FirstProgramFolderId = 100000000;

    // folder: the user folder (UTF-8, ends with '/'); programRange: the
    // folder is the program folder (identifiers from 100,000,000). A damaged
    // tree file does not throw: see LoadReport(). readOnly: nothing in the
    // folder is written, removed or renamed, not even to recover a damaged
    // file, and the base cannot be edited (for tools that only read).
    TUserBase(std::string folder, TTreeNode* parent, std::string rootName,
              bool programRange = false, MessageLookup messages = {}, bool readOnly = false);

    std::string IndexFilePath() const;            // folder + "USERDOC.KVL"
    std::string BackupFilePath() const;           // folder + "USERDOC.BAK"
    std::string DocFilePath(int32_t docId) const; // folder + "USERDOC/" + Format("%8d")
    int32_t NextId() const { return nextId_; }
    // The node of the current document; null when none (or it was deleted).
    TTreeNode* CurrentNode() const;
    const UserBaseLoadReport& LoadReport() const { return report_; }

    TTreeNode* CreateRoot(TTreeNode* parent) override;
    // Writes "USERDOC.KVL" from `node` (the root) atomically, keeping the
    // previous file as "USERDOC.BAK". Throws EStreamError when it cannot.
    void SaveTree(TTreeNode* node) override;
    int32_t NewDocId() override;
    bool SelectDoc(int32_t docId) override;
    std::string GetTitle() override;
    TDateTime GetDate() override;
    std::unique_ptr<TStream> GetDocStream() override;
    // Replaces the current document's body atomically with the bytes of
    // `stream` from its position to its end. Throws EStreamError when the
    // file cannot be written (the old body stays).
    void SetDocStream(TStream& stream) override;
    bool EditDocument(TTreeNode* node, int32_t mode) override;
    TTreeNode* NewDocument(TTreeNode* node, int32_t mode) override;
    TTreeNode* NewFolder(TTreeNode* node) override;
    bool EditFolder(TTreeNode* node) override;
    void MoveNode(TTreeNode* target, TTreeNode* moved, bool insert) override;
    // Deletes `node` (not the root) with its subtree, saves the tree, then
    // deletes the body files of the documents that were below it (shortcuts
    // own no body). False when the node is not below this base's root.
    bool DeleteNode(TTreeNode* node) override;
    void FindByNumber(const std::string& text, TIdList& ids) override;
    void FindByDate(TIdList& ids, TDateTime from, TDateTime to) override;
    void FindTitleWords(const std::string& text, TIdList& ids, bool whole) override;
    int32_t GetShortcutTarget(TTreeNode* node) override;

private:
    bool Owns(const TTreeNode* node) const;
    void SaveRoot();
    // Reads `path` under `parent`; the new top node or null. Whether the
    // whole file was read goes to `clean`.
    TTreeNode* LoadFile(const std::string& path, TTreeNode* parent, bool& clean);
    TTreeNode* Recover(TTreeNode* parent, TTreeNode* partial);
    TTreeNode* NewRoot(TTreeNode* parent);
    void RaiseNextIdAboveKnownIds(TTreeNode* root, bool scanBodies);
    void WriteBody(int32_t docId, const std::vector<uint8_t>& bytes);
    std::string BodyFolder() const { return folder_ + "USERDOC/"; }

    std::string folder_;
    std::string rootName_;
    int32_t firstId_;
    int32_t nextId_;
    bool readOnly_ = false;
    int currentHandle_ = 0;
    UserBaseLoadReport report_;
};

} // namespace kvelo
