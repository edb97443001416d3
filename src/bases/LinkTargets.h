// Document links inside RTF bodies, read and renumbered byte by byte: a
// HYPERLINK field whose quoted target is a decimal document identifier,
// optionally followed by "#" and a bookmark name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kvelo {

// The new identifier of a linked document, or nothing to leave the link as it is.
using LinkIdMap = std::function<std::optional<int32_t>(int32_t oldId)>;

// `rtf` with the identifier of every document link that `newIdOf` maps
// replaced in place; every other byte stays as it was (the body is not
// parsed into a document and written again). `rewritten` counts the
// changed links.
std::string RenumberDocumentLinks(std::string_view rtf, const LinkIdMap& newIdOf,
                                  size_t* rewritten = nullptr);

// The identifiers of the document links of `rtf`, in the order they occur.
void ForEachDocumentLink(std::string_view rtf, const std::function<void(int32_t)>& visit);

} // namespace kvelo
