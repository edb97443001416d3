// Writes seed inputs for fuzz_base_file into a folder: the seed bases, each
// with its companion file.
//   fuzz_base_file_seeds OUT_DIR
#include "FuzzInput.h"
#include "SeedBases.h"

#include "platform/Streams.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

int main(int argc, char** argv) {
    // An empty result means the usage was already printed.
    const std::string dir = kvelo::fuzz::SeedFolder(argc, argv);
    if (dir.empty()) return 1;
    try {
        for (const auto& [name, manifest] : kvelo::fuzz::SeedManifests()) {
            // The packed base and its companion are joined into the two-file input that the fuzz
            // target splits apart again.
            const auto bytes = kvelo::fuzz::JoinInput(kvelo::fuzz::PackSeed(manifest, "seed.buk"));
            kvelo::WriteFileAtomic(dir + "/" + name, bytes.data(), bytes.size());
        }
        const std::pair<const char*, kvelo::fuzz::Bytes> damaged[] = {
            {"cyclic-tree", kvelo::fuzz::CyclicTreeBase("seed.buk")},
            {"shared-blocks", kvelo::fuzz::SharedBlocksBase("seed.buk")}};
        for (const auto& [name, base] : damaged) {
            // Damaged bases get an empty second file, which makes the target remove any companion.
            const auto bytes = kvelo::fuzz::JoinInput({base, {}});
            kvelo::WriteFileAtomic(dir + "/" + name, bytes.data(), bytes.size());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
