#include "bases/BaseIndexes.h"

#include "platform/Collation.h"
#include "platform/Streams.h"

#include <unordered_set>

namespace kvelo::indexes {
namespace {

constexpr int64_t OffsetSize = 4;
constexpr int64_t IdSize = 4;
constexpr int64_t DateEntrySize = 12;

// Throws EReadError unless `count` entries of `entrySize` bytes at the
// table's offset lie inside the stream. A count of 0 or less is an empty table.
bool TableInside(const TStream& stream, TIndexTable table, int64_t entrySize) {
    if (table.count <= 0) return false;
    const int64_t size = stream.Size();
    if (table.offset < 0 || table.offset > size ||
        int64_t(table.count) * entrySize > size - table.offset)
        throw EReadError("Index table lies outside the file");
    return true;
}

int32_t LittleI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

void ReadIds(TStream& stream, int64_t count, TFoundIds& out) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count * IdSize));
    stream.ReadBuffer(bytes.data(), bytes.size());
    for (size_t at = 0; at < bytes.size(); at += IdSize)
        out.push_back(LittleI32(bytes.data() + at));
}

// Positions the stream at entry `index` of an offset-array table.
void SeekEntry(TStream& stream, TIndexTable table, int64_t index) {
    stream.SetPosition(table.offset + OffsetSize * index);
    stream.SetPosition(stream.ReadI32());
}

// The part of a key a search compares with its text: the whole key, or in
// prefix mode its first length(text) bytes.
std::string_view ComparedPart(const std::string& key, size_t textLength, TextMatch match) {
    const std::string_view whole(key);
    return match == TextMatch::Exact ? whole : whole.substr(0, textLength);
}

// Calls `onKey(key, part)` with the stream just after the key of every
// entry whose compared part equals `text` in its letters alone
// (CompareLetters), in index order; `onKey` decides on the bytes. Keys are
// in collation order, where entries equal byte by byte need not be
// neighbours: words with "Ё" sort among words with "Е", case variants among
// each other. All of them lie in that one run of keys; the run is found by
// binary search and walked to its end, so no match is missed.
template <typename OnKey>
void ForEachInRun(TStream& stream, TIndexTable table, const std::string& text, TextMatch match,
                  OnKey onKey) {
    int64_t low = 0, high = int64_t(table.count) - 1;
    while (low <= high) {
        const int64_t mid = (low + high) / 2;
        SeekEntry(stream, table, mid);
        const std::string key = stream.ReadCountedString();
        if (CompareLetters(ComparedPart(key, text.size(), match), text) < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    for (int64_t i = low; i < table.count; ++i) {
        SeekEntry(stream, table, i);
        const std::string key = stream.ReadCountedString();
        const std::string_view part = ComparedPart(key, text.size(), match);
        if (CompareLetters(part, text) != 0) break;
        onKey(key, part);
    }
}

// The entries whose compared part equals `text` byte by byte.
template <typename OnMatch>
void ForEachMatch(TStream& stream, TIndexTable table, const std::string& text, TextMatch match,
                  OnMatch onMatch) {
    ForEachInRun(stream, table, text, match, [&](const std::string&, std::string_view part) {
        if (part == text) onMatch();
    });
}

// Word index entry lists, the stream just after the entry's key.
void ReadWordLists(TStream& stream, bool titles, TFoundIds& out) {
    const uint16_t textCount = stream.ReadU16();
    const uint16_t titleCount = stream.ReadU16();
    if (titles) {
        stream.Skip(int64_t(textCount) * IdSize);
        ReadIds(stream, titleCount, out);
    } else {
        ReadIds(stream, textCount, out);
    }
}

double DateAt(TStream& stream, TIndexTable table, int64_t index) {
    stream.SetPosition(table.offset + DateEntrySize * index);
    return stream.ReadDouble();
}

} // namespace

void FindNumber(TStream& stream, TIndexTable table, const std::string& text, TFoundIds& out) {
    if (!TableInside(stream, table, OffsetSize)) return;
    ForEachMatch(stream, table, text, TextMatch::Exact, [&] { out.push_back(stream.ReadI32()); });
}

std::string NumberOf(TStream& stream, TIndexTable table, int32_t docId) {
    if (!TableInside(stream, table, OffsetSize)) return {};
    for (int64_t i = 0; i < table.count; ++i) {
        SeekEntry(stream, table, i);
        std::string key = stream.ReadCountedString();
        if (stream.ReadI32() == docId) return key;
    }
    return {};
}

void FindCode(TStream& stream, TIndexTable table, int32_t code, TFoundIds& out) {
    if (!TableInside(stream, table, OffsetSize)) return;
    int64_t low = 0, high = int64_t(table.count) - 1;
    bool found = false;
    while (low <= high) {
        const int64_t mid = (low + high) / 2;
        SeekEntry(stream, table, mid);
        const int32_t entryCode = stream.ReadU16();
        if (entryCode < code) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (entryCode == code) found = true;
        }
    }
    if (!found) return;
    SeekEntry(stream, table, low);
    stream.Skip(2);
    stream.Skip(stream.ReadU16());
    ReadIds(stream, stream.ReadU16(), out);
}

void FindWords(TStream& stream, TIndexTable table, const std::string& text, bool whole, bool titles,
               TFoundIds& out) {
    if (!TableInside(stream, table, OffsetSize)) return;
    const TextMatch match = whole ? TextMatch::Exact : TextMatch::Prefix;
    ForEachMatch(stream, table, text, match, [&] { ReadWordLists(stream, titles, out); });
}

void FindWordsWhere(TStream& stream, TIndexTable table, const std::string& prefix,
                    const TKeyFilter& keep, bool titles, TFoundIds& out) {
    if (!TableInside(stream, table, OffsetSize)) return;
    ForEachInRun(stream, table, prefix, TextMatch::Prefix, [&](const std::string& key, auto) {
        if (keep(key)) ReadWordLists(stream, titles, out);
    });
}

void FindDates(TStream& stream, TIndexTable table, TDateTime from, TDateTime to, TFoundIds& out) {
    if (from > to || !TableInside(stream, table, DateEntrySize)) return;
    int64_t low = 0, high = int64_t(table.count) - 1;
    bool found = false;
    while (low <= high) {
        const int64_t mid = (low + high) / 2;
        const double date = DateAt(stream, table, mid);
        if (date < from) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (date == from) found = true;
        }
    }
    if (from == to && !found) return;
    for (int64_t i = low; i < table.count; ++i) {
        const double date = DateAt(stream, table, i);
        if (date < from || date > to) break;
        out.push_back(stream.ReadI32());
    }
}

void ListIds(TStream& stream, TIndexTable table, TFoundIds& out) {
    if (!TableInside(stream, table, IdSize)) return;
    stream.SetPosition(table.offset);
    ReadIds(stream, table.count, out);
}

void ListNames(TStream& stream, TIndexTable table, TCodeNameList& names) {
    if (!TableInside(stream, table, OffsetSize)) return;
    // Read the whole table first, so a damaged one adds nothing.
    std::vector<TCodeNameList::Item> read;
    std::unordered_set<int32_t> seen;
    for (int64_t i = 0; i < table.count; ++i) {
        SeekEntry(stream, table, i);
        const int32_t code = stream.ReadU16();
        if (code == 0 || names.HasCode(code) || seen.count(code)) continue;
        std::string name = stream.ReadCountedString();
        if (name.empty()) continue;
        seen.insert(code);
        read.push_back({std::move(name), code});
    }
    for (TCodeNameList::Item& item : read)
        names.Add(std::move(item.name), item.code);
}

} // namespace kvelo::indexes
