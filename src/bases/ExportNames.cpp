/*
 * Makes file and folder names from UTF-8 titles. replaceRefused turns malformed bytes and refused
 * characters into "_". Trimming, cutting at a character boundary and a device-name guard then give
 * a stem that is never empty. FolderNames appends " (n)" until the name, upper-cased in code page
 * 1251, is not yet in its set.
 */
#include "bases/ExportNames.h"

#include "platform/Cp1251.h"

#include <array>

namespace kvelo {
namespace {

// One decoded UTF-8 character and its bytes; a malformed sequence gives
// `valid` false and a length of 1.
struct Utf8Char {
    char32_t code = 0;
    size_t length = 1;
    bool valid = false;
};

// The lead byte fixes the length, and lead bytes 0x80..0xC1 and from 0xF5 up are invalid.
// "\xC3\xA9" decodes as (0xC3 & 0x1F) << 6 | 0x29 = 0xE9, with length 2.
Utf8Char decodeUtf8(std::string_view text, size_t pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return {lead, 1, true};
    const size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead >= 0xF5 || pos + length > text.size()) return {};
    char32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return {};
        code = (code << 6) | (byte(pos + i) & 0x3F);
    }
    // Overlong forms are refused: E0 80 80 decodes to 0, which is below 0x800.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {code, length, true};
}

bool refusedCharacter(char32_t code) {
    // The C0 and C1 control ranges and DEL.
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return true;
    return std::u32string_view(U"/\\:*?\"<>|").find(code) != std::u32string_view::npos;
}

bool isTrimmed(char c) {
    return c == '.' || c == ' ';
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, alone or before a dot.
bool isDeviceName(std::string_view stem) {
    // Only the part before the first dot counts, so "com1.txt" gives "COM1" and is a device name.
    const std::string head = AnsiUpperCase(stem.substr(0, stem.find('.')));
    static const std::array<const char*, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    for (const char* name : plain)
        if (head == name) return true;
    return head.size() == 4 && (head.compare(0, 3, "COM") == 0 || head.compare(0, 3, "LPT") == 0) &&
           head[3] >= '1' && head[3] <= '9';
}

std::string replaceRefused(std::string_view title) {
    std::string out;
    for (size_t pos = 0; pos < title.size();) {
        const Utf8Char c = decodeUtf8(title, pos);
        if (!c.valid || refusedCharacter(c.code))
            out += '_';
        else
            out.append(title.substr(pos, c.length));
        pos += c.length;
    }
    return out;
}

// Cuts `text` (valid UTF-8) to at most `limit` bytes without splitting a character.
void cutAtCharacter(std::string& text, size_t limit) {
    if (text.size() <= limit) return;
    // text[limit] exists because size > limit. Stepping back over continuation bytes puts the cut
    // before a lead byte.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

void trimEnds(std::string& text) {
    size_t first = 0;
    while (first < text.size() && isTrimmed(text[first]))
        ++first;
    text.erase(0, first);
    while (!text.empty() && isTrimmed(text.back()))
        text.pop_back();
}

} // namespace

std::string SafeNameStem(std::string_view title) {
    std::string stem = replaceRefused(title);
    trimEnds(stem);
    // One byte is kept free for the "_" that a device name gets, so the stem stays within
    // MaxNameStemBytes. The second trimEnds drops dots and blanks that the cut left at the end.
    cutAtCharacter(stem, MaxNameStemBytes - 1);
    trimEnds(stem);
    if (stem.empty()) return "_";
    if (isDeviceName(stem)) stem.insert(0, "_");
    return stem;
}

std::string FolderNames::Claim(std::string_view title, const std::string& extension) {
    const std::string stem = SafeNameStem(title);
    std::string name = stem + extension;
    // "Report" and then "report" give "report (2)". A later title "Report (2)" then gets "Report
    // (2) (2)".
    for (int n = 2; !taken_.insert(AnsiUpperCase(cp1251::fromUtf8(name))).second; ++n)
        name = stem + " (" + std::to_string(n) + ")" + extension;
    return name;
}

} // namespace kvelo
