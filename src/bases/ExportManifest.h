// "manifest.json" of an export of the user's documents: the user tree with
// the files of the bodies, and the bookmark tree. Texts are code page 1251
// in memory and UTF-8 in the file.
#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kvelo {

inline constexpr const char* ManifestFileName = "manifest.json";
// The largest manifest that is read; a bigger one is refused unread.
inline constexpr size_t MaxManifestBytes = size_t{64} << 20;
// How deep a tree of the manifest may nest.
inline constexpr int MaxManifestDepth = 200;

enum class ExportNodeKind { Folder, Document, Shortcut, Bookmark };

struct ExportNode {
    ExportNodeKind kind = ExportNodeKind::Folder;
    std::string text; // the node's caption
    int image = 1;    // image and selected image, 0..255 as the tree file keeps them
    int selected = 2;
    int32_t id = 0;     // a document's own id; the target of a shortcut or bookmark
    std::string number; // documents
    TDateTime date = 0; // documents; whole days
    // A document's body, relative to the export folder ("/" between names,
    // UTF-8); empty when the document had no body.
    std::string file;
    // A folder's own folder in the export, where its children's files are.
    std::string folder;
    std::vector<ExportNode> children;
};

struct ExportManifest {
    std::string rootText;              // the caption of the user base's root
    std::vector<ExportNode> documents; // the children of the user base's root
    std::vector<ExportNode> bookmarks; // the children of the bookmark root
};

// A manifest that cannot be used; the message (UTF-8) names the entry.
struct ManifestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string WriteManifest(const ExportManifest& manifest);

// Reads and checks a whole manifest: its format and version, the kind and
// fields of every entry, identifiers (documents: 1..2^31-1; targets:
// 32-bit), dates, that every file is a relative path inside the export
// (IsSafeRelativePath) and that no identifier has two bodies (copies of a
// document share its identifier; one of them carries the body). Throws
// ManifestError on the first fault.
ExportManifest ReadManifest(std::string_view json);

// A path of names separated by "/", none empty, "." or "..", without "\",
// NUL or control characters, neither absolute nor longer than 4096 bytes.
bool IsSafeRelativePath(std::string_view path);

} // namespace kvelo
