// INI files as the program's configuration uses them: section and key names
// compared without regard to case, keys kept in file order, values as raw
// code page 1251 bytes, defaults for everything missing, and write-back that
// keeps the rest of the file (comments, order, line endings) as it was.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvelo {

class TIniFile {
public:
    // Reads the file if it exists; a missing or unreadable file is empty.
    // `defaults`, when given, answers every read this file has no answer
    // for; writes never reach it.
    explicit TIniFile(std::string path, std::unique_ptr<TIniFile> defaults = nullptr);

    // Lines refer into the object's own text: it stays where it was made.
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return path_; }
    // The file under this one, or null.
    const TIniFile* Defaults() const { return defaults_.get(); }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // The value as a decimal (or "0x" hexadecimal) integer; the default when
    // it is missing or not a number.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // Sets a value and writes the file at once (atomically); throws
    // EStreamError when the file cannot be written.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    // Remove from this file only: a value of the defaults shows through again.
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

    // Key names of a section in file order (each name once); the defaults'
    // keys this file lacks follow.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // (key, value) pairs of a section in the order of ReadSection.
    std::vector<std::pair<std::string, std::string>>
    ReadSectionValues(std::string_view section) const;
    std::vector<std::string> ReadSections() const;
    // Calls `visit(key, value)` for each pair ReadSectionValues would give,
    // in its order, without copying them: the views stay valid until this
    // file or its defaults change or reload, which `visit` must not do.
    void VisitSection(std::string_view section,
                      const std::function<void(std::string_view, std::string_view)>& visit) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    // Re-reads the file (and its defaults) from disk.
    void Reload();

private:
    struct Line {
        std::string_view raw; // the line without its end of line, in text_ or written_
        enum Kind { Other, Section, Key } kind = Other;
        // Inside raw: a header's section name or a key line's key (trimmed),
        // and a key line's value (trimmed, quotes removed).
        size_t nameAt = 0, nameSize = 0, valueAt = 0, valueSize = 0;
        // A key line's name hashed without case, while the line is at hand.
        uint64_t nameHash = 0;
        std::string_view Name() const { return raw.substr(nameAt, nameSize); }
        std::string_view Value() const { return raw.substr(valueAt, valueSize); }
    };

    // Every header of one name (compared without case), merged: a section
    // may appear more than once, and the first line of a key wins. Keys are
    // found through an open-addressing table of case-blind hashes; equal
    // hashes fall back to the names, so colliding names cost time, never
    // correctness. The keys and tables of all sections share three arrays,
    // so that thousands of small sections cost no allocations of their own.
    struct SectionIndex {
        size_t firstHeader = 0;
        size_t insertAfter = 0; // the last key line of the first header, or that header
        // Its keys in keyLines_ and keyHashes_.
        size_t firstKey = 0, keyCount = 0;
        // Its table in table_: a power of two, over twice its key lines.
        size_t firstSlot = 0, slotCount = 0;
    };

    static Line parseLine(std::string_view raw);
    // A line made by a write: its text is kept in written_.
    Line newLine(std::string text);
    // Rebuilds the index from lines_; run after every change of lines_.
    void buildIndex();
    // The lines of one header: from it to the next header.
    struct Block {
        size_t header;
        size_t end;
    };
    // Indexes the key lines of the header blocks of one section, in file order,
    // and adds it to sections_.
    void indexSection(const Block* first, const Block* last);
    // The first slot a key of that hash may take in a section's table.
    static size_t homeSlot(const SectionIndex& index, uint64_t hash);
    // Where in a section's table the key of that name and hash is, or the
    // free slot where it belongs.
    size_t slotOf(const SectionIndex& index, std::string_view name, uint64_t hash) const;
    // A slot of a section's table as an index in table_.
    static size_t slotAt(const SectionIndex& index, size_t slot) { return index.firstSlot + slot; }
    const SectionIndex* findSection(std::string_view section) const;
    // Index of the first line of a key in a section, or -1.
    long findKey(std::string_view section, std::string_view key) const;
    void save() const;

    std::string path_;
    std::unique_ptr<TIniFile> defaults_;
    std::string text_;                // the file as read
    std::deque<std::string> written_; // lines made by writes since (a deque never moves them)
    std::vector<Line> lines_;
    std::vector<SectionIndex> sections_; // sorted by section name without case
    std::vector<size_t> keyLines_;       // the first line of each key, in file order
    std::vector<uint64_t> keyHashes_;    // the hash of each of keyLines_' names
    std::vector<uint32_t> table_;        // 1 + a position among the section's keys, or 0 when free
    std::string eol_ = "\n";
};

} // namespace kvelo
