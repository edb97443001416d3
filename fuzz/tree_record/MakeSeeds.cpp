// Writes seed inputs for fuzz_tree_record into a folder: small trees of both
// record classes written by the program's own writer, a bookmark file and a
// user base's tree file.
//   fuzz_tree_record_seeds OUT_DIR
#include "FuzzInput.h"

#include "bases/NodeKinds.h"
#include "bases/TreeSerial.h"
#include "platform/Streams.h"
#include "platform/TreeNodes.h"

#include <string>

namespace {

using kvelo::TTreeNode;

TTreeNode* Add(kvelo::TTreeNodes& tree, TTreeNode* parent, const std::string& text, int image,
               int32_t docId, bool user) {
    TTreeNode* node = tree.AddChild(parent, text);
    node->SetImageIndex(image);
    node->SetSelectedIndex(image == kvelo::image::Folder ? kvelo::image::FolderOpen : image);
    auto record = user ? kvelo::TUserDocInfo::New() : kvelo::TDocInfo::New();
    record->DocId = docId;
    record->Date = docId ? 40000 + docId % 100 : 0;
    if (user) static_cast<kvelo::TUserDocInfo&>(*record).Number = "N" + std::to_string(docId);
    node->SetObject(std::move(record));
    return node;
}

// A root with two folders, documents, a hidden folder and a shortcut.
kvelo::fuzz::Bytes Tree(bool user, uint8_t prefix, bool withNextId) {
    kvelo::TTreeNodes tree;
    TTreeNode* root = Add(tree, nullptr, "root", kvelo::image::EmptyUserRoot, 0, user);
    for (int f = 0; f < 2; ++f) {
        TTreeNode* folder =
            Add(tree, root, "folder " + std::to_string(f), kvelo::image::Folder, 0, user);
        for (int d = 0; d < 3; ++d)
            Add(tree, folder, "document " + std::to_string(d), kvelo::image::Document,
                10000000 + f * 10 + d, user);
    }
    Add(tree, root, "hidden", kvelo::image::HiddenFolder, 0, user);
    Add(tree, root, "shortcut", kvelo::image::Shortcut, 10000001, user);
    kvelo::TMemoryStream stream;
    stream.WriteU8(prefix);
    if (withNextId) stream.WriteI32(10000020);
    kvelo::WriteTreeNode(stream, *root);
    return stream.Bytes();
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = kvelo::fuzz::SeedFolder(argc, argv);
    if (folder.empty()) return 2;
    kvelo::fuzz::WriteOrRemove(folder + "/doc-info", Tree(false, 0, false));
    kvelo::fuzz::WriteOrRemove(folder + "/user-doc-info", Tree(true, 1, false));
    // As files: a bookmark count or a NextId in front of the records.
    kvelo::fuzz::WriteOrRemove(folder + "/bookmark-file", Tree(false, 0, true));
    kvelo::fuzz::WriteOrRemove(folder + "/user-tree-file", Tree(true, 1, true));
    return 0;
}
