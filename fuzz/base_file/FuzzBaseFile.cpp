// Opens a base from arbitrary bytes and walks it completely: every index
// searched, every folder expanded, every document located, every body,
// attachment and accessor read. Any exception the database documents is fine; a logic error, a
// crash, a hang or a leak is a finding. The walk has no limits of its own: the
// base must bound its tree and its bodies as the program relies on it to.
#include "FuzzInput.h"

#include "bases/Base.h"
#include "bases/BaseFormat.h"
#include "bases/BodyKind.h"
#include "platform/TreeNodes.h"
#include "settings/Settings.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string workDir;

// Runs one step; documented failures are exceptions derived from
// std::runtime_error. Anything else is a fault of the reader.
template <typename Step> void Guarded(Step step) {
    try {
        step();
    } catch (const std::logic_error&) {
        std::abort();
    } catch (const std::runtime_error&) {
    }
}

// Iterative, so that a deep tree overflows the stack only in the base's own code.
void ExpandAll(kvelo::TBase& base, kvelo::TTreeNode* root) {
    std::vector<kvelo::TTreeNode*> pending = {root};
    while (!pending.empty()) {
        kvelo::TTreeNode* node = pending.back();
        pending.pop_back();
        base.ExpandNode(node);
        for (int i = 0; i < node->Count(); ++i)
            pending.push_back(node->Item(i));
    }
}

void Drain(kvelo::TStream* stream) {
    if (!stream) return;
    char buffer[65536];
    while (stream->Read(buffer, sizeof buffer) == sizeof buffer) {
    }
}

void ReadDocument(kvelo::TBase& base, int32_t id) {
    Guarded([&] { base.LocateNode(id); });
    if (!base.SelectDoc(id)) return;
    Guarded([&] { base.GetTitle(); });
    Guarded([&] { base.GetDate(); });
    Guarded([&] { base.GetComment(); });
    Guarded([&] { base.GetChangeDate(); });
    Guarded([&] { base.GetSourceType(); });
    Guarded([&] { base.IsRichViewBody(); });
    Guarded([&] { base.IsExcluded(); });
    Guarded([&] {
        auto body = base.GetDocStream();
        kvelo::shFormatFromStream(body.get());
    });
    Guarded([&] {
        auto attach = base.GetAttachStream();
        Drain(attach.get());
    });
}

// Every index search, with keys that probe the start, middle and end of the tables.
void SearchIndexes(kvelo::TBase& base) {
    kvelo::TIdList ids;
    kvelo::TCodeNameList names;
    for (const char* text : {"", "1", "\xC0", "\xCD\xC0\xCB\xCE\xC3", "\xFF\xFF"}) {
        base.FindByNumber(text, ids);
        base.FindByRegNumber(text, ids);
        base.FindTitleWords(text, ids, false);
        base.FindTextWords(text, ids, true);
    }
    for (int32_t code : {0, 1, 65535}) {
        base.FindByType(code, ids);
        base.FindByOrgan(code, ids);
    }
    base.FindByDate(ids, 0, 1e6);
    base.FindByDate(ids, 36526, 36526);
    base.ListExcluded(ids);
    base.ListDocTypes(names);
    base.ListOrgans(names);
}

void Walk(kvelo::TBase& base) {
    Guarded([&] { SearchIndexes(base); });
    ExpandAll(base, base.RootNode());
    kvelo::TIdList ids;
    base.ListAllDocs(ids);
    for (size_t i = 0; i < ids.Count(); ++i)
        ReadDocument(base, ids[i]);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    workDir = kvelo::fuzz::MakeWorkDir("fuzz_base_file");
    std::filesystem::create_directories(workDir + "/prog");
    std::filesystem::create_directories(workDir + "/tmp");
    kvelo::SettingsPaths paths;
    paths.programDir = workDir + "/prog";
    paths.dataHome = workDir + "/home";
    paths.configHome = workDir + "/config";
    paths.tempRoot = workDir + "/tmp";
    kvelo::CreateIniFiles(paths);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto files = kvelo::fuzz::SplitInput(data, size, 2); // base, companion
    const std::string basePath = workDir + "/f.buk";
    kvelo::fuzz::WriteOrRemove(basePath, files[0]);
    kvelo::fuzz::WriteOrRemove(kvelo::CompanionFileName(basePath), files[1]);

    kvelo::BaseOpenOptions options;
    options.companionKey = [](const std::string&) { return uint16_t{0x5A5A}; };
    kvelo::TTreeNodes tree;
    kvelo::TTreeNode* root = tree.AddChild(nullptr, "root");
    Guarded([&] {
        kvelo::TBase base(basePath, root, options);
        if (base.Opened()) Walk(base);
    });
    return 0;
}
