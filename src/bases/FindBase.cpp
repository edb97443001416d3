/*
 * Creates the search-result root as a new top-level node with the search-root image and a new
 * TDocInfo, and attaches it to the base. CreateRoot hands back the parent it is given.
 */
#include "bases/FindBase.h"

#include "bases/NodeKinds.h"
#include "platform/TreeNodes.h"

namespace kvelo {
namespace {

TTreeNode* NewSearchRoot(TTreeNodes& tree, const std::string& text) {
    TTreeNode* root = tree.AddChild(nullptr, text);
    root->SetImageIndex(image::SearchRoot);
    root->SetSelectedIndex(image::SearchRoot);
    root->SetObject(TDocInfo::New());
    return root;
}

} // namespace

TFindBase::TFindBase(TTreeNodes& tree, MessageLookup messages) : TKveloBase(TDocInfo::New) {
    SetMessages(std::move(messages));
    AttachRoot(NewSearchRoot(tree, Text("resFind")));
}

TTreeNode* TFindBase::CreateRoot(TTreeNode* parent) {
    return parent;
}

} // namespace kvelo
