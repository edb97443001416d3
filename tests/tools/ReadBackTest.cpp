// Bases built by the packer, opened with the bases reader: every field the
// manifest sets comes back, through scrambling, companion files and lazily
// read folders.
#include "PackFixture.h"

#include "bases/Base.h"
#include "bases/BodyKind.h"
#include "bases/NodeKinds.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/Streams.h"
#include "platform/TreeNodes.h"

#include <gtest/gtest.h>

#include <filesystem>

using kvelo::testing::TempDir;
using nlohmann::json;

namespace {

// Turns a UTF-8 literal into the code-page 1251 bytes the base stores, so the expectations compare
// byte for byte with what the reader returns.
std::string cp(const char* utf8) {
    return kvelo::cp1251::fromUtf8(utf8);
}

std::string bodyText(std::unique_ptr<kvelo::TStream> body) {
    if (!body) return "<none>";
    return body->ReadBytes(size_t(body->Size()));
}

// The tree puts document 7 two folders deep under "Верх"/"Низ", with "Низ" carrying key 900, and
// document 5 beside "Низ". Document 5 fills every optional field, 6 has no date but the rich-view
// and excluded flags, and 7 has a binary body given as base64.
const char* const manifestText = R"({
  "name": "Проверка", "language": 1, "storage": "companion", "baseDate": "27.01.2004",
  "tree": [
    {"folder": "Верх", "children": [
       {"folder": "Низ", "key": 900, "children": [{"doc": 7}]},
       {"doc": 5}]},
    {"doc": 6}
  ],
  "documents": [
    {"id": 5, "title": "Пятый", "date": "03.04.2005", "text": "{\\rtf1 пять}",
     "comment": "NB заметка", "attach": "five.xls", "sourceType": "xls"},
    {"id": 6, "title": "Шестой", "text": "{\\rtf1 six}", "richView": true, "excluded": true},
    {"id": 7, "title": "Седьмой", "bytes_base64": "iVBORw0KGgo="}
  ]
})";

// Packs into a fresh folder and opens the result under a tree root, the way
// the catalogue does, with an optional companion key.
class ReadBack : public ::testing::TestWithParam<bool /* scrambled */> {
protected:
    // Each test, and each parameter run, gets its own folder, so the packed base and five.xls
    // never carry over between runs.
    TempDir dir;
    kvelo::TTreeNodes tree{"TreeBase"};
    // The base hangs its folders and documents under this node. It is a fixture member, so it
    // outlives the base, which each test holds as a local.
    kvelo::TTreeNode* root = tree.AddChild(nullptr, "root");

    // five.xls is written before packing because the manifest's "attach" names it and the packer
    // is given dir.Path() as its source folder.
    std::unique_ptr<kvelo::TBase> packAndOpen() {
        const std::string xls = "XLS!";
        kvelo::WriteFileAtomic(dir.File("five.xls"), xls.data(), xls.size());
        json m = json::parse(manifestText);
        if (GetParam()) {
            m["scrambleKey"] = 0x7A31;
            m["companionKey"] = 999;
        }
        kvelo::pack::PackBase(m, dir.Path(), dir.File("check.kvl"));
        kvelo::BaseOpenOptions options;
        // The callback answers 999 only for check.dcm and nothing for any other name. In the
        // scrambled run that matches the companionKey packed into the manifest.
        options.companionKey = [](const std::string& name) -> std::optional<uint16_t> {
            if (name == "check.dcm") return 999;
            return std::nullopt;
        };
        auto base = std::make_unique<kvelo::TBase>(dir.File("check.kvl"), root, options);
        // EXPECT, not ASSERT, because gtest's ASSERT cannot be used in a function that returns a
        // value. A failed open is reported and the test goes on.
        EXPECT_TRUE(base->Opened());
        return base;
    }
};

TEST_P(ReadBack, RecordsAndBodies) {
    auto base = packAndOpen();
    EXPECT_EQ(base->Header().name, cp("Проверка"));
    EXPECT_EQ(base->GetDocCount(), 3);
    EXPECT_EQ(base->GetLanguage(), 1);
    // The manifest's "27.01.2004" is day.month.year, so it must equal EncodeDate(2004, 1, 27).
    // EncodeDate gives an optional, dereferenced here.
    EXPECT_EQ(base->GetBaseDate(), *kvelo::EncodeDate(2004, 1, 27));

    ASSERT_TRUE(base->SelectDoc(5));
    EXPECT_EQ(base->GetTitle(), cp("Пятый"));
    EXPECT_EQ(base->GetDate(), *kvelo::EncodeDate(2005, 4, 3));
    EXPECT_EQ(base->GetComment(), cp("NB заметка"));
    // The manifest sets no change date for document 5, so the reader must report zero.
    EXPECT_EQ(base->GetChangeDate(), 0);
    EXPECT_EQ(base->GetSourceType(), "xls");
    EXPECT_FALSE(base->IsRichViewBody());
    EXPECT_FALSE(base->IsExcluded());
    EXPECT_EQ(bodyText(base->GetDocStream()), cp("{\\rtf1 пять}"));
    auto attach = base->GetAttachStream();
    ASSERT_NE(attach, nullptr);
    char bytes[8] = {};
    // Asks for 8 bytes when five.xls holds 4, so the count checks that the attachment stream ends
    // exactly at the file's length.
    EXPECT_EQ(attach->Read(bytes, sizeof bytes), 4u);
    EXPECT_EQ(std::string(bytes, 4), "XLS!");

    ASSERT_TRUE(base->SelectDoc(6));
    EXPECT_TRUE(base->IsRichViewBody());
    EXPECT_TRUE(base->IsExcluded());
    // Document 6 has no sourceType in the manifest, which reads back as an empty string.
    EXPECT_EQ(base->GetSourceType(), "");

    ASSERT_TRUE(base->SelectDoc(7));
    // Document 7's body comes from its bytes_base64 field; the format sniffer is expected to name
    // it ".png".
    EXPECT_EQ(shFormatFromStream(base->GetDocStream().get()), ".png");
    // Id 8 is absent from the document table, so selecting it fails.
    EXPECT_FALSE(base->SelectDoc(8));
}

TEST_P(ReadBack, FoldersExpandAndDocumentsAreLocated) {
    auto base = packAndOpen();
    // Neither folder on the way has been expanded, so LocateNode itself must read "Верх" and then
    // "Низ" to reach document 7.
    kvelo::TTreeNode* node = base->LocateNode(7); // two folders deep, never expanded
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Text(), cp("Седьмой"));
    EXPECT_EQ(base->GetNodeDocId(node), 7);
    kvelo::TTreeNode* low = node->Parent();
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->Text(), cp("Низ"));
    EXPECT_EQ(base->GetNodeDocId(low), 900) << "an expanded folder carries its key";
    EXPECT_EQ(low->Parent()->Text(), cp("Верх"));

    // The top level keeps manifest order, folder "Верх" then document 6, so Item(1) is document 6.
    kvelo::TTreeNode* top = base->RootNode();
    ASSERT_EQ(top->Count(), 2);
    EXPECT_EQ(top->Item(1)->ImageIndex(), 18);
    EXPECT_TRUE(kvelo::IsDocument(top->Item(1)));
    // Document 5 sits in "Верх" beside "Низ", so its parent is the same node as the parent of low.
    EXPECT_EQ(base->LocateNode(5)->Parent(), low->Parent());
}

// Each TEST_P runs twice, once on a plain base and once on a scrambled one with a companion key.
INSTANTIATE_TEST_SUITE_P(Plain, ReadBack, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Scrambled, ReadBack, ::testing::Values(true));

TEST(ReadBackDamaged, TruncatedBaseIsRefusedCleanly) {
    TempDir dir;
    json m = json::parse(manifestText);
    // The base is made self-contained and stripped of the fields that go to companion files, so
    // everything the reader needs sits in the one file about to be cut.
    m["storage"] = "self-contained";
    m["baseDate"].clear();
    m.erase("baseDate");
    for (auto& d : m["documents"])
        for (const char* key : {"comment", "attach", "sourceType", "richView"})
            d.erase(key);
    kvelo::pack::PackBase(m, dir.Path(), dir.File("cut.phb"));
    auto bytes = kvelo::ReadWholeFile(dir.File("cut.phb"));
    // Only the first 600 bytes are kept, which per the comment ends inside the tree, before the
    // document table.
    bytes.resize(600); // header and a little of the tree: the document table is gone
    kvelo::WriteFileAtomic(dir.File("cut.phb"), bytes.data(), bytes.size());
    kvelo::TTreeNodes tree;
    // Opening the cut file must end in an exception, not a partly built base.
    EXPECT_ANY_THROW(kvelo::TBase(dir.File("cut.phb"), tree.AddChild(nullptr, "r")));
}

} // namespace
