/*
 * Reads a JSON manifest into a BaseSpec, checking each field's type and range and naming the
 * offending place in every PackError. ReadManifest reads the header fields first, since storage
 * decides which document and companion fields are allowed. Next come the documents, sorted by id
 * with duplicates refused. Then comes the tree, whose document nodes are resolved against that
 * sorted list and which must place every document. Finally it reads the record count and the type
 * and organ code lists. Texts are converted from UTF-8 to code page 1251 and refused when a
 * character does not fit, and body files are looked up in the body folders.
 */
#include "Manifest.h"

#include "BasePacker.h"
#include "bases/BaseFormat.h"
#include "bases/NodeKinds.h"
#include "platform/Cp1251.h"
#include "platform/Streams.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <set>

namespace kvelo::pack {
namespace {

using nlohmann::json;

// ---- JSON access with messages that name the place --------------------------

void checkKnownKeys(const json& object, std::initializer_list<const char*> known,
                    const std::string& where) {
    // Any key outside the list is an error, so a misspelt field name fails instead of being
    // ignored.
    for (const auto& item : object.items()) {
        const bool isKnown =
            std::any_of(known.begin(), known.end(), [&](const char* k) { return item.key() == k; });
        if (!isKnown) throw PackError(where + ": unknown field \"" + item.key() + "\"");
    }
}

const json* find(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string fieldPlace(const std::string& where, const char* key) {
    return where + ": \"" + key + "\"";
}

std::optional<std::string> optString(const json& object, const char* key,
                                     const std::string& where) {
    const json* value = find(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw PackError(fieldPlace(where, key) + " must be a string");
    return value->get<std::string>();
}

std::optional<int64_t> optInteger(const json& object, const char* key, int64_t min, int64_t max,
                                  const std::string& where) {
    const json* value = find(object, key);
    if (!value) return std::nullopt;
    if (!value->is_number_integer())
        throw PackError(fieldPlace(where, key) + " must be an integer");
    // An unsigned value above INT64_MAX is clamped to INT64_MAX so it fails the range check
    // instead of wrapping negative. For example, 2^64 − 1 becomes INT64_MAX and exceeds every max
    // used here.
    const bool isUnsigned = value->is_number_unsigned();
    const auto u = isUnsigned ? value->get<uint64_t>() : 0;
    const auto n = isUnsigned ? static_cast<int64_t>(std::min<uint64_t>(
                                    u, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())))
                              : value->get<int64_t>();
    if (n < min || n > max)
        throw PackError(fieldPlace(where, key) + " must be between " + std::to_string(min) +
                        " and " + std::to_string(max));
    return n;
}

bool optBool(const json& object, const char* key, const std::string& where) {
    const json* value = find(object, key);
    // An absent flag reads as false, and any present value must be a JSON boolean.
    if (!value) return false;
    if (!value->is_boolean()) throw PackError(fieldPlace(where, key) + " must be true or false");
    return value->get<bool>();
}

const json& requireArray(const json& object, const char* key, const std::string& where) {
    const json* value = find(object, key);
    if (!value || !value->is_array()) throw PackError(fieldPlace(where, key) + " must be an array");
    return *value;
}

// ---- texts, dates, files ----------------------------------------------------

// UTF-8 to code page 1251, refusing characters the code page lacks. Every
// representable character becomes exactly one byte and '?' stays '?', so the
// text converted cleanly exactly when no '?' was added.
std::string toCp1251(const std::string& utf8, const std::string& what) {
    std::string bytes = cp1251::fromUtf8(utf8, '?');
    const auto questionMarks = [](const std::string& s) {
        return std::count(s.begin(), s.end(), '?');
    };
    if (questionMarks(bytes) != questionMarks(utf8))
        throw PackError(what + " \"" + utf8 + "\" is not representable in code page 1251");
    return bytes;
}

// Texts of records are counted strings: at most 65,535 bytes.
std::string countedText(const std::string& utf8, const std::string& what) {
    std::string bytes = toCp1251(utf8, what);
    // The check runs on the converted bytes, since the counted string stores code-page bytes and a
    // UTF-8 text is never shorter than its one-byte-per-character conversion.
    if (bytes.size() > 0xFFFF)
        throw PackError(what + " is " + std::to_string(bytes.size()) +
                        " bytes long; a record holds at most 65535");
    return bytes;
}

std::optional<TDateTime> optDate(const json& object, const char* key, const std::string& where) {
    auto text = optString(object, key, where);
    if (!text) return std::nullopt;
    // StrToDate yields nothing for text it cannot parse, which becomes an error naming the field.
    auto date = StrToDate(*text);
    if (!date) throw PackError(fieldPlace(where, key) + " is no date \"DD.MM.YYYY\": " + *text);
    return date;
}

// A relative path is looked up in each body folder in turn; the first folder
// that holds the file wins.
std::string resolveBodyPath(const BodyFolders& folders, const std::string& path) {
    // Empty paths, absolute paths and calls without body folders keep the path unchanged.
    if (path.empty() || path.front() == '/' || folders.empty()) return path;
    for (const std::string& folder : folders) {
        const std::string candidate = folder + "/" + path;
        if (std::filesystem::exists(candidate)) return candidate;
    }
    // When no folder holds the file, the first folder's path is returned, so the read fails and
    // the error names that path. With folders "a" and "b" and "x.rtf" only in "b", the loop
    // returns "b/x.rtf".
    return folders.front() + "/" + path;
}

std::vector<uint8_t> readBodyFile(const BodyFolders& folders, const std::string& path,
                                  const std::string& where) {
    const std::string full = resolveBodyPath(folders, path);
    try {
        return ReadWholeFile(full);
    } catch (const std::exception& e) {
        // Any read failure is rewrapped so the message names the document and the resolved path.
        throw PackError(where + ": cannot read the body file \"" + full + "\": " + e.what());
    }
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::vector<uint8_t> decodeBase64(const std::string& text, const std::string& where) {
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int bitCount = 0;
    for (char c : text) {
        // Padding, line breaks and spaces are skipped wherever they appear.
        if (c == '=' || c == '\n' || c == '\r' || c == ' ') continue;
        const int v = base64Value(c);
        if (v < 0) throw PackError(where + ": \"bytes_base64\" holds a character outside base64");
        // Six bits per character accumulate, and whenever eight or more are pending the top eight
        // become a byte. "TWE=" gives values 19, 22 and 4. After "TW" the 12 bits yield 77, and
        // after "E" the next 8 bits yield 97. The 2 leftover bits are dropped.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out.push_back(static_cast<uint8_t>(bits >> bitCount));
        }
    }
    return out;
}

std::vector<uint8_t> readBody(const json& doc, const BodyFolders& bodyDirs,
                              const std::string& where) {
    const auto file = optString(doc, "body", where);
    const auto text = optString(doc, "text", where);
    const auto textFile = optString(doc, "textFile", where);
    const auto base64 = optString(doc, "bytes_base64", where);
    // Exactly one body source is allowed, and none or several are refused alike.
    if (int(bool(file)) + int(bool(text)) + int(bool(textFile)) + int(bool(base64)) != 1)
        throw PackError(where + ": needs exactly one of \"body\", \"text\", \"textFile\", " +
                        "\"bytes_base64\"");
    // A body file and base64 bytes are taken as they are. Text and text files are read as UTF-8
    // and converted to code page 1251.
    if (file) return readBodyFile(bodyDirs, *file, where);
    if (base64) return decodeBase64(*base64, where);
    // When textFile is used, text is absent, so this starts empty before the file's bytes replace
    // it.
    std::string utf8 = text.value_or("");
    if (textFile) {
        const auto bytes = readBodyFile(bodyDirs, *textFile, where);
        utf8.assign(bytes.begin(), bytes.end());
    }
    const std::string bytes = toCp1251(utf8, where + ": text");
    return {bytes.begin(), bytes.end()};
}

// ---- documents --------------------------------------------------------------

void readCompanionFields(const json& doc, const BodyFolders& bodyDirs, const std::string& where,
                         DocumentSpec& out) {
    // Comment and source type default to empty and become counted strings, while the attach file
    // is read as raw bytes.
    out.comment = countedText(optString(doc, "comment", where).value_or(""), where + ": comment");
    if (auto attach = optString(doc, "attach", where))
        out.attach = readBodyFile(bodyDirs, *attach, where);
    out.sourceType =
        countedText(optString(doc, "sourceType", where).value_or(""), where + ": source type");
    // The writer stores a source type only after an attach offset, so one without an attach is
    // refused.
    if (!out.sourceType.empty() && !out.attach)
        throw PackError(where + ": \"sourceType\" is stored only with an \"attach\"");
    out.richView = optBool(doc, "richView", where);
}

void refuseCompanionFields(const json& doc, const std::string& where) {
    // These fields are refused whenever present, even when empty. richView is refused only when
    // true, so an explicit false passes.
    for (const char* key : {"comment", "attach", "sourceType"})
        if (find(doc, key))
            throw PackError(fieldPlace(where, key) + " is stored only in companion-file bases");
    if (optBool(doc, "richView", where))
        throw PackError(fieldPlace(where, "richView") + " is stored only in companion-file bases");
}

void readIndexFields(const json& doc, const std::string& where, DocumentSpec& out) {
    // Number fields are converted but not length-checked here. ByteWriter::CountedString refuses
    // one over 65,535 bytes when the index is written.
    out.number = toCp1251(optString(doc, "number", where).value_or(""), where + ": number");
    out.regNumber =
        toCp1251(optString(doc, "regNumber", where).value_or(""), where + ": regNumber");
    // Type and organ stay unset when absent, so such documents get no entry in the code tables.
    if (auto type = optInteger(doc, "type", 0, 0xFFFF, where)) out.type = int(*type);
    if (auto organ = optInteger(doc, "organ", 0, 0xFFFF, where)) out.organ = int(*organ);
}

DocumentSpec readDocument(const json& doc, Storage storage, const BodyFolders& bodyDirs) {
    if (!doc.is_object()) throw PackError("documents: every entry must be an object");
    // The id is read before anything else so every later message can name the document.
    const auto id = optInteger(doc, "id", std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max(), "document");
    if (!id) throw PackError("document without \"id\"");
    const std::string where = "document " + std::to_string(*id);
    checkKnownKeys(doc,
                   {"id", "title", "date", "body", "text", "textFile", "bytes_base64", "comment",
                    "attach", "sourceType", "richView", "excluded", "number", "regNumber", "type",
                    "organ"},
                   where);
    DocumentSpec out;
    out.id = static_cast<int32_t>(*id);
    const auto title = optString(doc, "title", where);
    if (!title) throw PackError(where + ": \"title\" is missing");
    out.title = countedText(*title, where + ": title");
    // A missing date becomes 0, which the date index skips.
    out.date = optDate(doc, "date", where).value_or(0);
    out.body = readBody(doc, bodyDirs, where);
    // Storage decides whether companion fields are read or refused.
    if (storage == Storage::Companion)
        readCompanionFields(doc, bodyDirs, where, out);
    else
        refuseCompanionFields(doc, where);
    out.excluded = optBool(doc, "excluded", where);
    readIndexFields(doc, where, out);
    return out;
}

std::vector<DocumentSpec> readDocuments(const json& manifest, Storage storage,
                                        const BodyFolders& bodyDirs) {
    std::vector<DocumentSpec> docs;
    for (const json& doc : requireArray(manifest, "documents", "manifest"))
        docs.push_back(readDocument(doc, storage, bodyDirs));
    // Sorting by id puts duplicates next to each other and lets findDocument binary-search.
    std::sort(docs.begin(), docs.end(),
              [](const DocumentSpec& a, const DocumentSpec& b) { return a.id < b.id; });
    for (size_t i = 1; i < docs.size(); ++i)
        if (docs[i].id == docs[i - 1].id)
            throw PackError("document " + std::to_string(docs[i].id) + " is listed twice");
    // Document counts are stored as u16 in the document and companion tables.
    if (docs.size() > 0xFFFF)
        throw PackError("a base holds at most 65535 documents, the manifest lists " +
                        std::to_string(docs.size()));
    return docs;
}

const DocumentSpec* findDocument(const std::vector<DocumentSpec>& docs, int32_t id) {
    // The search relies on docs being sorted by id, as readDocuments returns them.
    auto it = std::lower_bound(docs.begin(), docs.end(), id,
                               [](const DocumentSpec& d, int32_t v) { return d.id < v; });
    return (it != docs.end() && it->id == id) ? &*it : nullptr;
}

// ---- the tree ---------------------------------------------------------------

int defaultSelectedImage(int image) {
    // Images 1, 12 and 22 default to the next number as their selected image, and any other image
    // selects itself.
    switch (image) {
    case 1:
        return 2;
    case 12:
        return 13;
    case 22:
        return 23;
    default:
        return image;
    }
}

struct TreeReader {
    const std::vector<DocumentSpec>& docs;
    // Collects the ids of documents met in the tree, so readTree can check afterwards that every
    // document is among them.
    std::set<int32_t> placed;

    std::vector<NodeSpec> readLevel(const json& nodes, const std::string& where, int depth);
    NodeSpec readNode(const json& node, const std::string& where, int depth);
    NodeSpec readFolder(const json& node, const std::string& where, int depth);
    NodeSpec readDocNode(const json& node, const std::string& where);
};

// Deep enough for any real catalogue, shallow enough to keep the recursion bounded.
constexpr int MaxTreeDepth = 64;

std::vector<NodeSpec> TreeReader::readLevel(const json& nodes, const std::string& where,
                                            int depth) {
    if (!nodes.is_array()) throw PackError(where + ": the children must be an array");
    // MaxChildren bounds the u8 child count of a folder block.
    if (nodes.size() > FolderBlockLayout::MaxChildren)
        throw PackError(where + " has " + std::to_string(nodes.size()) +
                        " children; a folder holds at most 255");
    // Depth is 0 for the top level and grows by one per folder, so levels 0 to 64 are accepted and
    // a level at depth 65 throws.
    if (depth > MaxTreeDepth) throw PackError(where + ": the tree is nested deeper than 64 levels");
    std::vector<NodeSpec> out;
    for (const json& node : nodes)
        out.push_back(readNode(node, where, depth));
    return out;
}

NodeSpec TreeReader::readNode(const json& node, const std::string& where, int depth) {
    if (!node.is_object()) throw PackError(where + ": every tree node must be an object");
    // Which key a node has decides whether it is a folder or a document node, and having both or
    // neither is refused.
    const bool isFolder = node.contains("folder"), isDoc = node.contains("doc");
    if (isFolder == isDoc)
        throw PackError(where + ": a tree node needs exactly one of \"folder\" and \"doc\"");
    return isFolder ? readFolder(node, where, depth) : readDocNode(node, where);
}

NodeSpec TreeReader::readFolder(const json& node, const std::string& where, int depth) {
    // A folder without a "folder" string gets an empty name, and a non-string value is refused by
    // optString.
    const std::string name = optString(node, "folder", where).value_or("");
    const std::string here = "folder \"" + name + "\"";
    checkKnownKeys(node, {"folder", "image", "selected", "key", "children"}, here);
    NodeSpec out;
    out.isFolder = true;
    out.name = toCp1251(name, here + ": name");
    // Folders default to image 1. An image that IsDocumentImage accepts is refused, which keeps
    // folder and document images apart.
    out.image = static_cast<uint8_t>(optInteger(node, "image", 0, 255, here).value_or(1));
    if (IsDocumentImage(out.image))
        throw PackError(here + ": image " + std::to_string(out.image) + " marks a document");
    out.selected = static_cast<uint8_t>(
        optInteger(node, "selected", 0, 255, here).value_or(defaultSelectedImage(out.image)));
    if (auto key = optInteger(node, "key", std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max(), here))
        out.key = static_cast<int32_t>(*key);
    if (const json* children = find(node, "children"))
        out.children = readLevel(*children, here, depth + 1);
    return out;
}

NodeSpec TreeReader::readDocNode(const json& node, const std::string& where) {
    const auto id = optInteger(node, "doc", std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max(), where);
    // readNode has already seen "doc", so optInteger either returns a value here or throws.
    const std::string here = where + ": tree node of document " + std::to_string(*id);
    checkKnownKeys(node, {"doc", "image", "selected", "name"}, here);
    const DocumentSpec* doc = findDocument(docs, static_cast<int32_t>(*id));
    if (!doc) throw PackError(here + ": no such document in \"documents\"");
    // A document may sit in several nodes. The set records it once, and the writer points its
    // record at the first such node in depth-first order.
    placed.insert(doc->id);
    NodeSpec out;
    out.docId = doc->id;
    // An excluded document defaults to the excluded image and any other to the document image, and
    // selected defaults to the chosen image.
    const int defaultImage = doc->excluded ? image::Excluded : image::Document;
    out.image =
        static_cast<uint8_t>(optInteger(node, "image", 0, 255, here).value_or(defaultImage));
    if (!IsDocumentImage(out.image))
        throw PackError(here + ": image " + std::to_string(out.image) + " marks a folder");
    out.selected =
        static_cast<uint8_t>(optInteger(node, "selected", 0, 255, here).value_or(out.image));
    const auto name = optString(node, "name", here);
    // Without its own name the node shows the title, which is already converted to code page 1251.
    out.name = name ? toCp1251(*name, here + ": name") : doc->title;
    return out;
}

std::vector<NodeSpec> readTree(const json& manifest, const std::vector<DocumentSpec>& docs) {
    TreeReader reader{docs, {}};
    auto tree = reader.readLevel(requireArray(manifest, "tree", "manifest"), "tree", 0);
    // Every document must appear in the tree, since each record stores the position of its first
    // tree node.
    for (const DocumentSpec& doc : docs)
        if (!reader.placed.count(doc.id))
            throw PackError("document " + std::to_string(doc.id) + " is not in the tree");
    return tree;
}

// ---- the base as a whole ----------------------------------------------------

std::vector<CodeName> readCodeNames(const json& manifest, const char* key) {
    std::vector<CodeName> out;
    const json* list = find(manifest, key);
    // An absent list yields no names. Duplicate codes are caught later, when the code table is
    // written.
    if (!list) return out;
    if (!list->is_array()) throw PackError(fieldPlace("manifest", key) + " must be an array");
    for (const json& entry : *list) {
        const std::string where = std::string(key) + " entry";
        if (!entry.is_object()) throw PackError(where + " must be an object");
        checkKnownKeys(entry, {"code", "name"}, where);
        CodeName item;
        // A missing code reads as 0 and a missing name as empty text.
        item.code = int(optInteger(entry, "code", 0, 0xFFFF, where).value_or(0));
        item.name = toCp1251(optString(entry, "name", where).value_or(""), where + " name");
        out.push_back(item);
    }
    return out;
}

bool hasExtension(const std::string& path, const std::string& ext) {
    // A plain suffix test: "base.buk" matches "buk".
    return path.size() >= ext.size() &&
           path.compare(path.size() - ext.size(), ext.size(), ext) == 0;
}

Storage readStorage(const json& manifest) {
    const std::string storage =
        optString(manifest, "storage", "manifest").value_or("self-contained");
    if (storage == "self-contained") return Storage::SelfContained;
    if (storage == "companion") return Storage::Companion;
    throw PackError("manifest: \"storage\" must be \"self-contained\" or \"companion\", not \"" +
                    storage + "\"");
}

// Companion bases default to ModeB 45 ("-"); a ".buk" file takes 42 so that it
// opens as a supplementary base.
uint8_t defaultModeB(Storage storage, const std::string& outPath) {
    if (storage == Storage::SelfContained) return 0;
    return hasExtension(outPath, "buk") ? 42 : 45;
}

void readHeaderFields(const json& m, const std::string& outPath, BaseSpec& out) {
    const std::string name = optString(m, "name", "manifest").value_or("");
    out.name = toCp1251(name, "base name");
    // The header stores the name behind a single length byte, hence the 255-byte limit.
    if (out.name.size() > 255)
        throw PackError("base name is " + std::to_string(out.name.size()) +
                        " bytes long; the header holds at most 255");
    out.language = static_cast<uint8_t>(optInteger(m, "language", 0, 255, "manifest").value_or(0));
    out.storage = readStorage(m);
    out.modeA = static_cast<uint8_t>(optInteger(m, "modeA", 0, 255, "manifest").value_or(0));
    out.modeB = static_cast<uint8_t>(
        optInteger(m, "modeB", 0, 255, "manifest").value_or(defaultModeB(out.storage, outPath)));
    // The range runs from INT32_MIN to UINT32_MAX so keys can be given signed or unsigned. Values
    // above INT32_MAX keep their bits in the cast, so 4294967295 becomes −1.
    out.scrambleKey =
        static_cast<int32_t>(optInteger(m, "scrambleKey", std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<uint32_t>::max(), "manifest")
                                 .value_or(0));
}

void readCompanionHeaderFields(const json& m, BaseSpec& out) {
    // The range admits signed or unsigned 16-bit keys, and the later cast to uint16 maps −1 to
    // 65535.
    const auto key = optInteger(m, "companionKey", -32768, 65535, "manifest");
    const auto date = optDate(m, "baseDate", "manifest");
    if (out.storage == Storage::SelfContained) {
        // A self-contained base accepts a key of 0 but refuses any other, and it refuses a base
        // date outright.
        if (key && *key != 0)
            throw PackError("manifest: \"companionKey\" needs \"storage\": \"companion\"");
        if (date) throw PackError("manifest: \"baseDate\" is stored only in companion-file bases");
        return;
    }
    out.companionKey = static_cast<uint16_t>(key.value_or(0));
    // A companion base without baseDate gets today's date.
    out.baseDate = date.value_or(Today());
}

} // namespace

BaseSpec ReadManifest(const json& manifest, const BodyFolders& bodyDirs,
                      const std::string& outPath) {
    if (!manifest.is_object()) throw PackError("the manifest must be a JSON object");
    checkKnownKeys(manifest,
                   {"name", "language", "storage", "modeA", "modeB", "scrambleKey", "companionKey",
                    "baseDate", "recordCount", "tree", "documents", "types", "organs"},
                   "manifest");
    BaseSpec out;
    // Header fields come first because the storage mode they set decides how documents and
    // companion fields are read.
    readHeaderFields(manifest, outPath, out);
    readCompanionHeaderFields(manifest, out);
    out.documents = readDocuments(manifest, out.storage, bodyDirs);
    // The tree needs the documents already read and sorted, both to resolve its document nodes and
    // to check that each one is placed.
    out.tree = readTree(manifest, out.documents);
    // recordCount defaults to the number of documents.
    out.recordCount = static_cast<int32_t>(
        optInteger(manifest, "recordCount", std::numeric_limits<int32_t>::min(),
                   std::numeric_limits<int32_t>::max(), "manifest")
            .value_or(static_cast<int64_t>(out.documents.size())));
    out.types = readCodeNames(manifest, "types");
    out.organs = readCodeNames(manifest, "organs");
    return out;
}

} // namespace kvelo::pack
