// Small bases packed with the base builder: the seeds of every target that
// reads base files.
#pragma once

#include "FuzzInput.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kvelo::fuzz {

// The key the scrambled companion files of the seeds are written with.
inline constexpr uint16_t SeedCompanionKey = 0x5A5A;

// Named manifests: every storage mode, scrambled or not, and one base large
// enough to reach faults that need many documents, folders or table rows.
std::vector<std::pair<std::string, nlohmann::json>> SeedManifests();

// Packs `manifest` as a base file called `fileName` (its extension decides
// the storage defaults); {base, companion}, the companion empty when the base
// has none.
std::vector<Bytes> PackSeed(const nlohmann::json& manifest, const std::string& fileName);

// The self-contained seed base packed as `fileName`, with the children of its
// first top-level folder pointing back at the top-level block: a tree that
// never ends unless the reader notices the cycle.
Bytes CyclicTreeBase(const std::string& fileName);

// A base packed as `fileName` whose six levels of 255 folders all share the
// child block of their level's first folder: a few blocks that expand to
// 255^6 nodes unless the reader bounds the tree.
Bytes SharedBlocksBase(const std::string& fileName);

} // namespace kvelo::fuzz
