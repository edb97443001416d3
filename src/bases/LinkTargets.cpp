#include "bases/LinkTargets.h"

#include "platform/Cp1251.h"

#include <cctype>
#include <vector>

namespace kvelo {
namespace {

constexpr size_t NoOffset = std::string_view::npos;

// One character of a field instruction and the offset of its byte in the
// body; NoOffset for a character written as an escape.
struct InstructionChar {
    char c;
    size_t offset;
};

// A document identifier inside the body: the bytes [offset, offset + length).
struct LinkId {
    size_t offset;
    size_t length;
    int32_t id;
};

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A control word at `pos` (which holds the backslash): its letters, its
// numeric parameter, and the position after it and its delimiting blank.
struct ControlWord {
    std::string_view name;
    long long parameter = 0;
    bool hasParameter = false;
    size_t end = 0;
};

ControlWord readControlWord(std::string_view rtf, size_t pos) {
    ControlWord word;
    size_t i = pos + 1;
    while (i < rtf.size() && isLetter(rtf[i]))
        ++i;
    word.name = rtf.substr(pos + 1, i - pos - 1);
    const size_t numberStart = i;
    if (i < rtf.size() && rtf[i] == '-') ++i;
    while (i < rtf.size() && isDigit(rtf[i]) && i - numberStart < 12) {
        word.parameter = word.parameter * 10 + (rtf[i] - '0');
        word.hasParameter = true;
        ++i;
    }
    if (numberStart < rtf.size() && rtf[numberStart] == '-') word.parameter = -word.parameter;
    if (i < rtf.size() && rtf[i] == ' ') ++i;
    word.end = i;
    return word;
}

// Skips the group that opens at `pos`; the position after its closing brace.
size_t skipGroup(std::string_view rtf, size_t pos) {
    int depth = 0;
    for (size_t i = pos; i < rtf.size(); ++i) {
        if (rtf[i] == '\\')
            ++i;
        else if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}' && --depth == 0)
            return i + 1;
    }
    return rtf.size();
}

// The text of the instruction that follows "\fldinst" at `pos`, up to the
// brace that closes its group, which `pos` is left at; ignorable
// destinations inside are left out.
std::vector<InstructionChar> instructionText(std::string_view rtf, size_t& pos) {
    std::vector<InstructionChar> text;
    int depth = 0;
    while (pos < rtf.size()) {
        const char c = rtf[pos];
        if (c == '{') {
            if (rtf.substr(pos, 3) == "{\\*") {
                pos = skipGroup(rtf, pos);
                continue;
            }
            ++depth;
            ++pos;
        } else if (c == '}') {
            if (depth-- == 0) break;
            ++pos;
        } else if (c == '\\' && pos + 1 < rtf.size() && isLetter(rtf[pos + 1])) {
            pos = readControlWord(rtf, pos).end;
        } else if (c == '\\' && pos + 3 < rtf.size() && rtf[pos + 1] == '\'') {
            const int high = hexValue(rtf[pos + 2]), low = hexValue(rtf[pos + 3]);
            if (high >= 0 && low >= 0) text.push_back({char(high * 16 + low), NoOffset});
            pos += 4;
        } else if (c == '\\') {
            if (pos + 1 < rtf.size() && std::string_view("\\{}").find(rtf[pos + 1]) != NoOffset)
                text.push_back({rtf[pos + 1], NoOffset});
            pos += 2;
        } else {
            if (c != '\r' && c != '\n') text.push_back({c, pos});
            ++pos;
        }
    }
    return text;
}

// The position of the "\l" switch outside quoted strings, or the end.
size_t bookmarkSwitch(const std::vector<InstructionChar>& text, size_t from) {
    bool quoted = false;
    for (size_t i = from; i + 1 < text.size(); ++i) {
        if (text[i].c == '"')
            quoted = !quoted;
        else if (!quoted && text[i].c == '\\' && text[i + 1].c == 'l')
            return i;
    }
    return text.size();
}

// The document identifier of a HYPERLINK instruction: the target is the
// first quoted string before "\l"; its leading digits up to the closing
// quote or a "#" must be plain bytes of the body.
std::optional<LinkId> linkIdOf(const std::vector<InstructionChar>& text) {
    size_t i = 0;
    while (i < text.size() && text[i].c == ' ')
        ++i;
    std::string type;
    for (; i < text.size() && isLetter(text[i].c); ++i)
        type += text[i].c;
    if (!AnsiSameText(type, "HYPERLINK")) return std::nullopt;
    const size_t end = bookmarkSwitch(text, i);
    while (i < end && text[i].c != '"')
        ++i;
    if (i == end) return std::nullopt;
    const size_t first = i + 1;
    size_t last = first;
    long long id = 0;
    for (; last < end && isDigit(text[last].c) && last - first < 10; ++last) {
        if (text[first].offset == NoOffset ||
            text[last].offset != text[first].offset + (last - first))
            return std::nullopt;
        id = id * 10 + (text[last].c - '0');
    }
    const bool targetEnds = last == end || text[last].c == '"' || text[last].c == '#';
    if (last == first || !targetEnds || id > INT32_MAX) return std::nullopt;
    return LinkId{text[first].offset, last - first, int32_t(id)};
}

// Calls `visit` for the identifier of every document link, in body order;
// each instruction is read once, so the identifiers never overlap.
void scanLinks(std::string_view rtf, const std::function<void(const LinkId&)>& visit) {
    size_t pos = 0;
    while ((pos = rtf.find('\\', pos)) != NoOffset) {
        if (pos + 1 >= rtf.size() || !isLetter(rtf[pos + 1])) {
            pos += 2;
            continue;
        }
        const ControlWord word = readControlWord(rtf, pos);
        pos = word.end;
        if (word.name == "bin" && word.parameter > 0)
            pos = size_t(word.parameter) >= rtf.size() - pos ? rtf.size() : pos + word.parameter;
        else if (word.name == "fldinst")
            if (const auto link = linkIdOf(instructionText(rtf, pos))) visit(*link);
    }
}

} // namespace

std::string RenumberDocumentLinks(std::string_view rtf, const LinkIdMap& newIdOf,
                                  size_t* rewritten) {
    std::string out;
    size_t copied = 0;
    size_t count = 0;
    scanLinks(rtf, [&](const LinkId& link) {
        const std::optional<int32_t> newId = newIdOf(link.id);
        if (!newId) return;
        out.append(rtf.substr(copied, link.offset - copied));
        out += std::to_string(*newId);
        copied = link.offset + link.length;
        ++count;
    });
    out.append(rtf.substr(copied));
    if (rewritten) *rewritten = count;
    return out;
}

void ForEachDocumentLink(std::string_view rtf, const std::function<void(int32_t)>& visit) {
    scanLinks(rtf, [&](const LinkId& link) { visit(link.id); });
}

} // namespace kvelo
