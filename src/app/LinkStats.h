// The statistics of links made: how many links the user added to each
// document per day, kept in "Hyper.ini" when that file exists.
#pragma once

#include <string>

namespace kvelo {

// After a document was saved: adds the links made since the last save
// (Settings::LinksAdded) to the statistics file, section = the day the
// program started, key = the first 100 characters of `title` (code page
// 1251), and starts counting again. Does nothing without new links or
// without the file; a file that cannot be written loses the count.
void RecordLinksAfterSave(const std::string& title);

} // namespace kvelo
