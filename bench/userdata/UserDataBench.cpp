// The user's own data at a generous size: loading and saving a user base of
// 10,000 documents in 500 folders and a bookmark file of 5,000 bookmarks
// (budget: 50 ms each, a save including its syncs), and a global search
// over a collection that holds such a user base.
#include "ScratchFolder.h"
#include "bases/BookBase.h"
#include "bases/KveloBases.h"
#include "bases/NodeKinds.h"
#include "bases/QueryEngine.h"
#include "bases/UserBase.h"
#include "platform/TreeNodes.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace kvelo;

// The user base has 500 folders of 20 documents each.
constexpr int FolderCount = 500;
constexpr int DocumentsPerFolder = 20; // 10,000 documents
// There are 5,000 bookmarks with a new folder every 50, which makes 100 folders.
constexpr int BookmarkCount = 5000;
constexpr int BookmarksPerFolder = 50;

// Adds a child of `parent` through the tree that owns it and attaches a record built by
// `recordClass`, holding docId and date. Only TUserDocInfo records also get a number: "N-" plus
// docId mod 977, so docId 1954 gives "N-0" and folders (docId 0) get an empty number.
TTreeNode* AddNode(TTreeNode* parent, const std::string& text, int image, int32_t docId,
                   TDateTime date, RecordClass recordClass) {
    TTreeNode* node = parent->Owner().AddChild(parent, text);
    node->SetImageIndex(image);
    node->SetSelectedIndex(image == image::Folder ? image::FolderOpen : image);
    auto record = recordClass();
    record->DocId = docId;
    record->Date = date;
    // TDocInfo records, as used for bookmarks, fail this cast and keep no number.
    if (auto* user = dynamic_cast<TUserDocInfo*>(record.get()))
        user->Number = docId ? "N-" + std::to_string(docId % 977) : std::string();
    node->SetObject(std::move(record));
    return node;
}

// Writes the large user base into `folder`.
void MakeUserBase(const std::string& folder) {
    TTreeNodes tree;
    // The base's root is a new top-level node "c" of a local tree, which lives only for this call.
    TUserBase base(folder, tree.AddChild(nullptr, "c"), "Mine");
    for (int f = 0; f < FolderCount; ++f) {
        TTreeNode* folderNode = AddNode(base.RootNode(), "Folder " + std::to_string(f),
                                        image::Folder, 0, 0, TUserDocInfo::New);
        for (int d = 0; d < DocumentsPerFolder; ++d) {
            // Ids come from the base itself. Dates are 40000 plus id mod 3000, so they lie between
            // 40000 and 42999.
            const int32_t id = base.NewDocId();
            AddNode(folderNode, "Decree on the taxation of item " + std::to_string(id),
                    image::Document, id, 40000 + id % 3000, TUserDocInfo::New);
        }
    }
    // One save writes the whole tree into `folder`, and the load benchmarks read it back from
    // there.
    base.SaveTree(base.RootNode());
}

void MakeBookmarks(const std::string& folder) {
    TTreeNodes tree;
    TBookBase base(tree, folder);
    TTreeNode* folderNode = nullptr;
    for (int i = 0; i < BookmarkCount; ++i) {
        // On i = 0 a folder is always made before the first bookmark, so folderNode is never null
        // when it is used. Bookmarks 0–49 go into "Bookmarks 0", 50–99 into "Bookmarks 50", and so
        // on.
        if (i % BookmarksPerFolder == 0)
            folderNode = AddNode(base.RootNode(), "Bookmarks " + std::to_string(i), image::Folder,
                                 0, 0, TDocInfo::New);
        AddNode(folderNode, "Bookmark of document " + std::to_string(i), image::Document, 1000 + i,
                0, TDocInfo::New);
    }
    // This is the same pair of calls that BM_BookmarksFlush times.
    base.SetModified();
    base.Flush();
}

// The base is written once before the loop. Each iteration then builds a fresh tree and opens the
// base from disk, so only the load is timed.
void BM_UserBaseLoad(benchmark::State& state) {
    bench::ScratchFolder scratch;
    MakeUserBase(scratch.Path());
    for (auto _ : state) {
        TTreeNodes tree;
        TUserBase base(scratch.Path(), tree.AddChild(nullptr, "c"), "Mine");
        benchmark::DoNotOptimize(base.RootNode());
    }
}
BENCHMARK(BM_UserBaseLoad)->Unit(benchmark::kMillisecond);

void BM_UserBaseSave(benchmark::State& state) {
    bench::ScratchFolder scratch;
    MakeUserBase(scratch.Path());
    // The base is opened once outside the loop, and each iteration saves the same loaded tree
    // again.
    TTreeNodes tree;
    TUserBase base(scratch.Path(), tree.AddChild(nullptr, "c"), "Mine");
    for (auto _ : state)
        base.SaveTree(base.RootNode());
}
// UseRealTime measures wall time, which includes waiting on the syncs of each save that CPU time
// would miss.
BENCHMARK(BM_UserBaseSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BookmarksLoad(benchmark::State& state) {
    bench::ScratchFolder scratch;
    MakeBookmarks(scratch.Path());
    for (auto _ : state) {
        TTreeNodes tree;
        TBookBase base(tree, scratch.Path());
        benchmark::DoNotOptimize(base.RootNode());
    }
}
BENCHMARK(BM_BookmarksLoad)->Unit(benchmark::kMillisecond);

void BM_BookmarksFlush(benchmark::State& state) {
    bench::ScratchFolder scratch;
    MakeBookmarks(scratch.Path());
    TTreeNodes tree;
    TBookBase base(tree, scratch.Path());
    for (auto _ : state) {
        // Marked modified before each Flush, exactly as MakeBookmarks does when it first writes
        // the file.
        base.SetModified();
        base.Flush();
    }
}
BENCHMARK(BM_BookmarksFlush)->Unit(benchmark::kMillisecond)->UseRealTime();

// A title word found inside longer words, then number and date criteria.
void BM_GlobalSearchWithUserBase(benchmark::State& state) {
    bench::ScratchFolder scratch;
    MakeUserBase(scratch.Path());
    TTreeNodes tree;
    // The catalogue root carries a TDocInfo record, and the user base is added under it to
    // TKveloBases.
    TTreeNode* root = tree.AddChild(nullptr, "catalogue");
    root->SetObject(TDocInfo::New());
    TKveloBases bases(root);
    bases.AddBase(std::make_unique<TUserBase>(scratch.Path(), root, "Mine"));
    TQuery title;
    // "taxat" lies inside the word "taxation" that every document title of MakeUserBase contains.
    title.title = "taxat";
    TQuery number;
    // Stored numbers are "N-" plus id mod 977. The period 40000–41000 covers part of the
    // 40000–42999 date range.
    number.number = "n-12";
    number.date = TDateCondition::Period;
    number.from = 40000;
    number.to = 41000;
    for (auto _ : state) {
        // Both queries run in each iteration, so the reported time is their sum.
        benchmark::DoNotOptimize(RunQuery(title, {&bases}).ids.Count());
        benchmark::DoNotOptimize(RunQuery(number, {&bases}).ids.Count());
    }
}
BENCHMARK(BM_GlobalSearchWithUserBase)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
