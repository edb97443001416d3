// Names of exported files and folders: made from node titles, safe on
// every common file system, unique within their folder.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace kvelo {

// The longest name stem in bytes; with a number and an extension a name
// stays well below the 255 bytes file systems allow.
inline constexpr size_t MaxNameStemBytes = 120;

// `title` (UTF-8) as a name stem: separators, NUL, control characters and
// the characters Windows file systems refuse become "_", leading dots and
// blanks and trailing dots and blanks are dropped, malformed UTF-8 becomes
// "_", device names (CON, NUL, COM1 ...) get a "_" in front, the length is
// cut at MaxNameStemBytes on a character boundary; never empty.
std::string SafeNameStem(std::string_view title);

// The names given out in one folder, compared without letter case (as
// case-insensitive file systems compare them).
class FolderNames {
public:
    // SafeNameStem(title) + extension, or with " (2)", " (3)" ... before the
    // extension when an earlier name of this folder is the same.
    std::string Claim(std::string_view title, const std::string& extension);

private:
    std::set<std::string> taken_;
};

} // namespace kvelo
