// File steps of the user's own data (the user base, the bookmark file):
// copies that are never half written, damaged files set aside under a name
// that is never reused, and the clean-up of temporary files a crash left.
// Paths are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kvelo {

bool FileExists(const std::string& path);
// The size of a regular file, or nothing when there is none.
std::optional<uint64_t> FileSizeOf(const std::string& path);

// Makes `to` a complete copy of `from`, replacing an older `to` in one
// step: a hard link under a temporary name renamed over `to`, or where
// links are not possible an atomic copy. Safe because the files it is used
// on are only ever replaced, never written in place. Throws EStreamError.
void KeepCopy(const std::string& from, const std::string& to);

// Renames `path` to `path` + suffix, adding "-2", "-3", ... when that name
// is taken, without ever replacing an existing file. Returns the new path.
// Throws EStreamError when the file cannot be moved.
std::string SetAside(const std::string& path, const std::string& suffix);

// ".damaged-YYYYMMDD-HHMMSS" of the local time now.
std::string DamagedSuffix();

// Removes the temporary files WriteFileAtomic and KeepCopy leave for
// `name` in `folder` when interrupted ("." + name + "." + six characters).
// An empty name removes those of every file of the folder.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name);

// Creates `folder` and its missing parents. Throws EStreamError.
void MakeFolder(const std::string& folder);

} // namespace kvelo
