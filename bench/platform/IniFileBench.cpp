// INI files as large as language files get, and shaped against the index:
// one section of N keys, N sections of one key, and a file over defaults of
// N keys in one section. Each reads the file and looks every key up; the
// fitted complexity shows whether the time stays linear in N.
#include "platform/IniFile.h"
#include "platform/Streams.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using kvelo::TIniFile;

// A file in a fresh folder under /tmp, removed with the object.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& text) {
        char pattern[] = "/tmp/kvelo-ini-bench-XXXXXX";
        path = std::string(::mkdtemp(pattern)) + "/file.ini";
        kvelo::WriteFileAtomic(path, text.data(), text.size());
    }
    ~TempFile() {
        std::remove(path.c_str());
        ::rmdir(path.substr(0, path.rfind('/')).c_str());
    }
};

std::string keyName(int i) {
    return "Component" + std::to_string(i) + ".Caption";
}

std::string oneSection(int keys) {
    std::string text = "[Form]\r\n";
    for (int i = 0; i < keys; ++i)
        text += keyName(i) + "=Text " + std::to_string(i) + "\r\n";
    return text;
}

void BM_IniOneSectionOfNKeys(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    const TempFile file(oneSection(keys));
    for (auto _ : state) {
        const TIniFile ini(file.path);
        int found = 0;
        for (int i = 0; i < keys; ++i)
            found += ini.ValueExists("FORM", keyName(i)) ? 1 : 0;
        if (found != keys) state.SkipWithError("a key was not found");
    }
    state.SetComplexityN(keys);
}
BENCHMARK(BM_IniOneSectionOfNKeys)
    ->RangeMultiplier(4)
    ->Range(2500, 160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_IniNSectionsOfOneKey(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    std::string text;
    for (int i = 0; i < sections; ++i)
        text += "[Section" + std::to_string(i) + "]\r\nKey=" + std::to_string(i) + "\r\n";
    const TempFile file(text);
    for (auto _ : state) {
        const TIniFile ini(file.path);
        int found = 0;
        for (int i = 0; i < sections; ++i)
            found += ini.ValueExists("section" + std::to_string(i), "KEY") ? 1 : 0;
        if (found != sections) state.SkipWithError("a key was not found");
    }
    state.SetComplexityN(sections);
}
BENCHMARK(BM_IniNSectionsOfOneKey)
    ->RangeMultiplier(4)
    ->Range(750, 48000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The file itself has a few keys of the section; the listing merges in every
// key of the defaults.
void BM_IniOverDefaultsOfNKeys(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    const TempFile defaults(oneSection(keys));
    const TempFile own("[form]\r\n" + keyName(1) + "=Mine\r\nExtra=x\r\n");
    for (auto _ : state) {
        const TIniFile ini(own.path, std::make_unique<TIniFile>(defaults.path));
        const size_t listed = ini.ReadSectionValues("Form").size();
        if (listed != static_cast<size_t>(keys) + 1) state.SkipWithError("wrong listing");
    }
    state.SetComplexityN(keys);
}
BENCHMARK(BM_IniOverDefaultsOfNKeys)
    ->RangeMultiplier(4)
    ->Range(6250, 400000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
