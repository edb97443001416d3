// The manifest of exported documents: written and read back, and refused
// whole when an entry is damaged or points outside the export.
#include "bases/ExportManifest.h"

#include "platform/Cp1251.h"

#include <gtest/gtest.h>

namespace kvelo {
namespace {

// The helper fills every field with a non-default value: a cp1251 title, image 4, a number with
// non-ASCII characters, and the leap-day date 2024-02-29 taken from the value EncodeDate returns.
ExportNode document(int32_t id, const std::string& title, const std::string& file) {
    ExportNode node;
    node.kind = ExportNodeKind::Document;
    node.text = cp1251::fromUtf8(title);
    node.image = node.selected = 4;
    node.id = id;
    node.number = cp1251::fromUtf8("№ 5-Б");
    node.date = *EncodeDate(2024, 2, 29);
    node.file = file;
    return node;
}

// The comparison recurses through the children field by field; a size mismatch stops only the
// current level, because ASSERT returns from this void helper.
void expectSameTrees(const std::vector<ExportNode>& a, const std::vector<ExportNode>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].kind, b[i].kind);
        EXPECT_EQ(a[i].text, b[i].text);
        EXPECT_EQ(a[i].image, b[i].image);
        EXPECT_EQ(a[i].selected, b[i].selected);
        EXPECT_EQ(a[i].id, b[i].id);
        EXPECT_EQ(a[i].number, b[i].number);
        EXPECT_EQ(a[i].date, b[i].date);
        EXPECT_EQ(a[i].file, b[i].file);
        EXPECT_EQ(a[i].folder, b[i].folder);
        expectSameTrees(a[i].children, b[i].children);
    }
}

// The tree covers a folder whose folder name differs from its text, a document with a file, a
// document with neither file nor date, a node left at its default kind, a shortcut, and a bookmark
// under its own folder.
TEST(ExportManifest, ReadsBackWhatItWrote) {
    ExportManifest manifest;
    manifest.rootText = cp1251::fromUtf8("Мои документы");
    ExportNode folder;
    folder.text = cp1251::fromUtf8("Папка \"1\"");
    folder.folder = "Папка _1_";
    folder.children.push_back(document(10000001, "Письмо", "Папка _1_/Письмо.rtf"));
    folder.children.push_back(document(10000002, "Без текста", ""));
    // A zero date and an empty file must survive the round trip.
    folder.children.back().date = 0;
    manifest.documents.push_back(folder);
    ExportNode newspaper;
    newspaper.image = newspaper.selected = 15;
    manifest.documents.push_back(newspaper);
    ExportNode shortcut;
    shortcut.kind = ExportNodeKind::Shortcut;
    shortcut.image = shortcut.selected = 16;
    shortcut.id = 512;
    manifest.documents.push_back(shortcut);
    ExportNode marks;
    marks.text = "Marks";
    ExportNode mark;
    mark.kind = ExportNodeKind::Bookmark;
    mark.image = mark.selected = 4;
    mark.id = 10000001;
    marks.children.push_back(mark);
    manifest.bookmarks.push_back(marks);

    // The manifest is serialized and parsed back, and every field is compared.
    const ExportManifest back = ReadManifest(WriteManifest(manifest));
    EXPECT_EQ(back.rootText, manifest.rootText);
    expectSameTrees(back.documents, manifest.documents);
    expectSameTrees(back.bookmarks, manifest.bookmarks);
}

// The name becomes the test's suffix; the message only needs to appear somewhere in the error
// text.
struct HostileCase {
    const char* name;
    std::string json;
    std::string message; // a part of the refusal
};

class HostileManifests : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileManifests, AreRefusedWithTheReason) {
    try {
        ReadManifest(GetParam().json);
        // Reaching FAIL means the manifest was accepted; any exception other than ManifestError
        // escapes the catch and fails the test.
        FAIL() << "accepted";
    } catch (const ManifestError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

// A manifest with one entry in its document list.
std::string withDocument(const std::string& entry) {
    // With one entry wrapped this way, error paths begin with documents/0.
    return R"({"format": "kvelo-user-documents", "version": 1, "documents": [)" + entry + "]}";
}

// Worked example: nested(2) yields a folder in a folder in a folder, so depth d builds d + 1
// levels.
std::string nested(int depth) {
    std::string entry = R"({"kind": "folder"})";
    for (int i = 0; i < depth; ++i)
        entry = R"({"kind": "folder", "children": [)" + entry + "]}";
    return withDocument(entry);
}

// The cases check the format and version, the list and entry types, the kinds allowed, relative
// paths, id ranges and types, duplicate bodies, image ranges and their fit to each kind, dates,
// text types and depth; 4294967296 is 2^32.
INSTANTIATE_TEST_SUITE_P(
    Entries, HostileManifests,
    ::testing::Values(
        HostileCase{"NotJson", "{\"format\": ", "not valid JSON"},
        HostileCase{"OtherFormat", R"({"format": "x", "version": 1})", "not a manifest"},
        HostileCase{"NewerVersion", R"({"format": "kvelo-user-documents", "version": 2})",
                    "version"},
        HostileCase{"ListIsObject",
                    R"({"format": "kvelo-user-documents", "version": 1, "documents": {}})",
                    "documents: is not a list"},
        HostileCase{"EntryIsNumber", withDocument("5"), "documents/0: is not an object"},
        HostileCase{"UnknownKind", withDocument(R"({"kind": "device"})"), "unknown kind"},
        HostileCase{"BookmarkAmongDocuments", withDocument(R"({"kind": "bookmark", "id": 1})"),
                    "unknown kind"},
        HostileCase{"ParentPath",
                    withDocument(R"({"kind": "document", "id": 1, "file": "a/../../x"})"),
                    "not a path inside"},
        HostileCase{"AbsolutePath",
                    withDocument(R"({"kind": "document", "id": 1, "file": "/etc/passwd"})"),
                    "not a path inside"},
        HostileCase{"EmptyName", withDocument(R"({"kind": "document", "id": 1, "file": "a//b"})"),
                    "not a path inside"},
        HostileCase{"Backslash", withDocument(R"({"kind": "document", "id": 1, "file": "..\\x"})"),
                    "not a path inside"},
        HostileCase{"HugeId", withDocument(R"({"kind": "document", "id": 1e30})"), "\"id\""},
        HostileCase{"IdAboveInt32", withDocument(R"({"kind": "document", "id": 4294967296})"),
                    "\"id\""},
        HostileCase{"IdBeyondInt64",
                    withDocument(R"({"kind": "document", "id": 18446744073709551615})"), "\"id\""},
        HostileCase{"IdAsText", withDocument(R"({"kind": "document", "id": "12"})"), "\"id\""},
        HostileCase{"NoId", withDocument(R"({"kind": "document"})"), "above 0"},
        HostileCase{"NegativeId", withDocument(R"({"kind": "document", "id": -4})"), "above 0"},
        HostileCase{"TwoBodiesForOneId",
                    withDocument(R"({"kind": "document", "id": 7, "file": "a"},)"
                                 R"({"kind": "document", "id": 7, "file": "b"})"),
                    "second body for the id 7"},
        HostileCase{"ImageOutOfRange", withDocument(R"({"kind": "folder", "image": 256})"),
                    "\"image\""},
        HostileCase{"DocumentWithAFolderImage",
                    withDocument(R"({"kind": "document", "id": 1, "image": 2})"),
                    "image 2 does not fit a document"},
        HostileCase{"DocumentWithAShortcutImage",
                    withDocument(R"({"kind": "document", "id": 1, "image": 16})"),
                    "image 16 does not fit a document"},
        HostileCase{"FolderWithADocumentImage", withDocument(R"({"kind": "folder", "image": 4})"),
                    "image 4 does not fit a folder"},
        HostileCase{"HiddenFolder", withDocument(R"({"kind": "folder", "image": 12})"),
                    "image 12 does not fit a folder"},
        HostileCase{"BadDate",
                    withDocument(R"({"kind": "document", "id": 1, "date": "2023-02-30"})"),
                    "not a date"},
        HostileCase{"TextIsNumber", withDocument(R"({"kind": "folder", "text": 5})"),
                    "\"text\" is not a text"},
        HostileCase{"ChildrenNotAList", withDocument(R"({"kind": "folder", "children": 1})"),
                    "documents/0/children: is not a list"},
        HostileCase{"TooDeep", nested(MaxManifestDepth + 1), "nested too deep"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExportManifest, AcceptsTheDeepestAllowedTree) {
    // Exactly MaxManifestDepth is accepted, while one more is refused in TooDeep.
    EXPECT_NO_THROW(ReadManifest(nested(MaxManifestDepth)));
}

TEST(ExportManifest, PathsStayInsideTheExport) {
    // "..a" and "a.." are ordinary names, because only whole components equal to "." or ".." are
    // refused.
    for (const char* good : {"a.rtf", "Папка/Документ (2).rtf", "a/b/c", "..a", "a.."})
        EXPECT_TRUE(IsSafeRelativePath(good)) << good;
    for (const char* bad : {"", "/a", "a/", ".", "..", "a/./b", "a/../b", "a\\b", "a\nb"})
        EXPECT_FALSE(IsSafeRelativePath(bad)) << bad;
    EXPECT_FALSE(IsSafeRelativePath(std::string(256, 'a')));
    // The length argument keeps the embedded NUL, which a plain literal would end at.
    EXPECT_FALSE(IsSafeRelativePath(std::string("a\0b", 3)));
}

} // namespace
} // namespace kvelo
