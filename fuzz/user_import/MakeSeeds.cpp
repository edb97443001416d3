// Writes seed inputs for fuzz_user_import into a folder: manifests with
// every kind of entry and field, each with a body whose links name the
// manifest's documents, and a larger tree.
//   fuzz_user_import_seeds OUT_DIR
#include "FuzzInput.h"
#include "platform/Streams.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The one body shared by every seed: a plain HYPERLINK field, one whose instruction sits in a
// nested group with a \\l bookmark and a datafield, one whose target is not a bare number, and a
// picture whose four \bin bytes spell a field control word, so a link scanner has to skip binary
// data.
const char* const body =
    R"({\rtf1 {\field{\*\fldinst HYPERLINK "10000001" }{\fldrslt a}} )"
    R"({\field{\*\fldinst {\rtlch HYPERLINK "10000000" \\l "bm_A_b"}{{\*\datafield 00}}}{\fldrslt b}})"
    R"( {\field{\*\fldinst HYPERLINK "77#x"}{\fldrslt c}}{\pict\bin4 \fld}})";

std::string Manifest(const std::string& documents, const std::string& bookmarks) {
    return R"({"format": "kvelo-user-documents", "version": 1, "root": "Мои документы",)"
           R"( "documents": [)" +
           documents + R"(], "bookmarks": [)" + bookmarks + "]}";
}

// The only entry that names a file, a.rtf, which is where the fuzz target writes the body; its id
// 10000000 is a link target in that body.
const std::string document =
    R"({"kind": "document", "text": "Письмо", "image": 4, "selected": 4, "id": 10000000,)"
    R"( "number": "5-Б", "date": "2024-02-29", "file": "a.rtf"})";

// A folder of `count` documents, copies of the first that share its body.
std::string ManyDocuments(int count) {
    std::string list = document;
    // For 300 the folder holds this entry and 299 copies with the same id and no file of their
    // own.
    for (int i = 1; i < count; ++i)
        list += R"(, {"kind": "document", "text": "Копия", "id": 10000000})";
    return R"({"kind": "folder", "text": "Папка", "folder": "Папка", "children": [)" + list + "]}";
}

const std::vector<std::pair<std::string, std::string>> seeds = {
    {"one-document", Manifest(document, "")},
    {"folders", Manifest(R"({"kind": "folder", "text": "A", "image": 15, "selected": 15,)"
                         R"( "children": [)" +
                             document +
                             R"(, {"kind": "shortcut", "id": 12,)"
                             R"( "image": 16, "selected": 16}]}, {"kind": "folder"})",
                         R"({"kind": "folder", "text": "B", "children": [{"kind": "bookmark",)"
                         R"( "id": 10000000}, {"kind": "bookmark", "id": 5}]})")},
    {"no-body", Manifest(R"({"kind": "document", "id": 3})", "")},
    {"many", Manifest(ManyDocuments(300), "")},
};

} // namespace

int main(int argc, char** argv) {
    const std::string dir = kvelo::fuzz::SeedFolder(argc, argv);
    if (dir.empty()) return 1;
    for (const auto& [name, manifest] : seeds) {
        // JoinInput gets the parts in the order the fuzz target's SplitInput hands them out: the
        // manifest first, then the body.
        const kvelo::fuzz::Bytes input = kvelo::fuzz::JoinInput(
            {kvelo::fuzz::Bytes(manifest.begin(), manifest.end()),
             kvelo::fuzz::Bytes(body, body + std::char_traits<char>::length(body))});
        kvelo::WriteFileAtomic(dir + "/" + name, input.data(), input.size());
    }
    return 0;
}
