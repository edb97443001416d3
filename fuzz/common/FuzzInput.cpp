/*
 * Implements the fuzz input helpers. SplitInput and JoinInput read and write one format: every
 * file but the last is a little-endian u32 length and its bytes, and the last file is the rest.
 * MakeWorkDir keeps its folder in the file-level workDir so that an exit handler can remove it.
 * WriteOrRemove and SeedFolder prepare the files and folders that targets and seed writers use.
 */
#include "FuzzInput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace kvelo::fuzz {
namespace {

// File-level rather than local because the atexit handler is a lambda without captures, which can
// only reach globals.
std::string workDir;

size_t ReadLength(const uint8_t* p) {
    return static_cast<size_t>(p[0]) | static_cast<size_t>(p[1]) << 8 |
           static_cast<size_t>(p[2]) << 16 | static_cast<size_t>(p[3]) << 24;
}

} // namespace

std::vector<Bytes> SplitInput(const uint8_t* data, size_t size, size_t fileCount) {
    std::vector<Bytes> files(fileCount);
    size_t at = 0;
    for (size_t i = 0; i + 1 < fileCount; ++i) {
        // With fewer than 4 bytes left, no length can be read, so this file and every later one
        // stay empty.
        if (size - at < 4) return files;
        // The length is clamped to what remains after its prefix. For example, with size 10, at 0
        // and a length field of 100, only 6 bytes are taken.
        const size_t length = std::min(ReadLength(data + at), size - at - 4);
        at += 4;
        files[i].assign(data + at, data + at + length);
        at += length;
    }
    // The last file takes everything after the prefixed ones. It is empty when the data ran out
    // exactly at its start.
    if (fileCount > 0) files.back().assign(data + at, data + size);
    return files;
}

Bytes JoinInput(const std::vector<Bytes>& files) {
    Bytes out;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i + 1 < files.size()) {
            const auto n = static_cast<uint32_t>(files[i].size());
            for (int shift = 0; shift < 32; shift += 8)
                out.push_back(static_cast<uint8_t>(n >> shift));
        }
        out.insert(out.end(), files[i].begin(), files[i].end());
    }
    return out;
}

std::string MakeWorkDir(const std::string& targetName) {
    std::string pattern =
        std::filesystem::temp_directory_path().string() + "/kvelo-" + targetName + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
    workDir = pattern;
    // Registered here so that the folder and everything the target wrote into it go away at normal
    // process exit.
    std::atexit([] { std::filesystem::remove_all(workDir); });
    return workDir;
}

void WriteOrRemove(const std::string& path, const Bytes& bytes) {
    if (bytes.empty()) {
        std::filesystem::remove(path);
        return;
    }
    // trunc replaces any earlier content, so a shorter input never leaves stale bytes from a
    // previous run.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::string SeedFolder(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return {};
    }
    // Created before it is returned, so the caller can write into it at once.
    std::filesystem::create_directories(argv[1]);
    return argv[1];
}

} // namespace kvelo::fuzz
