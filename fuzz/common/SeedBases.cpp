/*
 * Builds seed bases for the base-file fuzz target. JSON manifests are packed with pack::PackBase
 * in a temporary folder, and the resulting files are read back. SeedManifests gives named variants
 * of one nested tree (plain, scrambled, companion, companion with a key) and a thousand-document
 * base. CyclicTreeBase and SharedBlocksBase pack a base and then rewrite tree records in its
 * bytes, using the layout described in their comments. PackSeed returns the base and its
 * companion; the companion is empty when packing wrote none.
 */
#include "SeedBases.h"

#include "pack/BasePacker.h"
#include "platform/Streams.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace kvelo::fuzz {
namespace {

using nlohmann::json;

// Every seed document shares the date 01.02.2003.
json Doc(int id, const std::string& title, const std::string& text) {
    return {{"id", id}, {"title", title}, {"date", "01.02.2003"}, {"text", text}};
}

// Document 2 appears twice: inside folder B, and at the top level with image 16 under the name
// "link". Inside B, document 3 comes before 2. There is also an empty folder, and the bodies start
// differently from one another.
json Nested() {
    return {{"name", "Seed"},
            {"tree",
             {{{"folder", "A"},
               {"children",
                {{{"folder", "B"}, {"children", {{{"doc", 3}}, {{"doc", 2}}}}},
                 {{"doc", 1}},
                 {{"folder", "Empty"}, {"children", json::array()}}}}},
              {{"doc", 4}, {"image", 18}},
              {{"doc", 2}, {"image", 16}, {"name", "link"}}}},
            {"documents",
             {Doc(1, "one", "{\\rtf1 one}"), Doc(2, "two", "-8 rvf"), Doc(3, "three", "BM picture"),
              Doc(4, "four", std::string(3000, 'x'))}}};
}

// Takes the manifest by value and returns the changed copy. Documents 0 and 1 (ids 1 and 2) get
// the extra fields, and "attach.bin" is the file that PackSeed writes into its work folder.
json Companion(json m, int modeB, int companionKey) {
    m["storage"] = "companion";
    m["modeB"] = modeB;
    m["baseDate"] = "27.01.2004";
    m["companionKey"] = companionKey;
    m["documents"][0]["comment"] = "NB";
    m["documents"][0]["attach"] = "attach.bin";
    m["documents"][0]["sourceType"] = "xls";
    m["documents"][1]["richView"] = true;
    return m;
}

// A table of `rows` rows whose first column is one vertically merged cell.
std::string MergedTable(int rows) {
    std::string rtf = "{\\rtf1";
    for (int row = 0; row < rows; ++row) {
        // In RTF, \clvmgf starts a vertical merge and \clvmrg continues it, so the first cell of
        // every row joins one merged cell.
        rtf += row == 0 ? "\\trowd\\clvmgf\\cellx1000" : "\\trowd\\clvmrg\\cellx1000";
        rtf += "\\cellx3000\\pard\\intbl merged " + std::to_string(row) + "\\cell b\\cell\\row";
    }
    return rtf + "}";
}

// Title words that sort "ТРЁХ..." among "ТРЕХ...", with numbers and
// registration numbers to search by prefix.
json ManyDocuments() {
    const char* const words[] = {"трехзвенный", "трёхактный", "трехсторонний", "третий",
                                 "тревога",     "ёлка",       "еда",           "закон"};
    json documents = json::array(), folders = json::array();
    int id = 1;
    for (int folder = 0; folder < 20; ++folder) {
        json children = json::array();
        // 20 folders of 50 documents give ids 1–1000. Titles pair words[id % 8] with words[(id /
        // 8) % 8]; for example, id 9 gives "трёхактный трёхактный".
        for (int i = 0; i < 50; ++i, ++id) {
            json doc =
                Doc(id, std::string(words[id % 8]) + " " + words[(id / 8) % 8],
                    id % 10 == 0 ? MergedTable(20) : "{\\rtf1 text " + std::to_string(id) + "}");
            // Number id × 7, for example "21" for id 3.
            doc["number"] = std::to_string(id * 7);
            doc["regNumber"] = "R-" + std::to_string(id);
            doc["type"] = id % 5;
            doc["organ"] = id % 3;
            documents.push_back(doc);
            children.push_back({{"doc", id}});
        }
        folders.push_back({{"folder", "F" + std::to_string(folder)}, {"children", children}});
    }
    return {{"name", "Many"},
            {"tree", folders},
            {"documents", documents},
            {"types", {{{"code", 1}, {"name", "Закон"}}}},
            {"organs", {{{"code", 1}, {"name", "Сенат"}}}}};
}

// `depth` levels of `width` folders; the first folder of each level holds the next.
json FolderLevels(int depth, int width) {
    json level = json::array();
    for (int i = 0; i < width; ++i) {
        json children = json::array();
        // Only the first folder of a level has children. At depth 1 it holds document 1, so
        // FolderLevels(6, 255) makes 1,530 folders.
        if (i == 0) children = depth > 1 ? FolderLevels(depth - 1, width) : json{{{"doc", 1}}};
        level.push_back({{"folder", "F"}, {"children", children}});
    }
    return level;
}

// at() throws std::out_of_range when an offset falls outside the packed bytes, so a wrong offset
// fails loudly.
uint32_t ReadU32(const Bytes& bytes, size_t at) {
    return uint32_t(bytes.at(at)) | uint32_t(bytes.at(at + 1)) << 8 |
           uint32_t(bytes.at(at + 2)) << 16 | uint32_t(bytes.at(at + 3)) << 24;
}

void WriteU32(Bytes& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

std::vector<std::pair<std::string, json>> SeedManifests() {
    json scrambled = Nested();
    scrambled["scrambleKey"] = 0x1234;
    return {{"self-contained", Nested()},
            {"scrambled", scrambled},
            {"companion", Companion(Nested(), 45, 0)},
            {"companion-keyed", Companion(scrambled, 42, SeedCompanionKey)},
            {"many", ManyDocuments()}};
}

Bytes CyclicTreeBase(const std::string& fileName) {
    Bytes base = PackSeed(Nested(), fileName)[0];
    // Header: RootFolderOffset at 268. Folder block: count (1), key (4), then
    // tree records: DocId (4), ParentPos (4), ChildPos (4), ... A folder's
    // DocId is its block's key, which for the top-level block is its offset.
    const uint32_t root = ReadU32(base, 268);
    // Skips the block's count byte and 4-byte key to reach its first tree record.
    const size_t firstRecord = root + 5;
    // The first record becomes a folder whose DocId and ChildPos both name the root block itself,
    // so expanding it leads back to the root.
    WriteU32(base, firstRecord, root);
    WriteU32(base, firstRecord + 8, root);
    return base;
}

Bytes SharedBlocksBase(const std::string& fileName) {
    const json manifest = {
        {"name", "Shared"}, {"tree", FolderLevels(6, 255)}, {"documents", {Doc(1, "one", "x")}}};
    Bytes base = PackSeed(manifest, fileName)[0];
    // Tree records: DocId (4), ParentPos (4), ChildPos (4, 0 for documents),
    // image (1), selected (1), reserved (2), NameLength (4), the name.
    for (uint32_t block = ReadU32(base, 268); block != 0;) {
        uint32_t firstKey = 0, firstChildren = 0;
        size_t record = block + 5;
        for (int i = 0; i < base.at(block); ++i) {
            // Documents have ChildPos 0, so only folders are considered.
            if (const uint32_t children = ReadU32(base, record + 8); children != 0) {
                if (firstChildren == 0) {
                    firstKey = ReadU32(base, record);
                    firstChildren = children;
                } else {
                    // Every later folder of the block is given the first folder's key and
                    // children, so all 255 folders of a level share one child block.
                    WriteU32(base, record, firstKey);
                    WriteU32(base, record + 8, firstChildren);
                }
            }
            // A record is 20 fixed bytes plus its name, whose length is stored at offset 16.
            record += 20 + ReadU32(base, record + 16);
        }
        block = firstChildren;
    }
    return base;
}

std::vector<Bytes> PackSeed(const json& manifest, const std::string& fileName) {
    char pattern[] = "/tmp/kvelo-seed-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("cannot create a work folder");
    const std::string work = pattern;
    // Written for every manifest, so that any document naming "attach.bin" finds it in the work
    // folder.
    const std::string attach = "XLS attachment bytes";
    WriteFileAtomic(work + "/attach.bin", attach.data(), attach.size());
    const std::string basePath = work + "/" + fileName;
    const std::string companionPath = pack::CompanionPath(basePath);
    std::vector<Bytes> files(2);
    try {
        pack::PackBase(manifest, work, basePath);
        files[0] = ReadWholeFile(basePath);
        if (std::filesystem::exists(companionPath)) files[1] = ReadWholeFile(companionPath);
    } catch (...) {
        std::filesystem::remove_all(work);
        throw;
    }
    std::filesystem::remove_all(work);
    return files;
}

} // namespace kvelo::fuzz
