// The global search over the benchmark collection (SearchCollection.h): the
// lookup on an already open catalogue, and what a user waits for, opening
// the bases and the sorted result list.
#include "SearchCollection.h"
#include "bases/Base.h"
#include "bases/KveloBases.h"
#include "bases/QueryEngine.h"
#include "bases/WordForms.h"
#include "platform/TreeNodes.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace kvelo;
using namespace kvelo::bench;

// tree is declared before bases because the bases initializer calls tree.AddChild; reordering the
// members would use tree before it is constructed.
struct Collection {
    TTreeNodes tree{"TreeBase"};
    TKveloBases bases{tree.AddChild(nullptr, "root")};
    std::vector<TKveloBase*> checked;

    // buildBasesOnce runs before any TBase is made from basePath; BaseCount bases are then added
    // and the pointers AddBase returns are kept as the checked list passed to RunQuery.
    Collection() {
        buildBasesOnce();
        for (int base = 0; base < BaseCount; ++base)
            checked.push_back(
                bases.AddBase(std::make_unique<TBase>(basePath(base), bases.RootNode())));
    }
};

// Built on first use and kept static, so opening the bases happens outside the timed loops and all
// lookup benchmarks share one catalogue.
Collection& collection() {
    static Collection c;
    return c;
}

// found keeps the count from the last iteration and is reported as the "found" counter.
void runQuery(benchmark::State& state, const TQuery& query) {
    Collection& c = collection();
    size_t found = 0;
    for (auto _ : state) {
        const TQueryResult result = RunQuery(query, c.checked);
        found = result.ids.Count();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

// Opens the ten bases, runs the query and builds its sorted result list, as
// "kvelo-query find" does.
void openAndList(benchmark::State& state, const TQuery& query) {
    buildBasesOnce();
    size_t listed = 0;
    // Tree, bases and result list are rebuilt in every iteration, so opening the bases is part of
    // the timed work, unlike runQuery.
    for (auto _ : state) {
        TTreeNodes tree{"TreeBase"};
        TKveloBases bases{tree.AddChild(nullptr, "root")};
        std::vector<TKveloBase*> checked;
        for (int base = 0; base < BaseCount; ++base)
            checked.push_back(
                bases.AddBase(std::make_unique<TBase>(basePath(base), bases.RootNode())));
        const TQueryResult result = RunQuery(query, checked);
        // The excluded list is restricted to the result's ids before ListExcluded fills it, and
        // AddFolder then takes both the ids and this list.
        TIdList excluded;
        excluded.RestrictTo(&result.ids);
        bases.ListExcluded(excluded);
        TTreeNodes resultTree("TreeQuery");
        TSearchResults results(resultTree.AddChild(nullptr, "results"));
        listed = size_t(results.AddFolder(bases, result.ids, excluded, "%d")->Count());
        benchmark::DoNotOptimize(listed);
    }
    state.counters["found"] = double(listed);
}

// Captureless lambdas convert to the plain function pointer make, so each query is built fresh
// whenever it is needed.
struct NamedQuery {
    const char* name;
    TQuery (*make)();
};

const NamedQuery queries[] = {
    {"NumberLookup",
     [] {
         TQuery q;
         q.number = "N-1234";
         return q;
     }},
    {"TitlePrefix",
     [] {
         TQuery q;
         q.title = commonWord(2).substr(0, 3);
         return q;
     }},
    {"TwoWordText",
     [] {
         TQuery q;
         q.text = commonWord(5) + " " + commonWord(40);
         q.textWhole = true;
         return q;
     }},
    {"DatePeriod",
     [] {
         TQuery q;
         q.date = TDateCondition::Period;
         q.from = *EncodeDate(2001, 1, 1);
         q.to = *EncodeDate(2001, 12, 31);
         return q;
     }},
    {"InForceAlone",
     [] {
         TQuery q;
         q.validity = TValidity::InForce;
         return q;
     }},
    {"FourCriteria",
     [] {
         TQuery q;
         q.organCodes = {7};
         q.text = commonWord(10);
         q.date = TDateCondition::Period;
         q.from = *EncodeDate(2000, 1, 1);
         q.to = *EncodeDate(2010, 12, 31);
         q.validity = TValidity::InForce;
         return q;
     }},
};

// "All word forms" with a dictionary loaded beforehand (the program loads it
// once). The iterations run with the per-word cache filled by the ones
// before, as repeated searches in the program do; "firstRunMs" is one run
// with a fresh cache.
void runWithForms(benchmark::State& state, TQuery query) {
    // A new word-forms object per benchmark, so its per-word cache is empty before the first,
    // separately timed run.
    auto fresh = MakeDictionaryWordForms();
    fresh->Stem("\xC4\xCE\xC3\xCE\xC2\xCE\xD0", 0); // loads the dictionary
    query.forms = fresh.get();
    const std::vector<TKveloBase*>& bases = collection().checked;
    // The first run is timed by hand with steady_clock before runQuery starts; it fills the cache
    // that all later iterations reuse.
    const auto start = std::chrono::steady_clock::now();
    RunQuery(query, bases);
    const std::chrono::duration<double, std::milli> first =
        std::chrono::steady_clock::now() - start;
    runQuery(state, query);
    state.counters["firstRunMs"] = first.count();
}

void BM_OneWordAllForms(benchmark::State& state) {
    TQuery q;
    q.text = commonWord(5);
    q.textWhole = true;
    runWithForms(state, q);
}

void BM_FourCriteriaAllForms(benchmark::State& state) {
    // Picks the query by name; if no entry were named "FourCriteria", runWithForms would never be
    // called and the benchmark would run no iterations.
    for (const NamedQuery& query : queries)
        if (std::string(query.name) == "FourCriteria") runWithForms(state, query.make());
}

BENCHMARK(BM_OneWordAllForms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourCriteriaAllForms)->Unit(benchmark::kMillisecond);

} // namespace

// BM_<query>: the lookup alone; BM_OpenAndList_<query>: opening, lookup and result list.
int main(int argc, char** argv) {
    for (const NamedQuery& query : queries) {
        // NumberLookup is reported in microseconds, every other lookup in milliseconds.
        const auto unit = std::string(query.name) == "NumberLookup" ? benchmark::kMicrosecond
                                                                    : benchmark::kMillisecond;
        // The lambda captures query by reference, which works because it names an element of the
        // file-scope array that lives as long as the program.
        benchmark::RegisterBenchmark(
            (std::string("BM_") + query.name).c_str(),
            [&query](benchmark::State& state) { runQuery(state, query.make()); })
            ->Unit(unit);
        benchmark::RegisterBenchmark(
            (std::string("BM_OpenAndList_") + query.name).c_str(),
            [&query](benchmark::State& state) { openAndList(state, query.make()); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    // Exits with 1 when arguments remain that the benchmark library did not recognize.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
