// An editable member base held in memory, for the windows and dialogs that
// act on documents of the user's own base: nodes with user records under a
// root of its own, bodies by identifier, shortcuts with their targets, and a
// count of the bodies handed out.
#pragma once

#include "bases/KveloBase.h"
#include "bases/NodeKinds.h"
#include "platform/Cp1251.h"
#include "platform/Streams.h"
#include "platform/TreeNodes.h"

#include <map>
#include <string>

namespace kvelo::testing {

class MemoryBase : public TKveloBase {
public:
    // Adds its root ("Мои документы") as the last child of `catalogueRoot`.
    explicit MemoryBase(TTreeNode* catalogueRoot) : TKveloBase(TUserDocInfo::New) {
        editable_ = true;
        AttachRoot(catalogueRoot);
    }

    TTreeNode* CreateRoot(TTreeNode* parent) override {
        return addNode(parent, "Мои документы", image::Base, 0);
    }
    TTreeNode* AddFolder(TTreeNode* parent, const std::string& utf8) {
        return addNode(parent, utf8, image::Folder, 0);
    }
    TTreeNode* AddDocument(TTreeNode* parent, int32_t docId, const std::string& utf8Title,
                           const std::string& body, TDateTime date = 0) {
        bodies[docId] = body;
        titles[docId] = cp1251::fromUtf8(utf8Title);
        TTreeNode* node = addNode(parent, utf8Title, image::Document, docId);
        NodeRecord(node)->Date = date;
        return node;
    }
    TTreeNode* AddShortcut(TTreeNode* parent, const std::string& utf8, int32_t target) {
        TTreeNode* node = addNode(parent, utf8, image::Shortcut, 0);
        shortcuts[node] = target;
        return node;
    }

    bool SelectDoc(int32_t docId) override {
        if (!bodies.count(docId)) return false;
        currentId_ = docId;
        return true;
    }
    std::string GetTitle() override { return titles[currentId_]; }
    std::unique_ptr<TStream> GetDocStream() override {
        ++reads[currentId_];
        auto body = std::make_unique<TMemoryStream>();
        body->WriteBytes(bodies[currentId_]);
        body->SetPosition(0);
        return body;
    }
    void SetDocStream(TStream& stream) override {
        std::string bytes(static_cast<size_t>(stream.Size() - stream.Position()), '\0');
        stream.ReadBuffer(bytes.data(), bytes.size());
        bodies[currentId_] = bytes;
    }
    int32_t GetShortcutTarget(TTreeNode* node) override {
        const auto it = shortcuts.find(node);
        return it == shortcuts.end() ? 0 : it->second;
    }

    std::map<int32_t, std::string> bodies; // bytes as stored
    std::map<int32_t, std::string> titles; // code page 1251
    std::map<int32_t, int> reads;          // GetDocStream calls per document
    std::map<const TTreeNode*, int32_t> shortcuts;

private:
    TTreeNode* addNode(TTreeNode* parent, const std::string& utf8, int image, int32_t docId) {
        TTreeNode* node = parent->Owner().AddChild(parent, cp1251::fromUtf8(utf8));
        node->SetImageIndex(image);
        node->SetSelectedIndex(image == image::Folder ? image::FolderOpen : image);
        auto record = TUserDocInfo::New();
        record->DocId = docId;
        node->SetObject(std::move(record));
        return node;
    }
};

} // namespace kvelo::testing
