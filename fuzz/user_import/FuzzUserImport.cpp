// libFuzzer target of the import of the user's documents. The input is two
// files (see SplitInput): "manifest.json" and the body "a.rtf" of an export
// folder, imported into a fresh user folder. An import either is refused
// with TransferError, leaving the user folder without a tree file, or it is
// read back whole by a new start; the export folder is never changed. Apart
// from that, a manifest that reads must read back from what it writes, and
// renumbering the links of the body to the same identifiers must change
// them at most once. A crash, a hang or a disagreement is a finding.
#include "FuzzInput.h"

#include "bases/BookBase.h"
#include "bases/ExportManifest.h"
#include "bases/LinkTargets.h"
#include "bases/UserBase.h"
#include "bases/UserExport.h"
#include "platform/Streams.h"
#include "platform/TreeNodes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string workDir;

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

int CountBelow(const kvelo::TTreeNode* node) {
    int count = 0;
    for (int i = 0; i < node->Count(); ++i)
        count += 1 + CountBelow(node->Item(i));
    return count;
}

void CheckManifest(const std::string& text) {
    kvelo::ExportManifest manifest;
    try {
        manifest = kvelo::ReadManifest(text);
    } catch (const kvelo::ManifestError&) {
        return;
    }
    const std::string written = kvelo::WriteManifest(manifest);
    Check(kvelo::WriteManifest(kvelo::ReadManifest(written)) == written,
          "a written manifest reads back differently");
}

void CheckLinks(const std::string& body) {
    const auto same = [](int32_t id) { return std::optional<int32_t>(id); };
    const std::string once = kvelo::RenumberDocumentLinks(body, same);
    Check(kvelo::RenumberDocumentLinks(once, same) == once, "renumbering is not settled");
    std::vector<int32_t> before, after;
    kvelo::ForEachDocumentLink(body, [&](int32_t id) { before.push_back(id); });
    kvelo::ForEachDocumentLink(once, [&](int32_t id) { after.push_back(id); });
    Check(before == after, "renumbering to the same ids changed the links");
}

void CheckImport(const std::string& exportDir, const std::string& userDir) {
    const auto exported = std::filesystem::directory_iterator(exportDir);
    const size_t exportFiles = size_t(std::distance(begin(exported), end(exported)));
    int imported = -1;
    {
        kvelo::TTreeNodes tree, bookTree;
        kvelo::TUserBase user(userDir, tree.AddChild(nullptr, "c"), "u");
        kvelo::TBookBase book(bookTree, userDir);
        try {
            kvelo::ImportUserDocuments(user, &book, exportDir, "import");
            imported = CountBelow(user.RootNode());
        } catch (const kvelo::TransferError&) {
            Check(!std::filesystem::exists(user.IndexFilePath()), "a refused import wrote a tree");
        }
    }
    if (imported >= 0) {
        kvelo::TTreeNodes tree;
        kvelo::TUserBase reopened(userDir, tree.AddChild(nullptr, "c"), "u");
        Check(CountBelow(reopened.RootNode()) == imported,
              "the imported tree reads back differently");
    }
    const auto after = std::filesystem::directory_iterator(exportDir);
    Check(size_t(std::distance(begin(after), end(after))) == exportFiles,
          "the import changed the export folder");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    workDir = kvelo::fuzz::MakeWorkDir("fuzz_user_import");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<kvelo::fuzz::Bytes> files = kvelo::fuzz::SplitInput(data, size, 2);
    const std::string manifest(files[0].begin(), files[0].end());
    const std::string body(files[1].begin(), files[1].end());
    CheckManifest(manifest);
    CheckLinks(body);

    const std::string exportDir = workDir + "/export", userDir = workDir + "/user/";
    std::filesystem::remove_all(exportDir);
    std::filesystem::remove_all(userDir);
    std::filesystem::create_directories(exportDir);
    kvelo::fuzz::WriteOrRemove(exportDir + "/manifest.json", files[0]);
    kvelo::fuzz::WriteOrRemove(exportDir + "/a.rtf", files[1]);
    CheckImport(exportDir, userDir);
    return 0;
}
