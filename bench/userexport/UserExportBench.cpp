// Export and import of a user base of 2,000 documents in 100 folders, each
// body a small RTF text with two links to other documents of the base: the
// whole transfer, with every file written and synced.
#include "ScratchFolder.h"
#include "bases/NodeKinds.h"
#include "bases/UserBase.h"
#include "bases/UserExport.h"
#include "platform/Streams.h"
#include "platform/TreeNodes.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace kvelo;

constexpr int FolderCount = 100;
constexpr int DocumentsPerFolder = 20; // 2,000 documents

// An RTF body with HYPERLINK fields to ids id−1 and id+1, padded with 2,000 'x' characters. For
// example, id 5 links to "4" and "6".
std::string Body(int32_t id) {
    std::string rtf = "{\\rtf1\\ansi Decree " + std::to_string(id) + ". See ";
    for (const int32_t target : {id - 1, id + 1})
        rtf += "{\\field{\\*\\fldinst HYPERLINK \"" + std::to_string(target) +
               "\" }{\\fldrslt document " + std::to_string(target) + "}} ";
    return rtf + std::string(2000, 'x') + "}";
}

// Folders and documents alike get a TUserDocInfo record holding only DocId. Folders pass 0.
TTreeNode* AddNode(TTreeNode* parent, const std::string& text, int image, int32_t id) {
    TTreeNode* node = parent->Owner().AddChild(parent, text);
    node->SetImageIndex(image);
    node->SetSelectedIndex(image == image::Folder ? image::FolderOpen : image);
    auto record = std::make_unique<TUserDocInfo>();
    record->DocId = id;
    node->SetObject(std::move(record));
    return node;
}

void MakeUserBase(const std::string& folder) {
    TTreeNodes tree;
    TUserBase base(folder, tree.AddChild(nullptr, "c"), "Mine");
    // `folder` ends with a slash as the callers pass it, so this creates the USERDOC folder inside
    // the base folder before any body is written.
    fs::create_directories(folder + "USERDOC");
    for (int f = 0; f < FolderCount; ++f) {
        TTreeNode* folderNode =
            AddNode(base.RootNode(), "Folder " + std::to_string(f), image::Folder, 0);
        for (int d = 0; d < DocumentsPerFolder; ++d) {
            const int32_t id = base.NewDocId();
            AddNode(folderNode, "Decree " + std::to_string(id), image::Document, id);
            const std::string body = Body(id);
            // Each body is written to the path that the base gives for that id.
            WriteFileAtomic(base.DocFilePath(id), body.data(), body.size());
        }
    }
    // The tree is saved after all bodies exist, so the base on disk lists only documents that have
    // files.
    base.SaveTree(base.RootNode());
}

void BM_ExportUserDocuments(benchmark::State& state) {
    bench::ScratchFolder scratch;
    MakeUserBase(scratch.Path() + "user/");
    TTreeNodes tree;
    TUserBase user(scratch.Path() + "user/", tree.AddChild(nullptr, "c"), "Mine");
    int run = 0;
    for (auto _ : state) {
        // Every run exports into a new folder (export0, export1, …). The folder is removed while
        // timing is paused, so only the export itself is measured.
        const std::string out = scratch.Path() + "export" + std::to_string(run++);
        benchmark::DoNotOptimize(ExportUserDocuments(user, nullptr, out));
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
}
// A fixed three iterations bounds the number of full transfers written to disk.
BENCHMARK(BM_ExportUserDocuments)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportUserDocuments(benchmark::State& state) {
    bench::ScratchFolder scratch;
    MakeUserBase(scratch.Path() + "user/");
    {
        TTreeNodes tree;
        TUserBase user(scratch.Path() + "user/", tree.AddChild(nullptr, "c"), "Mine");
        ExportUserDocuments(user, nullptr, scratch.Path() + "export");
    }
    int run = 0;
    for (auto _ : state) {
        // The empty target base is created while timing is paused, in a new folder per run, so
        // only ImportUserDocuments is measured.
        state.PauseTiming();
        const std::string target = scratch.Path() + "target" + std::to_string(run++) + "/";
        TTreeNodes tree;
        TUserBase user(target, tree.AddChild(nullptr, "c"), "Mine");
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            ImportUserDocuments(user, nullptr, scratch.Path() + "export", "x"));
        state.PauseTiming();
        // Removed untimed, so the next run starts from an empty folder again.
        fs::remove_all(target);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportUserDocuments)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
