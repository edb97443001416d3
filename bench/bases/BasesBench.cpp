// Base files of 65,535 documents in 2,000 folders, built once with the base
// builder: opening (time, and heap kept = the document table), expanding
// every folder, SelectDoc + GetDocStream of a 1 MB body, and LocateNode of
// 1,000 random identifiers. Argument 0: plain file, 1: scrambled.
// Also what `kvelo-query info` asks of a document whose body inflates to
// 250 MiB (a few hundred KB on disk): time and peak memory growth.
#include "bases/Base.h"
#include "pack/BasePacker.h"
#include "platform/TreeNodes.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using nlohmann::json;

// Identifiers run from 1 to this count, and the tree below places each of them in exactly one leaf
// folder.
constexpr int DocumentCount = 65535;
constexpr int TopFolders = 40;
// The leaves are the 40 * 49 = 1,960 sub-folders; the top folders hold no documents.
constexpr int SubFolders = 49; // 40 + 40 * 49 = 2,000 folders
constexpr int BigBodyId = 1;
constexpr size_t BigBodyBytes = 1000000;

// Appends whole sentences until the text reaches BigBodyBytes - 1, cuts it to exactly that length,
// then closes the group, so the body is exactly BigBodyBytes long; BM_SelectDocGetDocStream1MB
// checks that size.
std::string BigBody() {
    std::string body = "{\\rtf1\\ansi\\deff0 ";
    for (int i = 0; body.size() < BigBodyBytes - 1; ++i)
        body += "\\par Article " + std::to_string(i) + ". The parties agree on the terms stated. ";
    body.resize(BigBodyBytes - 1);
    return body + "}";
}

// A key of 0 gives the plain file; Fixture passes a nonzero key for the scrambled one.
json Manifest(int32_t scrambleKey) {
    json documents = json::array();
    for (int id = 1; id <= DocumentCount; ++id)
        documents.push_back(
            {{"id", id},
             {"title", "Document " + std::to_string(id)},
             {"date", "01.02.2003"},
             {"text", id == BigBodyId ? BigBody() : "{\\rtf1 " + std::to_string(id) + "}"}});
    json tree = json::array();
    int next = 1;
    const int leaves = TopFolders * SubFolders;
    for (int t = 0; t < TopFolders; ++t) {
        json subs = json::array();
        for (int s = 0; s < SubFolders; ++s) {
            const int leaf = t * SubFolders + s;
            // Spreads the documents evenly over the leaves by integer division: leaf 0 gets 65535
            // * 1 / 1960 = 33, so documents 1 to 33; leaf 1 gets 131070 / 1960 = 66, so 34 to 66.
            // The last leaf ends at exactly 65535. The product stays below 2^31, so the int does
            // not overflow.
            const int last = DocumentCount * (leaf + 1) / leaves;
            json docs = json::array();
            for (; next <= last; ++next)
                docs.push_back({{"doc", next}});
            subs.push_back({{"folder", "Sub " + std::to_string(s)}, {"children", docs}});
        }
        tree.push_back({{"folder", "Top " + std::to_string(t)}, {"children", subs}});
    }
    return {
        {"name", "Bench"}, {"scrambleKey", scrambleKey}, {"tree", tree}, {"documents", documents}};
}

// Packs both base files into one fresh folder and removes the folder when it is destroyed.
struct Fixture {
    std::string dir;
    std::string paths[2];
    Fixture() {
        char pattern[] = "/tmp/kvelo-bench-bases-XXXXXX";
        dir = ::mkdtemp(pattern);
        paths[0] = dir + "/plain.phb";
        paths[1] = dir + "/scrambled.phb";
        kvelo::pack::PackBase(Manifest(0), dir, paths[0]);
        kvelo::pack::PackBase(Manifest(0x5A3C), dir, paths[1]);
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

// The static fixture packs both files on the first call only, and every benchmark then shares
// them. Any nonzero argument selects the scrambled file.
const std::string& BasePath(int scrambled) {
    static Fixture fixture;
    return fixture.paths[scrambled ? 1 : 0];
}

// The members must stay in this order: tree has to exist before root is added to it, and base is
// built on that root.
struct Opened {
    kvelo::TTreeNodes tree;
    kvelo::TTreeNode* root = tree.AddChild(nullptr, "root");
    kvelo::TBase base;
    explicit Opened(const std::string& path) : base(path, root) {}
};

// Opens each folder before walking it, then recurses only into children that report children of
// their own, so leaf documents are never expanded.
void ExpandAll(kvelo::TBase& base, kvelo::TTreeNode* node) {
    base.ExpandNode(node);
    for (int i = 0; i < node->Count(); ++i)
        if (node->Item(i)->HasChildren()) ExpandAll(base, node->Item(i));
}

void BM_OpenBase(benchmark::State& state) {
    const std::string& path = BasePath(static_cast<int>(state.range(0)));
    size_t heap = 0;
    for (auto _ : state) {
        // uordblks counts the bytes currently allocated. It is read again while the base is still
        // open, so the difference is what opening keeps; only the last iteration's value is
        // reported.
        const size_t before = mallinfo2().uordblks;
        Opened opened(path);
        heap = mallinfo2().uordblks - before;
        benchmark::DoNotOptimize(opened.base.GetDocCount());
    }
    state.counters["heap_kept_bytes"] = static_cast<double>(heap);
    // A reference for heap_kept_bytes: 8 bytes per document, 65535 * 8 = 524,280.
    state.counters["doc_table_bytes"] = DocumentCount * 8.0;
}
BENCHMARK(BM_OpenBase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ExpandEveryFolder(benchmark::State& state) {
    const std::string& path = BasePath(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Opening and destroying the base are left out of the timing, so only the expansion is
        // measured.
        state.PauseTiming();
        auto opened = std::make_unique<Opened>(path);
        state.ResumeTiming();
        ExpandAll(opened->base, opened->base.RootNode());
        benchmark::DoNotOptimize(opened->tree.Count());
        state.PauseTiming();
        opened.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExpandEveryFolder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SelectDocGetDocStream1MB(benchmark::State& state) {
    Opened opened(BasePath(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        // Each iteration reads the same body again from the base opened once above.
        opened.base.SelectDoc(BigBodyId);
        auto body = opened.base.GetDocStream();
        if (!body || body->Size() != static_cast<int64_t>(BigBodyBytes))
            state.SkipWithError("bad body");
        benchmark::DoNotOptimize(body.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(BigBodyBytes));
}
BENCHMARK(BM_SelectDocGetDocStream1MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// From a freshly opened base, so each lookup also reads the folders on its path.
void BM_LocateNode1000Random(benchmark::State& state) {
    const std::string& path = BasePath(static_cast<int>(state.range(0)));
    // The fixed seed repeats the same sequence on every run; the generator continues across
    // iterations, so each iteration looks up different identifiers.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> id(1, DocumentCount);
    for (auto _ : state) {
        state.PauseTiming();
        auto opened = std::make_unique<Opened>(path);
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i)
            if (!opened->base.LocateNode(id(rng))) state.SkipWithError("not found");
        state.PauseTiming();
        opened.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LocateNode1000Random)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A companion-file base of one document whose body is 250 MiB of zeros.
struct BombFixture {
    std::string dir;
    std::string path;
    BombFixture() {
        char pattern[] = "/tmp/kvelo-bench-bomb-XXXXXX";
        dir = ::mkdtemp(pattern);
        path = dir + "/bomb.kvl";
        {
            std::ofstream zeros(dir + "/zeros.bin", std::ios::binary);
            const std::vector<char> mib(1 << 20, 0);
            for (int i = 0; i < 250; ++i)
                zeros.write(mib.data(), static_cast<std::streamsize>(mib.size()));
        }
        const json manifest = {
            {"name", "Bomb"},
            {"storage", "companion"},
            {"baseDate", "01.01.2010"},
            {"tree", {{{"doc", 1}}}},
            {"documents", {{{"id", 1}, {"title", "Zeros"}, {"body", "zeros.bin"}}}}};
        // The packer reads zeros.bin from dir, so the file is removed only after packing; the base
        // file stays.
        kvelo::pack::PackBase(manifest, dir, path);
        std::filesystem::remove(dir + "/zeros.bin");
    }
    ~BombFixture() { std::filesystem::remove_all(dir); }
};

// Linux keeps the peak resident memory as VmHWM; writing 5 to clear_refs
// resets it to the current size.
void ResetPeakRss() {
    // A temporary stream writes the value and closes at once.
    std::ofstream("/proc/self/clear_refs") << "5";
}
// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
int64_t StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field)));
    return -1;
}

// Everything `info` asks of a document.
void AskInfo(kvelo::TKveloBase& base) {
    benchmark::DoNotOptimize(base.GetTitle());
    benchmark::DoNotOptimize(base.GetDate());
    benchmark::DoNotOptimize(base.GetComment());
    benchmark::DoNotOptimize(base.GetChangeDate());
    benchmark::DoNotOptimize(base.GetSourceType());
    benchmark::DoNotOptimize(base.IsRichViewBody());
    benchmark::DoNotOptimize(base.IsExcluded());
    // The body is only zeros, so any kind reported means something was read wrongly; the exception
    // ends the run.
    if (base.GetDocKind() != "") throw std::runtime_error("zeros have no kind");
}

void BM_InfoOf250MiBBody(benchmark::State& state) {
    // The 250 MiB source file is written and packed once, on the benchmark's first run.
    static BombFixture fixture;
    Opened opened(fixture.path);
    int64_t peakGrowthKiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeakRss();
        // Read after the peak is reset, so VmHWM - VmRSS later is the growth over this iteration
        // alone; the counter keeps the largest growth seen in any iteration.
        const int64_t before = StatusKiB("VmRSS:");
        state.ResumeTiming();
        if (!opened.base.SelectDoc(1)) state.SkipWithError("no document");
        AskInfo(opened.base);
        state.PauseTiming();
        peakGrowthKiB = std::max(peakGrowthKiB, StatusKiB("VmHWM:") - before);
        state.ResumeTiming();
    }
    state.counters["peak_rss_growth_bytes"] = static_cast<double>(peakGrowthKiB) * 1024;
}
BENCHMARK(BM_InfoOf250MiBBody)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main, which runs the registered benchmarks with both arguments where given.
BENCHMARK_MAIN();
