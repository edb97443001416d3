/*
 * Implements the do-nothing defaults of the base interface, the node lookup and tree load and save
 * helpers every base shares, the editing operations an editable base inherits, and the sort order
 * of tree children. Each editing operation first checks editable_, then changes the tree through
 * the node's owner and re-sorts the affected siblings with CompareNodes. Dialogs and messages go
 * through prompts_, which may be null, and the texts of new nodes come from messages_. A derived
 * constructor must call AttachRoot, or rootNode_ stays null and FindIdNode, AddNameTo and
 * LocateNode find nothing.
 */
#include "bases/KveloBase.h"

#include "bases/BaseErrors.h"
#include "bases/BodyKind.h"
#include "bases/NodeKinds.h"
#include "bases/TreeSerial.h"
#include "bases/UserPrompts.h"
#include "platform/Collation.h"
#include "platform/Streams.h"
#include "platform/TreeNodes.h"

namespace kvelo {

TKveloBase::TKveloBase(RecordClass recordClass) : recordClass_(recordClass) {}

TKveloBase::~TKveloBase() = default;

void TKveloBase::AttachRoot(TTreeNode* parent) {
    // CreateRoot is virtual, so this runs from the most derived constructor; the root's record
    // then stores this base, linking the node back to its owner.
    rootNode_ = CreateRoot(parent);
    if (TDocInfo* record = NodeRecord(rootNode_)) record->Base = this;
}

void TKveloBase::ShowMessage(const char* key) {
    if (prompts_) prompts_->ShowMessage(key, MessageIcon::Information);
}

// --- do-nothing defaults ------------------------------------------------------

std::string TKveloBase::GetTitle() {
    return {};
}
int32_t TKveloBase::GetCurrentId() {
    // Stays 0 here unless a derived class sets currentId_, as the catalogue's SelectDoc does.
    return currentId_;
}
TDateTime TKveloBase::GetDate() {
    return 0;
}
int32_t TKveloBase::NewDocId() {
    return 0;
}
bool TKveloBase::EditDocument(TTreeNode*, int32_t) {
    return false;
}
TDateTime TKveloBase::GetBaseDate() {
    return 0;
}
int32_t TKveloBase::GetDocCount() {
    return 0;
}
uint8_t TKveloBase::GetLanguage() {
    return 0;
}
std::string TKveloBase::GetComment() {
    return {};
}
TDateTime TKveloBase::GetChangeDate() {
    return 0;
}
bool TKveloBase::IsExcluded() {
    return false;
}
int32_t TKveloBase::GetRecordCount() {
    return 0;
}
std::string TKveloBase::GetSourceType() {
    return {};
}
std::unique_ptr<TStream> TKveloBase::GetDocStream() {
    return nullptr;
}
bool TKveloBase::IsRichViewBody() {
    return false;
}
void TKveloBase::SaveTree(TTreeNode*) {}
TTreeNode* TKveloBase::CreateRoot(TTreeNode*) {
    return nullptr;
}
void TKveloBase::ListOrgans(TCodeNameList&) {}
void TKveloBase::ListDocTypes(TCodeNameList&) {}
void TKveloBase::OpenDocFile() {}
void TKveloBase::SetDocStream(TStream&) {}
// False unless a derived base sets editable_; every editing default below checks the same flag.
bool TKveloBase::CanEdit() {
    return editable_;
}
bool TKveloBase::SelectDoc(int32_t) {
    return false;
}
void TKveloBase::CreateShortcut(TTreeNode*, TTreeNode*) {}
void TKveloBase::FindByNumber(const std::string&, TIdList&) {}
void TKveloBase::FindByDate(TIdList&, TDateTime, TDateTime) {}
void TKveloBase::FindByType(int32_t, TIdList&) {}
void TKveloBase::FindByOrgan(int32_t, TIdList&) {}
void TKveloBase::FindTitleWords(const std::string&, TIdList&, bool) {}
void TKveloBase::FindTextWords(const std::string&, TIdList&, bool) {}
void TKveloBase::ListExcluded(TIdList&) {}
void TKveloBase::FindWordForms(const std::string&, const TKeyFilter&, bool, TIdList&) {}
void TKveloBase::ListAllDocs(TIdList&) {}
void TKveloBase::FindByRegNumber(const std::string&, TIdList&) {}
void TKveloBase::LoadArchive(TTreeNode*) {}
void TKveloBase::ExpandNode(TTreeNode*) {}
TTreeNode* TKveloBase::LocateNode(int32_t docId) {
    // The default searches only this base's own subtree by DocId and does not select the document.
    return FindIdNode(docId);
}
int32_t TKveloBase::GetShortcutTarget(TTreeNode*) {
    return 0;
}
std::unique_ptr<TStream> TKveloBase::GetAttachStream() {
    return nullptr;
}
std::string TKveloBase::GetDocKind() {
    // The body lives only for this call; a base without a body (the default GetDocStream) passes
    // null to shFormatFromStream.
    const std::unique_ptr<TStream> body = GetDocStream();
    return shFormatFromStream(body.get());
}

int32_t TKveloBase::GetNodeDocId(TTreeNode* node) {
    const TDocInfo* record = NodeRecord(node);
    // A node without a record reports 0.
    return record ? record->DocId : 0;
}

void TKveloBase::AddNameTo(TBaseNameList& names) {
    // A base without a root adds no name.
    if (rootNode_) names.push_back({rootNode_->Text(), this});
}

// --- non-virtual helpers ------------------------------------------------------

TTreeNode* TKveloBase::FindIdNode(int32_t docId) {
    if (!rootNode_) return nullptr;
    // The walk follows GetNext order from the root and stops at the first node no deeper than the
    // root, i.e. on leaving its subtree: with the root at level 1, nodes at levels 2 and 3 are
    // searched and the next level-1 node ends the loop. With duplicate DocIds the first in that
    // order wins.
    const int rootLevel = rootNode_->Level();
    for (TTreeNode* node = rootNode_->GetNext(); node && node->Level() > rootLevel;
         node = node->GetNext()) {
        const TDocInfo* record = NodeRecord(node);
        if (record && record->DocId == docId) return node;
    }
    return nullptr;
}

void TKveloBase::SaveNodes(TStream& stream, TTreeNode* node) {
    // A read-only base writes nothing to the stream.
    if (editable_) WriteTreeNode(stream, *node);
}

TTreeNode* TKveloBase::LoadNodes(TStream& stream, TTreeNode* parent) {
    TTreeNodes& tree = parent->Owner();
    tree.BeginUpdate();
    // The local struct's destructor calls EndUpdate even when ReadTreeNode throws, so the tree is
    // never left in bulk-update mode.
    struct EndUpdate {
        TTreeNodes& tree;
        ~EndUpdate() { tree.EndUpdate(); }
    } endUpdate{tree};
    return ReadTreeNode(recordClass_, stream, tree, parent, messages_);
}

bool TKveloBase::EditAndSort(TTreeNode* node, int32_t mode) {
    const bool edited = EditDocument(node, mode);
    if (edited) {
        // A node without a parent is top-level, so the tree's top-level list is sorted with the
        // same comparison instead.
        if (TTreeNode* parent = node->Parent())
            SortChildren(parent);
        else
            node->Owner().SortTopLevel(CompareNodes);
    }
    return edited;
}

// --- editing defaults ---------------------------------------------------------

namespace {

void ApplyFolderImages(TTreeNode* node, const FolderDialogState& state, bool editing) {
    // Priority is base, then hidden, then grey, then plain folder; a base uses one image for both
    // normal and selected states. The state index is set only when editing an existing non-base
    // folder, so a new folder keeps its default.
    int image = image::Folder, selected = image::FolderOpen;
    if (state.base) {
        image = selected = state.newspaper ? image::Newspaper : image::Base;
    } else if (state.hidden) {
        image = image::HiddenFolder, selected = image::HiddenFolderOpen;
    } else if (state.grey) {
        image = image::GreyFolder, selected = image::GreyFolderOpen;
    }
    node->SetImageIndex(image);
    node->SetSelectedIndex(selected);
    // Only a newspaper folder shows an edition overlay.
    node->SetOverlayIndex(state.base && state.newspaper ? state.edition : -1);
    if (editing && !state.base) node->SetStateIndex(state.stateIndex);
}

} // namespace

TTreeNode* TKveloBase::NewDocument(TTreeNode* node, int32_t mode) {
    // Unlike NewFolder, which returns null, a read-only base throws here.
    if (!editable_) throw EBaseError("noEdit", messages_);
    TTreeNode* folder = node;
    // A document node gets its sibling in the document's parent folder; creating directly under
    // the tree's first node is refused.
    if (!IsFolder(node)) {
        folder = node->Parent();
        if (folder && folder == node->Owner().GetFirstNode()) throw EBaseError("errCreateLevel", messages_);
    }
    // The node is added before the edit dialog so EditDocument can work on it; when editing is
    // cancelled it is deleted and null returned.
    TTreeNode* child = node->Owner().AddChild(folder, Text("newDoc"));
    child->SetImageIndex(image::Document);
    child->SetSelectedIndex(image::Document);
    std::unique_ptr<TDocInfo> record = recordClass_();
    record->DocId = NewDocId();
    record->Mark = 0;
    child->SetObject(std::move(record));
    if (!EditAndSort(child, mode)) {
        child->Owner().Delete(child);
        return nullptr;
    }
    return child;
}

bool TKveloBase::DeleteNode(TTreeNode* node) {
    if (!editable_) {
        // Read-only bases tell the user and report failure instead of throwing.
        ShowMessage("noEdit");
        return false;
    }
    node->Owner().Delete(node);
    return true;
}

TTreeNode* TKveloBase::NewFolder(TTreeNode* node) {
    // Read-only, no prompts or a cancelled dialog all return null without touching the tree.
    if (!editable_) return nullptr;
    FolderDialogState state;
    state.name = Text("newFolder");
    if (!prompts_ || !prompts_->EditFolderDialog(state)) return nullptr;
    TTreeNode* child = node->Owner().AddChild(node, state.name);
    std::unique_ptr<TDocInfo> record = recordClass_();
    record->Sorted = state.sorted;
    child->SetObject(std::move(record));
    ApplyFolderImages(child, state, false);
    // Sorting the parent puts the new folder in its CompareNodes place.
    SortChildren(node);
    return child;
}

bool TKveloBase::EditFolder(TTreeNode* node) {
    if (!editable_) return false;
    TDocInfo* record = NodeRecord(node);
    FolderDialogState state;
    // The dialog state is rebuilt from the node itself: a newspaper is recognised by its image and
    // its edition by the overlay index; a node without a record starts unsorted.
    state.newspaper = node->ImageIndex() == image::Newspaper;
    state.edition = state.newspaper ? node->OverlayIndex() : 0;
    state.name = node->Text();
    state.base = IsBase(node);
    state.hidden = IsHide(node);
    state.grey = node->ImageIndex() == image::GreyFolder;
    state.stateIndex = node->StateIndex();
    state.sorted = record && record->Sorted;
    // On cancel the node is left unchanged.
    if (!prompts_ || !prompts_->EditFolderDialog(state)) return false;
    ApplyFolderImages(node, state, true);
    node->SetText(state.name);
    if (record) record->Sorted = state.sorted;
    return true;
}

void TKveloBase::MoveNode(TTreeNode* target, TTreeNode* moved, bool insert) {
    if (!editable_) {
        ShowMessage("noEdit");
        return;
    }
    // Nodes of different trees are silently ignored.
    if (&target->Owner() != &moved->Owner()) return;
    if (insert) {
        target->Owner().Move(moved, target, NodeAttachMode::Insert);
    } else if (target->Owner().Move(moved, target, NodeAttachMode::AddChild)) {
        SortChildren(target);
    }
}

// --- sort order ---------------------------------------------------------------

namespace {

int CompText(const TTreeNode* a, const TTreeNode* b) {
    // Plain byte-order std::string comparison, folded to -1, 0 or 1.
    const int c = a->Text().compare(b->Text());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TDateTime NodeDate(const TTreeNode* node) {
    const TDocInfo* record = NodeRecord(node);
    // A node without a record counts as date 0, sorting after any document with a later date.
    return record ? record->Date : 0;
}

} // namespace

int CompareNodes(const TTreeNode* a, const TTreeNode* b) {
    const bool aFolder = IsFolder(a), bFolder = IsFolder(b);
    if (aFolder && !bFolder) return -1;
    if (bFolder && !aFolder) return 1;
    // Documents: dates 5 and 3 give da > db, so -1 and the date-5 document comes first; equal
    // dates fall back to text.
    if (!aFolder) {
        const TDateTime da = NodeDate(a), db = NodeDate(b);
        if (da > db) return -1;
        if (da < db) return 1;
        return CompText(a, b);
    }
    if (a->ImageIndex() == image::Newspaper && b->ImageIndex() == image::Newspaper)
        return -CompText(a, b);
    return CompText(a, b);
}

void SortChildren(TTreeNode* node) {
    node->CustomSort(CompareNodes);
}

void SortCollated(TTreeNode* node) {
    // Uses CompareText collation instead of byte order and ignores dates and newspaper images.
    node->CustomSort([](const TTreeNode* a, const TTreeNode* b) {
        const bool aFolder = IsFolder(a), bFolder = IsFolder(b);
        if (aFolder != bFolder) return aFolder ? -1 : 1;
        return CompareText(a->Text(), b->Text());
    });
}

} // namespace kvelo
