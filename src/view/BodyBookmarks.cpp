/*
 * Lists the bookmark names of a document body by parsing it as RTF, and gives an empty list for
 * bodies that are not RTF or fail to parse.
 */
#include "BodyBookmarks.h"

#include "bases/BodyKind.h"
#include "platform/Streams.h"
#include "rtfengine/model/Document.h"
#include "rtfengine/reader/RtfReader.h"

namespace kvelo {

std::vector<std::string> ReadBookmarks(TStream& body) {
    // Only bodies detected as RTF are parsed.
    if (shFormatFromStream(&body) != ".rtf") return {};
    TSectionList document;
    try {
        RtfParseStream(document, body);
    } catch (const std::exception&) {
        return {};
    }
    std::vector<std::string> names;
    for (const auto& entry : document.Bookmarks.Entries())
        names.push_back(entry.first);
    return names;
}

} // namespace kvelo
