// The tree-serialization record: round trips of both payloads, what a write
// leaves out or cuts, and damaged input that is refused before anything is
// allocated from it.
#include "BaseFixture.h"

#include "bases/BaseErrors.h"
#include "bases/NodeKinds.h"
#include "bases/TreeSerial.h"

namespace kvelo::testing {
namespace {

// Builds a child of `parent` (a top-level node when null) carrying a TUserDocInfo record. A
// negative `selected` means the same image as `image`.
TTreeNode* AddNode(TTreeNodes& tree, TTreeNode* parent, const std::string& text, int image,
                   int32_t docId = 0, const std::string& number = {}, int selected = -1) {
    TTreeNode* node = tree.AddChild(parent, text);
    node->SetImageIndex(image);
    node->SetSelectedIndex(selected < 0 ? image : selected);
    auto record = std::make_unique<TUserDocInfo>();
    record->DocId = docId;
    // A nonzero identifier gets a derived date: for example, docId 5 gives 40000.5 + 5 % 7 =
    // 40005.5, the value the hidden-node test expects. Folders with docId 0 get date 0.
    record->Date = docId ? 40000.5 + docId % 7 : 0;
    record->Number = number;
    node->SetObject(std::move(record));
    return node;
}

// One line per node: depth, text, images and the record's fields.
std::string Describe(const TTreeNode* top) {
    std::string out;
    const int topLevel = top->Level();
    // GetNext walks in preorder, so the loop covers `top` and its whole subtree and stops at the
    // first node that is no deeper than `top`. The indent is the depth below `top`.
    for (const TTreeNode* n = top; n && (n == top || n->Level() > topLevel); n = n->GetNext()) {
        out += std::string(size_t(n->Level() - topLevel), ' ') + n->Text() + " " +
               std::to_string(n->ImageIndex()) + "/" + std::to_string(n->SelectedIndex());
        // Nodes without a record print only text and images. The bracketed number is added only
        // for TUserDocInfo records, so two descriptions also differ when the record class differs.
        if (const TDocInfo* r = NodeRecord(n)) {
            out += " " + std::to_string(r->DocId) + " " + std::to_string(r->Date);
            if (auto* u = dynamic_cast<const TUserDocInfo*>(r)) out += " [" + u->Number + "]";
        }
        out += "\n";
    }
    return out;
}

std::vector<uint8_t> Write(const TTreeNode& node) {
    TMemoryStream stream;
    WriteTreeNode(stream, node);
    return stream.Bytes();
}

// The stream must be consumed exactly. A record that reads too few or too many bytes fails here
// even when the node tree looks right.
TTreeNode* Read(const std::vector<uint8_t>& bytes, TTreeNodes& tree,
                RecordClass recordClass = TUserDocInfo::New) {
    TByteViewStream stream(bytes.data(), bytes.size());
    TTreeNode* node = ReadTreeNode(recordClass, stream, tree, nullptr);
    EXPECT_EQ(stream.Position(), stream.Size());
    return node;
}

class TreeSerialTest : public ::testing::Test {
protected:
    TTreeNodes tree;
    TTreeNode* root = AddNode(tree, nullptr, "root", image::EmptyUserRoot);
};

// Describe compares depth, text, both image indexes, identifier, date and number of every node,
// including a 20-character number. The equal node counts show that the read added nothing beyond
// the described subtree.
TEST_F(TreeSerialTest, RoundTripKeepsShapeTextsImagesAndUserPayload) {
    TTreeNode* folder = AddNode(tree, root, "Folder", image::Folder, 0, {}, image::FolderOpen);
    AddNode(tree, folder, "Doc one", image::Document, 10000000, "N-1");
    AddNode(tree, folder, "Doc two", image::Document, 10000001, std::string(20, '7'));
    AddNode(tree, root, "Grey", image::GreyFolder, 0, {}, image::GreyFolderOpen);
    AddNode(tree, root, "Paper", image::Newspaper);

    TTreeNodes copy;
    const TTreeNode* read = Read(Write(*root), copy);
    EXPECT_EQ(Describe(read), Describe(root));
    EXPECT_EQ(copy.Count(), tree.Count());
}

// The root record is laid out as two equal i32 child counts, an image byte, a selected-image byte,
// a reserved u16, an i32 text length, the text and a 33-byte user payload. With "root" that places
// the child record at 16 + 4 + 33 = 53. In the child's payload, DocId comes first and the number's
// length byte sits 12 bytes in. The payload stays 33 bytes long even for the two-character number
// "12".
TEST_F(TreeSerialTest, RecordLayoutIsByteExact) {
    AddNode(tree, root, "\xc0\xc1", image::Document, 0x01020304, "12");
    const std::vector<uint8_t> bytes = Write(*root);
    // Root: count 1 twice, images 9/9, two reserved zeros, text length 4.
    ASSERT_GE(bytes.size(), 16u + 4 + 33);
    EXPECT_EQ(GetI32(bytes, 0), 1);
    EXPECT_EQ(GetI32(bytes, 4), 1);
    EXPECT_EQ(bytes[8], 9);
    EXPECT_EQ(bytes[9], 9);
    EXPECT_EQ(GetU16(bytes, 10), 0);
    EXPECT_EQ(GetI32(bytes, 12), 4);
    const size_t child = 16 + 4 + 33;
    EXPECT_EQ(GetI32(bytes, child), 0);
    EXPECT_EQ(GetI32(bytes, child + 12), 2);
    EXPECT_EQ(bytes[child + 16], 0xC0);
    EXPECT_EQ(GetI32(bytes, child + 18), 0x01020304);
    EXPECT_EQ(bytes[child + 18 + 12], 2); // the number's length byte
    EXPECT_EQ(bytes.size(), child + 18 + 33);
}

// A plain TDocInfo payload is only the 12 bytes of DocId and date, so the one-node tree with text
// "b" takes 16 + 1 + 12 bytes. The record class comes from the reader's factory and not from the
// bytes, so reading with TDocInfo::New gives no TUserDocInfo.
TEST_F(TreeSerialTest, DocInfoPayloadIsTwelveBytes) {
    TTreeNodes books;
    TTreeNode* top = books.AddChild(nullptr, "b");
    top->SetImageIndex(image::Document);
    auto record = TDocInfo::New();
    record->DocId = 77;
    record->Date = 1.25;
    top->SetObject(std::move(record));
    const std::vector<uint8_t> bytes = Write(*top);
    EXPECT_EQ(bytes.size(), 16u + 1 + 12);
    TTreeNodes copy;
    const TTreeNode* read = Read(bytes, copy, TDocInfo::New);
    EXPECT_EQ(NodeRecord(read)->DocId, 77);
    EXPECT_EQ(NodeRecord(read)->Date, 1.25);
    EXPECT_EQ(dynamic_cast<const TUserDocInfo*>(NodeRecord(read)), nullptr);
}

// For each hidden image kind, the hidden node and its child are left out of the written tree, and
// `top` is written with two children. The kept siblings keep their order. The expected lines
// follow from AddNode: Folder is image 1, Document is image 4, and docId 5 gives date 40005.5.
TEST_F(TreeSerialTest, HiddenNodesAndTheirSubtreesAreNotWritten) {
    for (int hidden : {image::HiddenFolder, image::HiddenDocument, image::HiddenShortcut}) {
        TTreeNodes t;
        TTreeNode* top = AddNode(t, nullptr, "top", image::Folder);
        AddNode(t, top, "kept", image::Document, 5);
        TTreeNode* gone = AddNode(t, top, "gone", hidden, 6);
        AddNode(t, gone, "below gone", image::Document, 7);
        AddNode(t, top, "kept too", image::Folder);
        TTreeNodes copy;
        const TTreeNode* read = Read(Write(*top), copy);
        EXPECT_EQ(Describe(read), "top 1/1 0 0.000000 []\n"
                                  " kept 4/4 5 40005.500000 []\n"
                                  " kept too 1/1 0 0.000000 []\n")
            << hidden;
    }
}

// Image indexes are written as one byte each, so 256 + 4 reads back as 4 while 255 survives. A
// 300-character text reads back cut to its first 255 characters.
TEST_F(TreeSerialTest, ImageIndexesKeepTheirLowByteAndLongTextsAreCut) {
    AddNode(tree, root, std::string(300, 'x'), 256 + 4, 1, {}, 255);
    TTreeNodes copy;
    const TTreeNode* child = Read(Write(*root), copy)->GetFirstChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Text(), std::string(255, 'x'));
    EXPECT_EQ(child->ImageIndex(), 4);
    EXPECT_EQ(child->SelectedIndex(), 255);
}

// Header of one record with a given count pair and text length.
std::vector<uint8_t> Header(int32_t count, int32_t again, int32_t textLength) {
    std::vector<uint8_t> b(16, 0);
    PutI32(b, 0, count);
    PutI32(b, 4, again);
    b[8] = 1;
    b[9] = 2;
    PutI32(b, 12, textLength);
    return b;
}

// Each case uses the 12-byte TDocInfo payload. Cases marked errTree must raise EBaseError with key
// "errTree", and the rest must raise EReadError. The "two children, room for one" case expects
// errTree rather than a read past the end, so the child count is refused against what the stream
// holds before the missing child is read.
TEST_F(TreeSerialTest, DamagedRecordsAreRefused) {
    std::vector<uint8_t> payload(12, 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool errTree; // else a read past the end
    };
    auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"counts differ", join(Header(1, 2, 0), payload), true},
        {"negative count", join(Header(-1, -1, 0), payload), true},
        {"negative length", join(Header(0, 0, -5), payload), true},
        {"text length of 2 GB", join(Header(0, 0, 0x7FFFFFFF), payload), true},
        {"child count the stream cannot hold", join(Header(0x7FFFFFFF, 0x7FFFFFFF, 0), payload),
         true},
        {"two children, room for one",
         join(join(Header(2, 2, 0), payload), join(Header(0, 0, 0), payload)), true},
        {"short header", std::vector<uint8_t>(10, 0), false},
        {"short payload", join(Header(0, 0, 0), std::vector<uint8_t>(5, 0)), false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        TTreeNodes t;
        TByteViewStream stream(c.bytes.data(), c.bytes.size());
        if (c.errTree) {
            try {
                // The text callback builds the exception's message from its key, which lets the
                // test check both the key and the text that what() returns.
                ReadTreeNode(TDocInfo::New, stream, t, nullptr,
                             [](std::string_view key) { return "text of " + std::string(key); });
                ADD_FAILURE() << c.what;
            } catch (const EBaseError& e) {
                EXPECT_EQ(e.Key(), "errTree") << c.what;
                EXPECT_STREQ(e.what(), "text of errTree") << c.what;
            }
        } else {
            EXPECT_THROW(ReadTreeNode(TDocInfo::New, stream, t, nullptr), EReadError) << c.what;
        }
    }
}

// First, a chain of TreeDepthLimit nodes (the root plus TreeDepthLimit - 1 folders) must still
// round trip. Then 100,000 nested one-child records, with only the last one childless, must be
// refused with EBaseError. No more than TreeDepthLimit nodes may be created before the refusal.
TEST_F(TreeSerialTest, NestingUpToTheLimitRoundTripsAndDeeperIsRefused) {
    TTreeNode* node = root;
    for (size_t level = 1; level < TreeDepthLimit; ++level)
        node = AddNode(tree, node, "d", image::Folder);
    TTreeNodes copy;
    Read(Write(*root), copy);
    EXPECT_EQ(copy.Count(), tree.Count());

    // A chain far deeper than any tree may be: refused, not followed.
    std::vector<uint8_t> chain;
    const std::vector<uint8_t> payload(12, 0);
    for (int level = 0; level < 100000; ++level) {
        const std::vector<uint8_t> h =
            Header(level + 1 < 100000 ? 1 : 0, level + 1 < 100000 ? 1 : 0, 0);
        chain.insert(chain.end(), h.begin(), h.end());
        chain.insert(chain.end(), payload.begin(), payload.end());
    }
    TTreeNodes deep;
    TByteViewStream stream(chain.data(), chain.size());
    EXPECT_THROW(ReadTreeNode(TDocInfo::New, stream, deep, nullptr), EBaseError);
    EXPECT_LE(size_t(deep.Count()), TreeDepthLimit);
}

// Nodes read before the damaged record stay in the tree. The damage is reached only after root, a
// and a1 have been added.
TEST_F(TreeSerialTest, NodesReadBeforeTheDamageStay) {
    TTreeNode* a = AddNode(tree, root, "a", image::Folder);
    AddNode(tree, a, "a1", image::Document, 3);
    AddNode(tree, root, "b", image::Document, 4);
    std::vector<uint8_t> bytes = Write(*root);
    // Damage the record of "b" (the last one): its second count.
    const size_t last = bytes.size() - (16 + 1 + 33);
    PutI32(bytes, last + 4, 9);
    TTreeNodes copy;
    TByteViewStream stream(bytes.data(), bytes.size());
    EXPECT_THROW(ReadTreeNode(TUserDocInfo::New, stream, copy, nullptr), EBaseError);
    EXPECT_EQ(copy.Count(), 3); // root, a, a1
}

} // namespace
} // namespace kvelo::testing
