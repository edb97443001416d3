/*
 * Turns an ExportManifest into ordered JSON text and back. Writing walks each tree recursively
 * through nodeJson, converting captions and numbers from code page 1251 to UTF-8 and leaving out
 * fields that do not apply to a node's kind. Reading parses the text and checks its format and
 * version. One ManifestReader then walks the document list and the bookmark list depth-first,
 * using an EntryReader per entry to type-check each field and to name a faulty entry by its path.
 */
#include "bases/ExportManifest.h"

#include "bases/NodeKinds.h"
#include "platform/Cp1251.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

namespace kvelo {
namespace {

// Keys keep the order in which they are set, so the file reads in a fixed order.
using json = nlohmann::ordered_json;

// Written into every manifest, and ReadManifest requires both this exact name and this exact
// version.
constexpr const char* FormatName = "kvelo-user-documents";
constexpr int FormatVersion = 1;
// 1 Jan 0001 and 31 Dec 9999 as days since 30 Dec 1899.
constexpr TDateTime FirstDate = -693593, LastDate = 2958465;

// Gives the word used both for the "kind" field and in error messages.
const char* kindName(ExportNodeKind kind) {
    switch (kind) {
    case ExportNodeKind::Folder:
        return "folder";
    case ExportNodeKind::Document:
        return "document";
    case ExportNodeKind::Shortcut:
        return "shortcut";
    case ExportNodeKind::Bookmark:
        return "bookmark";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

// Called only after hasDate, so the year has at most four digits and fits the zero-padded field.
std::string isoDate(TDateTime date) {
    const CalendarDate d = DecodeDate(date);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

// Zero means "no date". NaN, infinities and days outside 0001..9999 also count as no date, so the
// date is left out of the file instead of failing the write.
bool hasDate(TDateTime date) {
    return date != 0 && std::isfinite(date) && date >= FirstDate && date <= LastDate;
}

// Keys go in a fixed order: kind, text, image, selected, then the optional ones. A folder always
// gets a "children" array, even an empty one. Other kinds get one only when they have children, so
// a shortcut without children has no "children" key.
json nodeJson(const ExportNode& node) {
    json j = {{"kind", kindName(node.kind)},
              {"text", cp1251::toUtf8(node.text)},
              {"image", node.image},
              {"selected", node.selected}};
    // Shortcuts and bookmarks carry their target's id, and documents their own; folders carry
    // none.
    if (node.kind != ExportNodeKind::Folder) j["id"] = node.id;
    if (node.kind == ExportNodeKind::Document) {
        j["number"] = cp1251::toUtf8(node.number);
        if (hasDate(node.date)) j["date"] = isoDate(node.date);
        // A document without a body gets no "file" key, and the reader reads a missing key as
        // empty.
        if (!node.file.empty()) j["file"] = node.file;
    }
    if (!node.folder.empty()) j["folder"] = node.folder;
    if (!node.children.empty() || node.kind == ExportNodeKind::Folder) {
        json children = json::array();
        for (const ExportNode& child : node.children)
            children.push_back(nodeJson(child));
        j["children"] = std::move(children);
    }
    return j;
}

json listJson(const std::vector<ExportNode>& nodes) {
    json list = json::array();
    for (const ExportNode& node : nodes)
        list.push_back(nodeJson(node));
    return list;
}

// ---- reading ----------------------------------------------------------------

// Checks one entry; `where` names it in messages ("documents/2/children/0").
class EntryReader {
public:
    // A non-object fails at once, so every later lookup runs on an object. Only a reference is
    // kept, so the reader must not outlive the JSON it checks.
    EntryReader(const json& entry, std::string where) : entry_(entry), where_(std::move(where)) {
        if (!entry_.is_object()) fail("is not an object");
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw ManifestError("manifest entry " + where_ + ": " + what);
    }

    // A missing key and an explicit null are treated alike, so both give the caller's default.
    const json* field(const char* key) const {
        const auto it = entry_.find(key);
        return it == entry_.end() || it->is_null() ? nullptr : &*it;
    }

    // Absent or null gives an empty string, and any non-string value fails the entry.
    std::string text(const char* key) const {
        const json* value = field(key);
        if (!value) return {};
        if (!value->is_string()) fail(std::string("\"") + key + "\" is not a text");
        return value->get<std::string>();
    }

    // Only JSON integers pass, so 4.0 fails. Unsigned values above INT64_MAX fail instead of
    // wrapping. A present value must lie in [low, high], so "image": 300 fails with "from 0 to
    // 255". An absent value returns `fallback` without a range check.
    int64_t integer(const char* key, int64_t low, int64_t high, int64_t fallback) const {
        const json* value = field(key);
        if (!value) return fallback;
        bool whole = value->is_number_integer();
        int64_t n = 0;
        if (whole && value->is_number_unsigned()) {
            const uint64_t u = value->get<uint64_t>();
            whole = u <= uint64_t(INT64_MAX);
            n = whole ? int64_t(u) : 0;
        } else if (whole) {
            n = value->get<int64_t>();
        }
        if (!whole || n < low || n > high)
            fail(std::string("\"") + key + "\" is not a whole number from " + std::to_string(low) +
                 " to " + std::to_string(high));
        return n;
    }

    const std::string& where() const { return where_; }

private:
    const json& entry_;
    std::string where_;
};

// The documents list accepts folder, document and shortcut, and the bookmark list accepts folder
// and bookmark. A missing kind reads as "" and fails as unknown kind "".
ExportNodeKind kindOf(const EntryReader& entry, bool bookmarks) {
    const std::string kind = entry.text("kind");
    if (kind == "folder") return ExportNodeKind::Folder;
    if (!bookmarks && kind == "document") return ExportNodeKind::Document;
    if (!bookmarks && kind == "shortcut") return ExportNodeKind::Shortcut;
    if (bookmarks && kind == "bookmark") return ExportNodeKind::Bookmark;
    // fail is [[noreturn]], so no return is needed after it.
    entry.fail("unknown kind \"" + kind + "\"");
}

// Absent, null or empty means 0, the same "no date" that hasDate leaves out on writing.
TDateTime dateOf(const EntryReader& entry) {
    const std::string text = entry.text("date");
    if (text.empty()) return 0;
    int year = 0, month = 0, day = 0;
    char rest = 0;
    std::optional<TDateTime> date;
    // The text must be exactly ten characters. The trailing %c makes any extra character a fourth
    // conversion, which is then refused.
    if (text.size() == 10 &&
        std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &rest) == 3)
        date = EncodeDate(year, month, day);
    if (!date) entry.fail("\"date\" is not a date (YYYY-MM-DD): " + text);
    return *date;
}

// The image decides what a node is (NodeKinds.h): a folder has no document
// image, a document one that owns a body, and nothing is hidden (a tree file
// leaves hidden nodes out).
bool imageFits(ExportNodeKind kind, int image) {
    // Hidden images are refused for every kind.
    const bool hidden = image == image::HiddenFolder || image == image::HiddenFolderOpen ||
                        image == image::HiddenDocument || image == image::HiddenShortcut;
    const bool shortcut = image == image::Shortcut || image == image::Shortcut2;
    if (hidden) return false;
    // A folder takes any non-document image, and a document takes a document image that is not a
    // shortcut. Shortcuts and bookmarks take any document image.
    if (kind == ExportNodeKind::Folder) return !IsDocumentImage(image);
    if (kind == ExportNodeKind::Document) return IsDocumentImage(image) && !shortcut;
    return IsDocumentImage(image);
}

// One instance reads a whole manifest, because idsWithBody_ must see every document of both lists.
class ManifestReader {
public:
    std::vector<ExportNode> readList(const json& list, const std::string& where, bool bookmarks,
                                     int depth) {
        if (!list.is_array()) throw ManifestError("manifest entry " + where + ": is not a list");
        // Top-level lists are depth 0 and each "children" list adds one, which bounds the
        // recursion between readList and readNode.
        if (depth > MaxManifestDepth)
            throw ManifestError("manifest entry " + where + ": nested too deep");
        std::vector<ExportNode> nodes;
        for (size_t i = 0; i < list.size(); ++i)
            nodes.push_back(readNode(list[i], where + "/" + std::to_string(i), bookmarks, depth));
        return nodes;
    }

private:
    ExportNode readNode(const json& j, const std::string& where, bool bookmarks, int depth) {
        const EntryReader entry(j, where);
        ExportNode node;
        node.kind = kindOf(entry, bookmarks);
        const bool folder = node.kind == ExportNodeKind::Folder;
        node.text = cp1251::fromUtf8(entry.text("text"));
        // Absent images default to 1/2 for a folder and 4/4 for the other kinds. Defaults go
        // through the imageFits check like given values.
        node.image = int(entry.integer("image", 0, 255, folder ? 1 : 4));
        node.selected = int(entry.integer("selected", 0, 255, folder ? 2 : 4));
        if (!imageFits(node.kind, node.image))
            entry.fail("the image " + std::to_string(node.image) + " does not fit a " +
                       kindName(node.kind));
        // A target may be any 32-bit value. An absent id gives 0, which readDocument refuses for
        // documents.
        if (!folder) node.id = int32_t(entry.integer("id", INT32_MIN, INT32_MAX, 0));
        if (node.kind == ExportNodeKind::Document) readDocument(entry, node);
        node.folder = entry.text("folder"); // shown to people; an import never opens it
        // Children are read for any kind, not only folders.
        if (const json* children = entry.field("children"))
            node.children = readList(*children, where + "/children", bookmarks, depth + 1);
        return node;
    }

    // Copies of a document share its id, so only entries with a file are recorded. If id 7 has a
    // file in two entries, the second one fails.
    void readDocument(const EntryReader& entry, ExportNode& node) {
        if (node.id <= 0) entry.fail("a document needs an \"id\" above 0");
        node.number = cp1251::fromUtf8(entry.text("number"));
        node.date = dateOf(entry);
        node.file = entry.text("file");
        // Without a body the id is not recorded, so any number of copies may omit "file".
        if (node.file.empty()) return;
        if (!IsSafeRelativePath(node.file))
            entry.fail("\"file\" is not a path inside the export: " + node.file);
        if (!idsWithBody_.insert(node.id).second)
            entry.fail("a second body for the id " + std::to_string(node.id));
    }

    std::set<int32_t> idsWithBody_;
};

// Parse errors become ManifestError, so ReadManifest throws a single error type.
json parse(std::string_view text) {
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        throw ManifestError(std::string("the manifest is not valid JSON: ") + e.what());
    }
}

} // namespace

// Dump indents by two, keeps non-ASCII characters as they are, and replaces invalid UTF-8 in
// strings such as file and folder instead of throwing. A newline ends the text.
std::string WriteManifest(const ExportManifest& manifest) {
    const json j = {{"format", FormatName},
                    {"version", FormatVersion},
                    {"root", cp1251::toUtf8(manifest.rootText)},
                    {"documents", listJson(manifest.documents)},
                    {"bookmarks", listJson(manifest.bookmarks)}};
    return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

ExportManifest ReadManifest(std::string_view text) {
    // The size is checked before parsing, so an oversized text is never parsed.
    if (text.size() > MaxManifestBytes) throw ManifestError("the manifest is too large");
    const json j = parse(text);
    // is_object is tested first because value() on a non-object throws.
    if (!j.is_object() || j.value("format", json()) != FormatName)
        throw ManifestError("this is not a manifest of exported documents");
    const json version = j.value("version", json());
    // A version written as 1.0 is refused because it is not an integer.
    if (!version.is_number_integer() || version.get<int64_t>() != FormatVersion)
        throw ManifestError("the manifest has a version this program does not read");
    ExportManifest manifest;
    const json root = j.value("root", json(""));
    if (!root.is_string()) throw ManifestError("manifest entry root: is not a text");
    manifest.rootText = cp1251::fromUtf8(root.get<std::string>());
    ManifestReader reader;
    // A missing list reads as empty, while a present non-array fails in readList.
    manifest.documents =
        reader.readList(j.value("documents", json::array()), "documents", false, 0);
    manifest.bookmarks = reader.readList(j.value("bookmarks", json::array()), "bookmarks", true, 0);
    return manifest;
}

// Splits the path at each '/' and checks every name. For example, "docs/a.txt" passes, while
// "a//b" and "a/" fail on an empty name. Bytes from 0x80 up are allowed, so UTF-8 names pass.
bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.size() > 4096 || path.front() == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        // When no '/' is left, npos is clamped to the end. start then becomes size+1, which ends
        // the loop.
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, slash - start);
        if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
        for (const char c : name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\') return false;
        start = slash + 1;
    }
    return true;
}

} // namespace kvelo
