/*
 * Builds one group node per data folder and extension: every file ending in the extension is
 * opened as a TBase member under that group. Files that throw or do not open are left out.
 * Language and base date come from the member whose root is the group's first child after sorting.
 * The constructor runs CreateRoot through AttachRoot, so members exist as soon as the object is
 * built.
 */
#include "bases/LangBase.h"

#include "bases/DataFolder.h"
#include "bases/NodeKinds.h"
#include "platform/TreeNodes.h"

namespace kvelo {

TLangBASE::TLangBASE(std::string key, std::string extension, TTreeNode* catalogueRoot,
                     std::string dataDir, BaseOpenOptions options)
    : key_(std::move(key)), extension_(std::move(extension)), dataDir_(std::move(dataDir)),
      options_(std::move(options)) {
    AttachRoot(catalogueRoot);
}

TTreeNode* TLangBASE::CreateRoot(TTreeNode* parent) {
    // The group node is made only when the first matching file is found, so a folder without such
    // files gives a null root.
    TTreeNode* group = nullptr;
    for (const std::string& name : ListFilesEndingWith(dataDir_, extension_)) {
        if (!group) {
            group = parent->Owner().AddChild(parent, key_);
            group->SetObject(recordClass_());
            group->SetImageIndex(image::Base);
            group->SetSelectedIndex(image::Base);
        }
        try {
            auto base = std::make_unique<TBase>(JoinPath(dataDir_, name), group, options_);
            // A file is added only when it reports Opened; one that throws any other
            // std::exception is dropped.
            if (base->Opened()) AddBase(std::move(base));
        } catch (const std::bad_alloc&) {
            throw; // out of memory is no bad file
        } catch (const std::exception&) {
            // A file that cannot be opened is left out of the group.
        }
    }
    if (group) {
        // Every child's image is reset to the base image before sorting.
        for (int i = 0; i < group->Count(); ++i) {
            group->Item(i)->SetImageIndex(image::Base);
            group->Item(i)->SetSelectedIndex(image::Base);
        }
        SortChildren(group);
    }
    return group;
}

TKveloBase* TLangBASE::FirstChildBase() {
    // After SortChildren the first child is the first in CompareNodes order; without a root or a
    // matching member the result is null and both getters below return 0.
    TTreeNode* first = rootNode_ ? rootNode_->GetFirstChild() : nullptr;
    for (auto& member : members_)
        if (first && member->RootNode() == first) return member.get();
    return nullptr;
}

TDateTime TLangBASE::GetBaseDate() {
    TKveloBase* base = FirstChildBase();
    return base ? base->GetBaseDate() : 0;
}

uint8_t TLangBASE::GetLanguage() {
    TKveloBase* base = FirstChildBase();
    return base ? base->GetLanguage() : 0;
}

} // namespace kvelo
