// Printing of an editor document: a copy paginated on the printer's page
// (20 mm margins, or the wider ones set up on the printer) and drawn page by
// page, page breaks honoured.
#pragma once

#include <utility>

class QPrinter;
class QTextDocument;

namespace kvelo {

namespace richedit {
class IPictureResolver;
}

// Prints pages min(fromPage, last) to last, where last = min(toPage, page
// count); nothing is sent when that range is empty. `resolver` (may be null)
// answers pictures the document names by id. Returns the pages printed as
// (first, last); (0, 0) when none.
std::pair<int, int> PrintRichDocument(const QTextDocument& document, QPrinter& printer,
                                      int fromPage, int toPage,
                                      richedit::IPictureResolver* resolver);

} // namespace kvelo
