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
std::string unquote(std::string_view s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return std::string(s);
}

} // namespace

TIniFile::TIniFile(std::string path, std::unique_ptr<TIniFile> defaults)
    : path_(std::move(path)), defaults_(std::move(defaults)) {
    Reload();
}

void TIniFile::Reload() {
    if (defaults_) defaults_->Reload();
    lines_.clear();
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadWholeFile(path_);
    } catch (const EStreamError&) {
        bytes.clear(); // a missing or unreadable file reads as empty
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    eol_ = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines_.push_back(parseLine(std::string(line)));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    buildIndex();
}

TIniFile::Line TIniFile::parseLine(std::string raw) {
    Line line;
    const std::string_view t = trim(raw);
    if (t.size() >= 2 && t.front() == '[') {
        const size_t close = t.find(']');
        if (close != std::string_view::npos) {
            line.kind = Line::Section;
            line.section = std::string(trim(t.substr(1, close - 1)));
        }
    } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
        const size_t eq = t.find('=');
        if (eq != std::string_view::npos && eq > 0) {
            line.kind = Line::Key;
            line.key = std::string(trim(t.substr(0, eq)));
            line.value = unquote(trim(t.substr(eq + 1)));
        }
    }
    line.raw = std::move(raw);
    return line;
}

void TIniFile::buildIndex() {
    // One block per header line, then blocks of one name merged in file order.
    struct Block {
        std::string upperName;
        size_t header;
        size_t end;
    };
    std::vector<Block> blocks;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Line::Section) continue;
        if (!blocks.empty()) blocks.back().end = i;
        blocks.push_back({AnsiUpperCase(lines_[i].section), i, lines_.size()});
    }
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const Block& a, const Block& b) { return a.upperName < b.upperName; });
    sections_.clear();
    for (const Block& block : blocks) {
        if (sections_.empty() || sections_.back().upperName != block.upperName) {
            sections_.push_back({block.upperName, block.header, block.header, {}, {}});
            for (size_t i = block.header + 1; i < block.end; ++i)
                if (lines_[i].kind == Line::Key) sections_.back().insertAfter = i;
        }
        for (size_t i = block.header + 1; i < block.end; ++i)
            if (lines_[i].kind == Line::Key)
                sections_.back().keysByName.emplace_back(AnsiUpperCase(lines_[i].key), i);
    }
    for (SectionIndex& section : sections_) {
        auto& keys = section.keysByName;
        // Lines were added in file order: the stable sort keeps the first of a name first.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        keys.erase(std::unique(keys.begin(), keys.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   keys.end());
        for (const auto& key : keys)
            section.keyLines.push_back(key.second);
        std::sort(section.keyLines.begin(), section.keyLines.end());
    }
}

const TIniFile::SectionIndex* TIniFile::findSection(std::string_view section) const {
    const std::string upper = AnsiUpperCase(section);
    const auto it = std::lower_bound(
        sections_.begin(), sections_.end(), upper,
        [](const SectionIndex& s, const std::string& name) { return s.upperName < name; });
    return it != sections_.end() && it->upperName == upper ? &*it : nullptr;
}

long TIniFile::findKey(std::string_view section, std::string_view key) const {
    const SectionIndex* index = findSection(section);
    if (!index) return -1;
    const std::string upper = AnsiUpperCase(key);
    const auto& keys = index->keysByName;
    const auto it = std::lower_bound(
        keys.begin(), keys.end(), upper,
        [](const auto& entry, const std::string& name) { return entry.first < name; });
    return it != keys.end() && it->first == upper ? static_cast<long>(it->second) : -1;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    const long i = findKey(section, key);
    if (i >= 0) return lines_[static_cast<size_t>(i)].value;
    return defaults_ ? defaults_->ReadString(section, key, defaultValue)
                     : std::string(defaultValue);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    const std::string text = ReadString(section, key, "");
    if (text.empty()) return defaultValue;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || end == text.c_str() || value < INT_MIN || value > INT_MAX)
        return defaultValue;
    return static_cast<int>(value);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Line line;
    line.kind = Line::Key;
    line.value = std::string(value);
    const long existing = findKey(section, key);
    if (existing >= 0) {
        Line& old = lines_[static_cast<size_t>(existing)];
        line.key = old.key; // keep the file's spelling
        line.raw = line.key + "=" + line.value;
        old = std::move(line);
    } else {
        line.key = std::string(key);
        line.raw = line.key + "=" + line.value;
        if (const SectionIndex* index = findSection(section)) {
            lines_.insert(lines_.begin() + static_cast<long>(index->insertAfter + 1),
                          std::move(line));
        } else {
            if (!lines_.empty() && !trim(lines_.back().raw).empty())
                lines_.push_back(parseLine(""));
            lines_.push_back(parseLine("[" + std::string(section) + "]"));
            lines_.push_back(std::move(line));
        }
        buildIndex();
    }
    save();
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    const long i = findKey(section, key);
    if (i < 0) return;
    lines_.erase(lines_.begin() + i);
    buildIndex();
    save();
}

void TIniFile::EraseSection(std::string_view section) {
    if (!findSection(section)) return;
    std::vector<Line> kept;
    bool erasing = false;
    for (Line& line : lines_) {
        if (line.kind == Line::Section) erasing = AnsiSameText(line.section, section);
        if (!erasing) kept.push_back(std::move(line));
    }
    lines_ = std::move(kept);
    buildIndex();
    save();
}

std::vector<std::pair<std::string, std::string>>
TIniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> result;
    if (const SectionIndex* index = findSection(section))
        for (const size_t i : index->keyLines)
            result.emplace_back(lines_[i].key, lines_[i].value);
    if (defaults_)
        for (auto& [key, value] : defaults_->ReadSectionValues(section))
            if (findKey(section, key) < 0) result.emplace_back(std::move(key), std::move(value));
    return result;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    for (auto& kv : ReadSectionValues(section))
        keys.push_back(std::move(kv.first));
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<size_t> headers;
    for (const SectionIndex& index : sections_)
        headers.push_back(index.firstHeader);
    std::sort(headers.begin(), headers.end());
    std::vector<std::string> names;
    for (const size_t h : headers)
        names.push_back(lines_[h].section);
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
    for (const Line& line : lines_)
        out += line.raw + eol_;
    WriteFileAtomic(path_, out.data(), out.size());
}

} // namespace kvelo
