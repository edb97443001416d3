/*
 * Builds an RTF listing of folder entries, one hyperlink per line, or an italic placeholder text
 * in the first colour when there are none.
 */
#include "FolderListing.h"

namespace kvelo {
namespace {

// The group opened here is closed by the final "} " in FolderListingRtf.
const char kHeader[] =
    "{\\rtf\\ansi\\ansicpg1251 {\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}"
    "\\fs24\\cf2";

} // namespace

std::string EscapeRtfText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Backslash and braces get a backslash in front, so "a{b}" becomes "a\{b\}". Other bytes
        // pass through unchanged.
        if (c == '\\' || c == '{' || c == '}') out += '\\';
        out += c;
    }
    return out;
}

std::string FolderListingRtf(const std::vector<FolderEntry>& entries,
                             const std::string& emptyText) {
    std::string rtf = kHeader;
    if (entries.empty()) rtf += "\\cf1\\i " + EscapeRtfText(emptyText);
    for (const FolderEntry& entry : entries) {
        // Each link's target is "P" followed by the entry's handle; for example, handle 7 gives
        // "P7".
        rtf += "{\\field{\\*\\fldinst HYPERLINK \"P";
        rtf += std::to_string(entry.handle);
        rtf += "\" \\\\l }{\\fldrslt ";
        rtf += EscapeRtfText(entry.title);
        rtf += "}}\\line ";
    }
    rtf += "} ";
    return rtf;
}

} // namespace kvelo
