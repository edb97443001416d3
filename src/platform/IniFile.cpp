/*
 * Reads an INI file into one text buffer, splits it into Line records that view that buffer (or
 * written_, for lines made by writes), and builds a case-blind index over them. buildIndex sorts
 * the header blocks by name, merges the blocks of one name into a SectionIndex, and gives each
 * section a slice of the shared keyLines_, keyHashes_ and table_ arrays. Reads go through
 * findSection, then slotOf's linear probe, and fall through to the defaults file when this one has
 * no answer. Every change that shifts line positions is followed by buildIndex, then save, which
 * writes every line back with the file's line ending.
 */
#include "IniFile.h"

#include "Cp1251.h"
#include "Streams.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace kvelo {
namespace {

std::string_view trim(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// A value in matching double quotes loses them, as the Windows profile API does.
std::string_view unquote(std::string_view s) {
    // Both ends must be quotes and the value at least two bytes long: "a b" in quotes gives a b,
    // two quotes alone give an empty value, and a lone quote stays as it is.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// Names compare as AnsiSameText does.
int compareNoCase(std::string_view a, std::string_view b) {
    // Bytes compare after mapping through the upper-case table; on a common prefix the shorter
    // name sorts first, so "ab" against "ABC" gives -1 and "ab" against "AB" gives 0.
    const auto& upper = cp1251::upperTable();
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int d =
            upper[static_cast<unsigned char>(a[i])] - upper[static_cast<unsigned char>(b[i])];
        if (d != 0) return d;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The number of lines of a text, found with memchr: std::count here went a
// byte at a time, a tenth of the time of reading a large file.
size_t countLines(std::string_view text) {
    // One more than the number of LF bytes: "a\nb\n" gives 3, though Reload makes two lines of it;
    // the figure only sizes a reserve, so the extra slot costs nothing.
    size_t lines = 1;
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        ++lines;
    return lines;
}

// How many key lines ahead the index fetches a slot of its table.
constexpr size_t kPrefetchAhead = 8;

} // namespace

// Reload does all the reading, so a missing file yields an empty object whose first write creates
// the file.
TIniFile::TIniFile(std::string path, std::unique_ptr<TIniFile> defaults)
    : path_(std::move(path)), defaults_(std::move(defaults)) {
    Reload();
}

void TIniFile::Reload() {
    if (defaults_) defaults_->Reload();
    // The old lines view text_ and written_, so they go before either is replaced; written_ is
    // emptied because every line now comes from the file again.
    lines_.clear();
    written_.clear();
    try {
        const MappedFile file(path_);
        // The mapping is copied because MappedFile unmaps when it leaves this scope, while the
        // lines must keep viewing the bytes.
        text_.assign(reinterpret_cast<const char*>(file.Data()), file.Size());
    } catch (const EStreamError&) {
        text_.clear(); // a missing or unreadable file reads as empty
    }
    std::string_view text(text_);
    // A UTF-8 byte order mark is skipped so it does not stick to the first line's name; save does
    // not write it back.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // A single CRLF anywhere makes CRLF the ending of every line save writes; otherwise LF is
    // used.
    eol_ = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    lines_.reserve(countLines(text));
    // Each LF ends a line and a CR before it is dropped; a final line without LF is kept, and a
    // trailing LF adds no empty line: "a\n\nb\n" gives "a", "", "b".
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines_.push_back(parseLine(line));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    buildIndex();
}

// written_ is a deque, so earlier strings stay where they are and the views of lines made before
// remain valid.
TIniFile::Line TIniFile::newLine(std::string text) {
    written_.push_back(std::move(text));
    return parseLine(written_.back());
}

TIniFile::Line TIniFile::parseLine(std::string_view raw) {
    Line line;
    // The offset of a subview within raw; Name and Value rebuild the views from raw with these
    // offsets.
    const auto at = [raw](std::string_view part) {
        return static_cast<size_t>(part.data() - raw.data());
    };
    const std::string_view t = trim(raw);
    // A header needs an opening bracket at the start of the trimmed line and a closing one
    // somewhere; "[a" stays Other, and text after the bracket is ignored, so "[Main] ; note" names
    // Main.
    if (t.size() >= 2 && t.front() == '[') {
        const size_t close = t.find(']');
        if (close != std::string_view::npos) {
            const std::string_view name = trim(t.substr(1, close - 1));
            line.kind = Line::Section;
            line.nameAt = name.empty() ? 0 : at(name);
            line.nameSize = name.size();
        }
    } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
        const size_t eq = t.find('=');
        if (eq != std::string_view::npos && eq > 0) {
            const std::string_view key = trim(t.substr(0, eq));
            const std::string_view value = unquote(trim(t.substr(eq + 1)));
            line.kind = Line::Key;
            line.nameAt = key.empty() ? 0 : at(key);
            line.nameSize = key.size();
            line.valueAt = value.empty() ? 0 : at(value);
            line.valueSize = value.size();
            // The hash is taken once here; indexSection copies it from the line on every rebuild
            // instead of hashing the name again.
            line.nameHash = AnsiTextHash(key);
        }
    }
    line.raw = raw;
    return line;
}

void TIniFile::buildIndex() {
    // Blocks ordered by name and, within a name, by file order: the blocks of
    // one name, side by side, merge into a section.
    std::vector<Block> blocks;
    // Lines before the first header belong to no block, so no section indexes their keys.
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Line::Section) continue;
        if (!blocks.empty()) blocks.back().end = i;
        blocks.push_back({i, lines_.size()});
    }
    const auto nameOf = [this](const Block& block) { return lines_[block.header].Name(); };
    // stable_sort keeps the blocks of one name in file order, so a run starts with the first
    // header of that name and its keys come first: for [A] x=1, [b], [a] x=2, the run is A then a,
    // and x reads 1.
    std::stable_sort(blocks.begin(), blocks.end(), [&](const Block& a, const Block& b) {
        return compareNoCase(nameOf(a), nameOf(b)) < 0;
    });
    sections_.clear();
    keyLines_.clear();
    keyHashes_.clear();
    table_.clear();
    keyLines_.reserve(lines_.size()); // every key line, before the later lines of a key go
    keyHashes_.reserve(lines_.size());
    for (size_t first = 0; first < blocks.size();) {
        size_t last = first + 1;
        while (last < blocks.size() &&
               compareNoCase(nameOf(blocks[first]), nameOf(blocks[last])) == 0)
            ++last;
        // &blocks[last - 1] + 1 forms the end pointer without indexing blocks[last], which does
        // not exist when the run reaches the end.
        indexSection(&blocks[first], &blocks[last - 1] + 1);
        first = last;
    }
}

void TIniFile::indexSection(const Block* first, const Block* last) {
    SectionIndex index;
    // insertAfter starts at the first header, so a new key in a section whose first block has no
    // keys goes right under that header.
    index.firstHeader = index.insertAfter = first->header;
    index.firstKey = keyLines_.size();
    // Every key line with its hash first, then the later lines of a key
    // dropped in place as the table fills.
    for (const Block* block = first; block != last; ++block)
        for (size_t i = block->header + 1; i < block->end; ++i) {
            if (lines_[i].kind != Line::Key) continue;
            // Only the first block's key lines move insertAfter: new keys go at the end of that
            // block, not after later blocks of the same name.
            if (block == first) index.insertAfter = i;
            keyLines_.push_back(i);
            keyHashes_.push_back(lines_[i].nameHash);
        }
    const size_t keyLines = keyLines_.size() - index.firstKey;
    index.firstSlot = table_.size();
    index.slotCount = 1;
    // The smallest power of two above twice the key lines: 3 lines give 8 slots, none give 1; the
    // table stays under half full, so every probe meets a free slot.
    while (index.slotCount <= 2 * keyLines)
        index.slotCount *= 2;
    table_.resize(index.firstSlot + index.slotCount, 0);
    for (size_t k = index.firstKey; k < index.firstKey + keyLines; ++k) {
        // The table is larger than the caches' share it gets: its slot for a
        // line a few ahead is fetched while this one is placed.
        if (k + kPrefetchAhead < index.firstKey + keyLines)
            __builtin_prefetch(
                &table_[slotAt(index, homeSlot(index, keyHashes_[k + kPrefetchAhead]))]);
        const uint64_t hash = keyHashes_[k];
        const size_t line = keyLines_[k];
        const size_t slot = slotAt(index, slotOf(index, lines_[line].Name(), hash));
        if (table_[slot] != 0) continue; // a later line of a key already indexed
        // Unique keys are compacted to the front of the section's slice in place; keyCount never
        // exceeds k - firstKey, so no entry still to be read is overwritten. The slot stores 1 +
        // that position.
        keyLines_[index.firstKey + index.keyCount] = line;
        keyHashes_[index.firstKey + index.keyCount] = hash;
        table_[slot] = static_cast<uint32_t>(++index.keyCount);
    }
    // Drops the tail entries left by the later lines of a key.
    keyLines_.resize(index.firstKey + index.keyCount);
    keyHashes_.resize(index.firstKey + index.keyCount);
    sections_.push_back(index);
}

size_t TIniFile::homeSlot(const SectionIndex& index, uint64_t hash) {
    // FNV's low bits follow the names' low bits closely: mixed first, names
    // that differ by a digit spread over the table instead of clustering.
    const uint64_t mixed = (hash ^ (hash >> 29)) * 0xbf58476d1ce4e5b9ull;
    // The high half of the product is masked; slotCount is a power of two, so the mask keeps the
    // result inside the table.
    return static_cast<size_t>(mixed >> 32) & (index.slotCount - 1);
}

size_t TIniFile::slotOf(const SectionIndex& index, std::string_view name, uint64_t hash) const {
    const size_t mask = index.slotCount - 1;
    // Linear probing wraps at the table's end, and it ends because the table always has a free
    // slot.
    for (size_t slot = homeSlot(index, hash);; slot = (slot + 1) & mask) {
        const uint32_t entry = table_[slotAt(index, slot)];
        if (entry == 0) return slot;
        const size_t key = index.firstKey + entry - 1;
        // The stored hash is checked before the names, so most occupied slots are passed without a
        // byte comparison.
        if (keyHashes_[key] == hash && compareNoCase(lines_[keyLines_[key]].Name(), name) == 0)
            return slot;
    }
}

const TIniFile::SectionIndex* TIniFile::findSection(std::string_view section) const {
    // sections_ is in name order because indexSection appends runs in the order of the sorted
    // blocks; lower_bound relies on that.
    const auto it =
        std::lower_bound(sections_.begin(), sections_.end(), section,
                         [this](const SectionIndex& s, std::string_view name) {
                             return compareNoCase(lines_[s.firstHeader].Name(), name) < 0;
                         });
    return it != sections_.end() && compareNoCase(lines_[it->firstHeader].Name(), section) == 0
               ? &*it
               : nullptr;
}

long TIniFile::findKey(std::string_view section, std::string_view key) const {
    const SectionIndex* index = findSection(section);
    if (!index) return -1;
    // A free slot means the section lacks the key.
    const uint32_t entry = table_[slotAt(*index, slotOf(*index, key, AnsiTextHash(key)))];
    return entry == 0 ? -1 : static_cast<long>(keyLines_[index->firstKey + entry - 1]);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    // A key present with an empty value returns the empty string; only a missing key goes on to
    // the defaults, and then to defaultValue.
    const long i = findKey(section, key);
    if (i >= 0) return std::string(lines_[static_cast<size_t>(i)].Value());
    return defaults_ ? defaults_->ReadString(section, key, defaultValue)
                     : std::string(defaultValue);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    // The "" default makes a missing key and an empty value alike give defaultValue; ReadString
    // has already searched the defaults.
    const std::string text = ReadString(section, key, "");
    if (text.empty()) return defaultValue;
    // "0x1F" reads as 31; "0x" alone is too short to count as hex, parses as 0 up to the x, and so
    // gives the default.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    // Text after the digits, no digits at all, a long overflow or a value outside int gives the
    // default: "12abc" and "99999999999" both return defaultValue.
    if (errno != 0 || *end != '\0' || end == text.c_str() || value < INT_MIN || value > INT_MAX)
        return defaultValue;
    return static_cast<int>(value);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // Any nonzero number is true; text that is not a number, such as "yes", gives defaultValue.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const long existing = findKey(section, key);
    // Replacing keeps the line's position, name and hash, so the index stays valid and needs no
    // rebuild.
    if (existing >= 0) {
        Line& old = lines_[static_cast<size_t>(existing)];
        // The file's spelling of the key stays; the line keeps its place.
        old = newLine(std::string(old.Name()) + "=" + std::string(value));
    } else {
        // A new key takes the caller's spelling; the value is written as given, so surrounding
        // quotes are stripped again on the next read.
        Line line = newLine(std::string(key) + "=" + std::string(value));
        if (const SectionIndex* index = findSection(section)) {
            // The insert goes after the last key of the section's first block and shifts every
            // later line number, hence buildIndex below.
            lines_.insert(lines_.begin() + static_cast<long>(index->insertAfter + 1),
                          std::move(line));
        } else {
            // A new section is appended at the end, after one blank line unless the file already
            // ends with one.
            if (!lines_.empty() && !trim(lines_.back().raw).empty())
                lines_.push_back(parseLine(""));
            lines_.push_back(newLine("[" + std::string(section) + "]"));
            lines_.push_back(std::move(line));
        }
        buildIndex();
    }
    // Every write saves the whole file.
    save();
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    const long i = findKey(section, key);
    // Only the first line of the key goes; a later line of the same key in that section then
    // becomes the one read.
    if (i < 0) return;
    lines_.erase(lines_.begin() + i);
    buildIndex();
    save();
}

void TIniFile::EraseSection(std::string_view section) {
    // A section found only in the defaults is left alone and nothing is saved.
    if (!findSection(section)) return;
    std::vector<Line> kept;
    bool erasing = false;
    for (Line& line : lines_) {
        // Each header decides: lines under any header of that name are dropped; lines before the
        // first header and under other headers are kept.
        if (line.kind == Line::Section) erasing = compareNoCase(line.Name(), section) == 0;
        if (!erasing) kept.push_back(std::move(line));
    }
    lines_ = std::move(kept);
    buildIndex();
    save();
}

void TIniFile::VisitSection(
    std::string_view section,
    const std::function<void(std::string_view, std::string_view)>& visit) const {
    // Keys come in keyLines_ order, the file order of each key's first line, each once.
    if (const SectionIndex* index = findSection(section))
        for (size_t k = index->firstKey; k < index->firstKey + index->keyCount; ++k)
            visit(lines_[keyLines_[k]].Name(), lines_[keyLines_[k]].Value());
    if (defaults_)
        defaults_->VisitSection(section, [&](std::string_view key, std::string_view value) {
            // A key of the defaults is passed on only when this file lacks it, so an overridden
            // key is not visited twice.
            if (findKey(section, key) < 0) visit(key, value);
        });
}

std::vector<std::pair<std::string, std::string>>
TIniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> result;
    VisitSection(section, [&result](std::string_view key, std::string_view value) {
        result.emplace_back(key, value);
    });
    return result;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    VisitSection(section,
                 [&keys](std::string_view key, std::string_view) { keys.emplace_back(key); });
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
    // sections_ is in name order; sorting the first headers' line numbers restores the file order
    // of each section's first appearance.
    std::vector<size_t> headers;
    for (const SectionIndex& index : sections_)
        headers.push_back(index.firstHeader);
    std::sort(headers.begin(), headers.end());
    std::vector<std::string> names;
    for (const size_t h : headers)
        names.emplace_back(lines_[h].Name());
    if (defaults_)
        for (std::string& name : defaults_->ReadSections())
            if (!findSection(name)) names.push_back(std::move(name));
    return names;
}

bool TIniFile::SectionExists(std::string_view section) const {
    return findSection(section) || (defaults_ && defaults_->SectionExists(section));
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return findKey(section, key) >= 0 || (defaults_ && defaults_->ValueExists(section, key));
}

void TIniFile::save() const {
    std::string out;
    // Each line gets eol_, so the saved file ends with a line ending even if the file that was
    // read did not.
    for (const Line& line : lines_)
        out.append(line.raw).append(eol_);
    WriteFileAtomic(path_, out.data(), out.size());
}

} // namespace kvelo
