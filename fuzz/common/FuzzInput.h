// Helpers shared by the fuzz targets: splitting one fuzz input into several
// files, and a private work folder the files are written to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvelo::fuzz {

using Bytes = std::vector<uint8_t>;

// An input holding `fileCount` files: every file but the last is a
// little-endian u32 length L and L bytes (fewer when the input ends first);
// the last file is the rest. Files past the end of the input are empty.
std::vector<Bytes> SplitInput(const uint8_t* data, size_t size, size_t fileCount);
// The input that SplitInput turns back into `files`.
Bytes JoinInput(const std::vector<Bytes>& files);

// A fresh folder under the temporary folder, removed when the process exits.
// Call once, from LLVMFuzzerInitialize.
std::string MakeWorkDir(const std::string& targetName);

// Replaces the file at `path` with `bytes`; an empty `bytes` removes it, so a
// target can leave an optional file out.
void WriteOrRemove(const std::string& path, const Bytes& bytes);

// The OUT_DIR argument of a seed writer ("NAME_seeds OUT_DIR"), created;
// empty after printing the usage when the arguments are not that.
std::string SeedFolder(int argc, char** argv);

} // namespace kvelo::fuzz
