// Writes seed inputs for fuzz_program_folder into a folder: the demo program
// folder of the build tree with each of its bases in turn, and the seed bases
// as main and supplementary bases.
//   fuzz_program_folder_seeds OUT_DIR
#include "FuzzInput.h"
#include "ProgramFolderInput.h"
#include "SeedBases.h"

#include "bases/BaseFormat.h"
#include "platform/Streams.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kvelo::fuzz::Bytes;

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes ReadIfExists(const fs::path& path) {
    return fs::exists(path) ? kvelo::ReadWholeFile(path.string()) : Bytes();
}

void WriteSeed(const std::string& path, std::vector<Bytes> files) {
    const Bytes bytes = kvelo::fuzz::JoinInput(files);
    kvelo::WriteFileAtomic(path, bytes.data(), bytes.size());
}

// The demo folder's settings with each of its bases.
void WriteDemoSeeds(const std::string& dir) {
    const fs::path program = KVELO_PROGRAM_FOLDER;
    const Bytes settings = ReadIfExists(program / "kvel.ini");
    const Bytes info = ReadIfExists(program / "DATA" / "Инфо.ini");
    for (const char* name : {"zakon.phb", "forms.buk", "eng.kvl", "uzb.kvl", "Словарь.trm"}) {
        const fs::path base = program / "DATA" / name;
        if (!fs::exists(base)) {
            std::fprintf(stderr, "skipped %s: not built\n", base.c_str());
            continue;
        }
        const Bytes companion = ReadIfExists(kvelo::CompanionFileName(base.string()));
        WriteSeed(dir + "/demo-" + base.stem().string(),
                  {BytesOf(name), settings, info, kvelo::ReadWholeFile(base.string()), companion});
    }
}

// Each seed base as the main base and as a supplementary base with an icon.
void WriteSeedBases(const std::string& dir) {
    const std::string settings = "[SETUP]\nLANGUAGE=kvelo.rus\n[CompanionKeys]\nmain.dcm=" +
                                 std::to_string(kvelo::fuzz::SeedCompanionKey) +
                                 "\nextra.dcm=" + std::to_string(kvelo::fuzz::SeedCompanionKey) +
                                 "\n[LangBases]\nGroup=.kvl\n";
    const std::string info = "[SETUP]\nCount=1\n[SET]\nNumber=1\n[ReclBases]\nextra=extra.buk\n";
    for (const auto& [name, manifest] : kvelo::fuzz::SeedManifests()) {
        for (const std::string baseName : {"main.phb", "extra.buk"}) {
            std::vector<Bytes> base = kvelo::fuzz::PackSeed(manifest, baseName);
            WriteSeed(dir + "/" + name + "-" + baseName,
                      {BytesOf(baseName), BytesOf(settings), BytesOf(info), base[0], base[1]});
        }
    }
    // Damaged trees, as the main base.
    const std::pair<const char*, Bytes> damaged[] = {
        {"cyclic-tree", kvelo::fuzz::CyclicTreeBase("main.phb")},
        {"shared-blocks", kvelo::fuzz::SharedBlocksBase("main.phb")}};
    for (const auto& [name, base] : damaged)
        WriteSeed(dir + "/" + name,
                  {BytesOf("main.phb"), BytesOf(settings), BytesOf(info), base, {}});
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = kvelo::fuzz::SeedFolder(argc, argv);
    if (dir.empty()) return 1;
    try {
        WriteDemoSeeds(dir);
        WriteSeedBases(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
