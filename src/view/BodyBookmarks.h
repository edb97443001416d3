// The bookmark names of a document body that is not shown (the bookmark-name
// reader of the link dialog).
#pragma once

#include <string>
#include <vector>

namespace kvelo {

class TStream;

// The user-visible bookmark names of an RTF body, read by our RTF reader and
// listed as a frame lists those of the document it shows (IViewer's
// GetBookmarks: without "bm_"). Bodies of other kinds, and bodies the reader
// rejects, have none. Reads `body` from position 0.
std::vector<std::string> ReadBookmarks(TStream& body);

} // namespace kvelo
