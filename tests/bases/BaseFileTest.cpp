// Opening base files built by the packer: storage modes, scrambling,
// companion files, per-document accessors, bodies, lazy folders and
// locating documents in the tree.
#include "BaseFixture.h"

#include "bases/BodyKind.h"
#include "bases/NodeKinds.h"
#include "platform/Cp1251.h"

#include <zlib.h>

namespace kvelo::testing {
namespace {

std::string BodyText(const std::unique_ptr<TStream>& body) {
    if (!body) return "<none>";
    std::string s(static_cast<size_t>(body->Size()), '\0');
    body->ReadBuffer(s.data(), s.size());
    return s;
}

// Each test gets a fresh temporary folder and tree; every base opened through tree.Open hangs its
// root node under tree.root.
class BaseFileTest : public ::testing::Test {
protected:
    TempFolder dir;
    BaseTree tree;

    // Folder Codes holds folder Civil (documents 3 then 2), document 1 and an empty folder.
    // Document 4 sits at the top level, and a second node for document 2 has its own image and the
    // name "Shortcut".
    json Nested() {
        return {{"name", "Nested"},
                {"tree",
                 {{{"folder", "Codes"},
                   {"children",
                    {{{"folder", "Civil"}, {"children", {{{"doc", 3}}, {{"doc", 2}}}}},
                     {{"doc", 1}},
                     {{"folder", "Empty"}, {"children", json::array()}}}}},
                  {{"doc", 4}},
                  {{"doc", 2}, {"image", 16}, {"name", "Shortcut"}}}},
                {"documents", {Doc(1, "One"), Doc(2, "Two"), Doc(3, "Three"), Doc(4, "Four")}}};
    }
};

TEST_F(BaseFileTest, SelfContainedBaseAnswersForItsDocuments) {
    json m = FlatBase("Main", {Doc(7, "Seven", "{\\rtf1 seven}"), Doc(9, "Nine", "nine")});
    // Language, record count and the excluded flag of the second document are set so each accessor
    // below has a value that is not a default.
    m["language"] = 1;
    m["recordCount"] = 42;
    m["documents"][1]["excluded"] = true;
    auto base = tree.Open(Pack(m, dir.File("main.phb")));
    ASSERT_TRUE(base->Opened());
    TTreeNode* node = base->RootNode();
    ASSERT_NE(node, nullptr);
    // The base's root node hangs directly under the tree's root.
    EXPECT_EQ(node->Parent(), tree.root);
    EXPECT_EQ(node->Text(), "Main");
    EXPECT_EQ(node->ImageIndex(), image::Base);
    // The root node's Data holds the base object's address, which is how a node leads back to its
    // base.
    EXPECT_EQ(node->Data(), reinterpret_cast<std::intptr_t>(base.get()));
    // An unexpanded root holds only a placeholder child whose Data is 0.
    ASSERT_EQ(node->Count(), 1); // the placeholder
    EXPECT_EQ(node->Item(0)->Data(), 0);
    EXPECT_EQ(base->GetDocCount(), 2);
    EXPECT_EQ(base->GetRecordCount(), 42);
    EXPECT_EQ(base->GetLanguage(), 1);
    // A self-contained base has no base date; the companion tests set one.
    EXPECT_EQ(base->GetBaseDate(), 0);

    ASSERT_TRUE(base->SelectDoc(7));
    EXPECT_EQ(base->GetCurrentId(), 7);
    EXPECT_EQ(base->GetTitle(), "Seven");
    // Doc's default date, as the same expectation shows in the other tests.
    EXPECT_EQ(base->GetDate(), *EncodeDate(2003, 2, 1));
    EXPECT_FALSE(base->IsExcluded());
    EXPECT_EQ(BodyText(base->GetDocStream()), "{\\rtf1 seven}");
    // A self-contained record has no comment, source type, RichView flag or attachment.
    EXPECT_EQ(base->GetComment(), "");
    EXPECT_EQ(base->GetSourceType(), "");
    EXPECT_FALSE(base->IsRichViewBody());
    EXPECT_EQ(base->GetAttachStream(), nullptr);

    ASSERT_TRUE(base->SelectDoc(9));
    EXPECT_TRUE(base->IsExcluded());
    EXPECT_EQ(BodyText(base->GetDocStream()), "nine");

    // A failed select leaves document 9 current.
    EXPECT_FALSE(base->SelectDoc(8));
    EXPECT_EQ(base->GetCurrentId(), 9);
    TIdList all;
    base->ListAllDocs(all);
    // ListAllDocs returns identifiers in table order.
    EXPECT_EQ(all.Items(), (std::vector<int32_t>{7, 9}));
}

TEST_F(BaseFileTest, AccessorsReselectTheCurrentDocument) {
    auto base = tree.Open(Pack(FlatBase("B", {Doc(1, "A"), Doc(2, "B")}), dir.File("b.phb")));
    ASSERT_TRUE(base->SelectDoc(2));
    EXPECT_EQ(base->GetTitle(), "B");
    // Reading one accessor moves the stream; the next still reads document 2.
    EXPECT_EQ(base->GetDate(), *EncodeDate(2003, 2, 1));
    EXPECT_EQ(base->GetTitle(), "B");
    EXPECT_EQ(BodyText(base->GetDocStream()), "{\\rtf1 body}");
    EXPECT_EQ(base->GetTitle(), "B");
}

// Negative, zero and the largest identifiers are all valid keys.
TEST_F(BaseFileTest, NegativeIdsAndTableOrder) {
    auto base =
        tree.Open(Pack(FlatBase("N", {Doc(-5, "minus"), Doc(0, "zero"), Doc(2147483647, "max")}),
                       dir.File("n.phb")));
    for (int32_t id : {-5, 0, 2147483647})
        EXPECT_TRUE(base->SelectDoc(id)) << id;
    // INT32_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit an int;
    // it is absent from the table.
    EXPECT_FALSE(base->SelectDoc(-2147483647 - 1));
    ASSERT_TRUE(base->SelectDoc(-5));
    EXPECT_EQ(base->GetTitle(), "minus");
}

TEST_F(BaseFileTest, LongTitleIsWholeButTheNodeTextIsCut) {
    const std::string title(300, 'T');
    json m = FlatBase("L", {Doc(1, title)});
    // Only the tree record's name is 300 characters long; the title keeps its own 300 characters.
    m["tree"][0]["name"] = std::string(300, 'N');
    auto base = tree.Open(Pack(m, dir.File("l.phb")));
    ASSERT_TRUE(base->SelectDoc(1));
    EXPECT_EQ(base->GetTitle(), title);
    base->ExpandNode(base->RootNode());
    ASSERT_EQ(base->RootNode()->Count(), 1);
    // The node text is cut to 255 characters while the title comes back whole.
    EXPECT_EQ(base->RootNode()->Item(0)->Text(), std::string(255, 'N'));
}

// Body sizes exactly at 524288 bytes, one byte past it, and a larger one.
class BodySizes : public BaseFileTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(BodySizes, InflateWhole) {
    std::string body = "{\\rtf1 ";
    // Letters cycling over 23 values after the RTF prefix keep the body from being one repeated
    // byte.
    while (body.size() < GetParam())
        body += static_cast<char>('a' + body.size() % 23);
    // The loop can overshoot by a byte only in principle; resize pins the body to the exact size
    // under test.
    body.resize(GetParam());
    auto base = tree.Open(Pack(FlatBase("S", {Doc(1, "big", body)}), dir.File("s.phb")));
    ASSERT_TRUE(base->SelectDoc(1));
    const auto stream = base->GetDocStream();
    ASSERT_NE(stream, nullptr);
    // The stream comes back rewound to its start.
    EXPECT_EQ(stream->Position(), 0);
    EXPECT_EQ(stream->Size(), static_cast<int64_t>(GetParam()));
    EXPECT_EQ(BodyText(stream), body);
}

INSTANTIATE_TEST_SUITE_P(Bytes, BodySizes, ::testing::Values(524288, 1000000, 524289));

// The same Nested base under a scramble key must give the same title, body and tree.
TEST_F(BaseFileTest, ScrambledBaseReadsLikeAPlainOne) {
    json m = Nested();
    m["scrambleKey"] = 0x7A31C5;
    const std::string path = Pack(m, dir.File("s.phb"));
    auto base = tree.Open(path);
    ASSERT_TRUE(base->Opened());
    ASSERT_TRUE(base->SelectDoc(3));
    EXPECT_EQ(base->GetTitle(), "Three");
    EXPECT_EQ(BodyText(base->GetDocStream()), "{\\rtf1 body}");
    // Locating walks the scrambled tree records to document 3's node.
    TTreeNode* located = base->LocateNode(3);
    ASSERT_NE(located, nullptr);
    EXPECT_EQ(located->Text(), "Three");
}

// The document table is read in place, descrambled byte by byte: every
// entry selects its own record, and identifiers between, before or after the
// entries select nothing, in every storage and scrambling.
TEST_F(BaseFileTest, TableEntriesSelectTheirRecordsAndNothingElse) {
    // One negative identifier, one small one and two whose four bytes all differ; the probes below
    // are the neighbours of each, plus the int range ends.
    const int32_t ids[] = {-70000, 3, 0x01020304, 0x7F00FF01};
    std::vector<json> docs;
    for (int32_t id : ids)
        docs.push_back(Doc(id, "T" + std::to_string(id)));
    // Whether the base uses a companion file, the base's scramble key and the companion's key (0
    // means none is written).
    struct Case {
        const char* file;
        bool companion;
        int scrambleKey;
        int companionKey;
    };
    const Case cases[] = {
        {"plain.phb", false, 0, 0},
        {"scrambled.phb", false, 0x7A31C5, 0},
        {"companion.kvl", true, 0, 0},
        {"both.kvl", true, 99, 4321},
    };
    for (const Case& c : cases) {
        json m = FlatBase("T", docs);
        if (c.companion) {
            m["storage"] = "companion";
            m["baseDate"] = "01.01.2010";
        }
        m["scrambleKey"] = c.scrambleKey;
        if (c.companionKey) m["companionKey"] = c.companionKey;
        BaseOpenOptions options;
        // Answers every companion request with this case's key; c is captured by reference and
        // lives through the opening.
        options.companionKey = [&](const std::string&) -> std::optional<uint16_t> {
            return uint16_t(c.companionKey);
        };
        auto base = tree.Open(Pack(m, dir.File(c.file)), options);
        ASSERT_TRUE(base->Opened()) << c.file;
        for (int32_t id : ids) {
            ASSERT_TRUE(base->SelectDoc(id)) << c.file << ' ' << id;
            EXPECT_EQ(base->GetTitle(), "T" + std::to_string(id)) << c.file;
            EXPECT_EQ(BodyText(base->GetDocStream()), "{\\rtf1 body}") << c.file;
        }
        // 0 lies between -70000 and 3, and the others are one past or one before a table entry, or
        // the range ends; none of them may select.
        for (int32_t id : {-70001, 0, 4, 0x01020303, 0x7F00FF02, INT32_MIN, INT32_MAX})
            EXPECT_FALSE(base->SelectDoc(id)) << c.file << ' ' << id;
        // The last successful select was 0x7F00FF01, which is 2130771713 in decimal; the failed
        // selects after it keep it current.
        EXPECT_EQ(base->GetTitle(), "T2130771713") << c.file; // the last selected stays current
        TIdList all;
        base->ListAllDocs(all);
        EXPECT_EQ(all.Items(), std::vector<int32_t>(std::begin(ids), std::end(ids))) << c.file;
    }
}

TEST_F(BaseFileTest, ScrambleKeyWithZeroLowBitsChangesNothing) {
    json m = Nested();
    const auto plain = ReadBytes(Pack(m, dir.File("plain.phb")));
    // A key with nothing set in its low bits is expected to leave the file's contents unchanged.
    m["scrambleKey"] = 0x00010000;
    const std::string path = Pack(m, dir.File("keyed.phb"));
    const auto keyed = ReadBytes(path);
    ASSERT_EQ(plain.size(), keyed.size());
    // Every byte from offset 572 on is identical to the plain file; only the part before 572 may
    // differ.
    EXPECT_TRUE(std::equal(plain.begin() + 572, plain.end(), keyed.begin() + 572));
    auto base = tree.Open(path);
    ASSERT_TRUE(base->SelectDoc(4));
    EXPECT_EQ(base->GetTitle(), "Four");
}

// Document 5 has a comment, an attachment file name and a source type; document 6 has a comment
// and the RichView flag. The base date is a parameter because whether comments are read depends on
// it.
json CompanionBase(const std::string& baseDate) {
    json d = Doc(5, "Five", "{\\rtf1 five}");
    d["comment"] = "NB note";
    d["attach"] = "five.xls";
    d["sourceType"] = "xls";
    json e = Doc(6, "Six", "{\\rtf1 six}");
    e["comment"] = "other";
    e["richView"] = true;
    json m = FlatBase("Comp", {d, e});
    m["storage"] = "companion";
    m["baseDate"] = baseDate;
    return m;
}

TEST_F(BaseFileTest, CompanionBaseReadsBodiesCommentsAndAttachments) {
    // The attachment is a plain file beside the base, under the name given in the manifest.
    WriteBytes(dir.File("five.xls"), {'X', 'L', 'S', '!'});
    auto base = tree.Open(Pack(CompanionBase("27.01.2004"), dir.File("c.kvl")));
    ASSERT_TRUE(base->Opened());
    EXPECT_EQ(base->Mode(), StorageMode::Companion);
    EXPECT_EQ(base->GetBaseDate(), *EncodeDate(2004, 1, 27));
    ASSERT_TRUE(base->SelectDoc(5));
    EXPECT_EQ(base->GetComment(), "NB note");
    EXPECT_EQ(base->GetChangeDate(), 0); // records hold no change date
    EXPECT_EQ(base->GetSourceType(), "xls");
    EXPECT_FALSE(base->IsRichViewBody());
    EXPECT_EQ(BodyText(base->GetDocStream()), "{\\rtf1 five}");
    auto attach = base->GetAttachStream();
    ASSERT_NE(attach, nullptr);
    char bytes[8] = {};
    // Eight bytes are asked for but only four exist, so the stream ends at the attachment's size.
    EXPECT_EQ(attach->Read(bytes, sizeof bytes), 4u);
    EXPECT_EQ(std::string(bytes, 4), "XLS!");

    ASSERT_TRUE(base->SelectDoc(6));
    EXPECT_EQ(base->GetComment(), "other");
    // Document 6 has no source type and no attachment.
    EXPECT_EQ(base->GetSourceType(), "");
    EXPECT_EQ(base->GetAttachStream(), nullptr);
    // An RTF body in a record with the RichView flag: the kind stays RTF, the flag is set.
    EXPECT_TRUE(base->IsRichViewBody());
    auto body = base->GetDocStream();
    EXPECT_EQ(shFormatFromStream(body.get()), ".rtf");
}

// Little-endian bytes laid down one field at a time, the way a tool other
// than our packer writes a file: every offset here is spelled out.
struct Bytes {
    // Appends little-endian fields in order; Pos gives the offset of the next byte and is used to
    // note where a part starts before writing it.
    std::vector<uint8_t> b;
    size_t Pos() const { return b.size(); }
    Bytes& U8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Low byte first.
    Bytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    // Goes through uint32_t so a negative value is split without sign extension; the low half is
    // written first.
    Bytes& I32(int32_t v) { return U16(uint16_t(uint32_t(v))).U16(uint16_t(uint32_t(v) >> 16)); }
    // Copies the double's bit pattern with memcpy and writes it low byte first.
    Bytes& F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            U8(uint8_t(bits >> (8 * i)));
        return *this;
    }
    Bytes& Raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // A 16-bit length followed by the bytes.
    Bytes& Counted(const std::string& s) { return U16(uint16_t(s.size())).Raw(s); }
    // Pads with zeros to an absolute offset; every call in this file moves forward.
    Bytes& PadTo(size_t size) {
        b.resize(size, 0);
        return *this;
    }
    // Fills in an offset that is only known once later parts have been written.
    void PatchI32(size_t at, int32_t v) { PutI32(b, at, v); }
};

// zlib's compress into a compressBound-sized buffer, shrunk to the length it reports.
std::string Compressed(const std::string& text) {
    uLongf size = compressBound(uLong(text.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
    out.resize(size);
    return out;
}

// One document (id 3) in a companion-file base: its record is title,
// comment, AttachOffset, source type, RichView flag, with nothing between
// the comment and AttachOffset.
void WriteHandMadeCompanionBase(const std::string& basePath, const std::string& companionPath) {
    // The body and the attachment are compressed separately.
    const std::string body = Compressed("{\\rtf1 hand made}");
    const std::string attach = Compressed("XLS!");
    Bytes dcm;
    // Companion header: entry count 1 at 258, an offset at 260 patched below, then zeros, and the
    // base date as a double at 288, the same field the zero-date tests clear.
    dcm.PadTo(258).U16(1).I32(0).I32(0).I32(0).I32(0).PadTo(288).F64(*EncodeDate(2010, 5, 6));
    dcm.PadTo(552);
    // The body starts at 552, straight after the header.
    const auto bodyAt = int32_t(dcm.Pos());
    // The attachment follows the body directly.
    dcm.Raw(body).Raw(attach);
    const auto tableAt = int32_t(dcm.Pos());
    // One table entry, identifier 3 with its body offset; the table's position then goes into
    // offset 260.
    dcm.I32(3).I32(bodyAt);
    dcm.PatchI32(260, tableAt);
    WriteBytes(companionPath, dcm.b);

    Bytes phb;
    // Magic, a length-prefixed name, a document count of 1 at 260 and three bytes at 324; the
    // header is padded to 572, where the root folder block begins.
    phb.Raw("SGK1").U8(4).Raw("Hand").PadTo(260).U16(1).PadTo(324).U8(0).U8(0).U8(45).PadTo(572);
    const auto rootAt = int32_t(phb.Pos());
    // One record, then the block's own position.
    phb.U8(1).I32(rootAt); // folder block
    const auto treeAt = int32_t(phb.Pos());
    // Tree record: identifier 3, parent 0, ChildPos 0, two image bytes, two zero bytes, then a
    // name length of 3 and the name.
    phb.I32(3).I32(0).I32(0).U8(4).U8(4).U16(0).I32(3).Raw("Doc"); // tree record
    const auto recordAt = int32_t(phb.Pos());
    // Document record: position of its tree record, date, title, comment.
    phb.I32(treeAt).F64(*EncodeDate(2009, 1, 2)).Counted("Title").Counted("NB note");
    // body.size() points just past the body, where the attachment was written in the companion,
    // counting from the body's start.
    phb.I32(int32_t(body.size())).Counted("xls").U8(1); // AttachOffset, type, flag
    const auto docTableAt = int32_t(phb.Pos());
    // The document table holds a single entry that leads identifier 3 to its record.
    phb.I32(3).I32(recordAt);
    // The document table position goes at 264 and the root folder position at 268, as the other
    // tests in this document read them.
    phb.PatchI32(264, docTableAt);
    phb.PatchI32(268, rootAt);
    WriteBytes(basePath, phb.b);
}

// The record has no change-date field, so the reader must take each field in turn at the offsets
// the hand-made writer used.
TEST_F(BaseFileTest, CompanionRecordWrittenByAnotherToolReadsFieldByField) {
    WriteHandMadeCompanionBase(dir.File("hand.kvl"), dir.File("hand.dcm"));
    auto base = tree.Open(dir.File("hand.kvl"));
    ASSERT_TRUE(base->Opened());
    ASSERT_TRUE(base->SelectDoc(3));
    EXPECT_EQ(base->GetTitle(), "Title");
    EXPECT_EQ(base->GetComment(), "NB note");
    EXPECT_EQ(base->GetChangeDate(), 0);
    EXPECT_EQ(base->GetSourceType(), "xls");
    EXPECT_TRUE(base->IsRichViewBody());
    EXPECT_EQ(BodyText(base->GetDocStream()), "{\\rtf1 hand made}");
    auto attach = base->GetAttachStream();
    ASSERT_NE(attach, nullptr);
    char bytes[8] = {};
    EXPECT_EQ(attach->Read(bytes, sizeof bytes), 4u);
    EXPECT_EQ(std::string(bytes, 4), "XLS!");
}

TEST_F(BaseFileTest, NoCommentsBeforeTwentySeventhOfJanuary2004) {
    // The attachment file must exist, but its contents play no part here.
    WriteBytes(dir.File("five.xls"), {'x'});
    // One day before the date from which comments are read, so the comment is expected empty.
    auto base = tree.Open(Pack(CompanionBase("26.01.2004"), dir.File("c.kvl")));
    ASSERT_TRUE(base->SelectDoc(5));
    EXPECT_EQ(base->GetComment(), "");
    EXPECT_EQ(base->GetChangeDate(), 0);
    EXPECT_EQ(base->GetSourceType(), "xls"); // not bound to the date
    EXPECT_EQ(BodyText(base->GetDocStream()), "{\\rtf1 five}");
}

TEST_F(BaseFileTest, ScrambledCompanionNeedsItsKey) {
    WriteBytes(dir.File("five.xls"), {'x'});
    json m = CompanionBase("01.01.2010");
    // The companion is scrambled with its own key on top of the base's scramble key.
    m["companionKey"] = 4321;
    m["scrambleKey"] = 99;
    const std::string path = Pack(m, dir.File("c.kvl"));

    std::vector<std::string> asked;
    BaseOpenOptions options;
    // Records each name the key is asked for and always answers the right key.
    options.companionKey = [&](const std::string& name) -> std::optional<uint16_t> {
        asked.push_back(name);
        return 4321;
    };
    auto base = tree.Open(path, options);
    ASSERT_TRUE(base->Opened());
    // Asked exactly once, with the companion's bare file name.
    EXPECT_EQ(asked, (std::vector<std::string>{"c.dcm"}));
    ASSERT_TRUE(base->SelectDoc(6));
    EXPECT_EQ(BodyText(base->GetDocStream()), "{\\rtf1 six}");

    // With no key the companion cannot be read, so the base is not opened.
    options.companionKey = [](const std::string&) { return std::nullopt; };
    const int before = tree.root->Count();
    auto keyless = tree.Open(path, options);
    EXPECT_FALSE(keyless->Opened());
    EXPECT_EQ(tree.root->Count(), before); // no node for a base that is not shown
}

TEST_F(BaseFileTest, BukWithModeB42IsASupplementaryCompanionBase) {
    json m = FlatBase("Extra", {Doc(1, "One")});
    m["storage"] = "companion";
    // Mode 42 in a .buk file marks a supplementary companion base.
    m["modeB"] = 42;
    m["baseDate"] = "01.01.2010";
    auto buk = tree.Open(Pack(m, dir.File("extra.buk")));
    ASSERT_TRUE(buk->Opened());
    // The supplementary base gets its own image, both normal and selected.
    EXPECT_TRUE(buk->IsSupplementary());
    EXPECT_EQ(buk->Mode(), StorageMode::Companion);
    EXPECT_EQ(buk->RootNode()->ImageIndex(), image::Supplementary);
    EXPECT_EQ(buk->RootNode()->SelectedIndex(), image::Supplementary);
    ASSERT_TRUE(buk->SelectDoc(1));
    EXPECT_EQ(BodyText(buk->GetDocStream()), "{\\rtf1 body}");

    // The same bytes under another extension: mode 42, not accepted.
    for (const char* name : {"extra.phb", "EXTRA.BUK"}) {
        std::filesystem::copy_file(dir.File("extra.buk"), dir.File(name));
        // The companion name follows the base file's name; the companion is copied whenever it
        // differs, so a missing companion is not why these openings fail.
        const std::string companion = CompanionFileName(dir.File(name));
        if (companion != dir.File("extra.dcm"))
            std::filesystem::copy_file(dir.File("extra.dcm"), companion);
        // The expectation covers the uppercase .BUK name as well: it is not treated as .buk.
        EXPECT_FALSE(tree.Open(dir.File(name))->Opened()) << name;
    }
}

TEST_F(BaseFileTest, ModeSumOfOneIsNotAccepted) {
    json m = FlatBase("One", {Doc(1, "One")});
    // A mode sum of 1 is refused: there is no root node and no document can be selected.
    m["modeA"] = 1;
    auto base = tree.Open(Pack(m, dir.File("one.phb")));
    EXPECT_FALSE(base->Opened());
    EXPECT_EQ(base->RootNode(), nullptr);
    EXPECT_FALSE(base->SelectDoc(1));
}

TEST_F(BaseFileTest, CompanionWithZeroBaseDateIsReplacedFromDataCopy) {
    WriteBytes(dir.File("five.xls"), {'x'});
    const std::string path = Pack(CompanionBase("01.06.2009"), dir.File("c.kvl"));
    const auto good = ReadBytes(dir.File("c.dcm"));
    auto stale = good;
    // Clears the eight bytes at 288, the companion's base date, leaving the rest intact.
    std::fill(stale.begin() + 288, stale.begin() + 296, 0);
    WriteBytes(dir.File("c.dcm"), stale);

    BaseOpenOptions options;
    options.programDir = dir.File("prog");
    EXPECT_FALSE(tree.Open(path, options)->Opened()); // no spare copy yet

    std::filesystem::create_directories(dir.File("prog/DataCopy"));
    // A good copy in the program folder's DataCopy folder is what the restore takes.
    WriteBytes(dir.File("prog/DataCopy/c.dcm"), good);
    auto base = tree.Open(path, options);
    ASSERT_TRUE(base->Opened());
    EXPECT_EQ(base->GetBaseDate(), *EncodeDate(2009, 6, 1));
    // The companion on disk has been replaced by the good copy.
    EXPECT_EQ(ReadBytes(dir.File("c.dcm")), good);
    ASSERT_TRUE(base->SelectDoc(5));
    EXPECT_EQ(BodyText(base->GetDocStream()), "{\\rtf1 five}");
}

// A link in DATA in place of the companion must not lead the restore to
// write into the file it points at; a read-only opening restores nothing.
TEST_F(BaseFileTest, CompanionRestoreReplacesALinkAndReadOnlyOpeningsLeaveFilesAlone) {
    WriteBytes(dir.File("five.xls"), {'x'});
    const std::string path = Pack(CompanionBase("01.06.2009"), dir.File("c.kvl"));
    const auto good = ReadBytes(dir.File("c.dcm"));
    auto stale = good;
    std::fill(stale.begin() + 288, stale.begin() + 296, 0);
    // The companion's name becomes a link to a stale file elsewhere in the folder.
    WriteBytes(dir.File("elsewhere.dcm"), stale);
    std::filesystem::remove(dir.File("c.dcm"));
    std::filesystem::create_symlink(dir.File("elsewhere.dcm"), dir.File("c.dcm"));
    std::filesystem::create_directories(dir.File("prog/DataCopy"));
    WriteBytes(dir.File("prog/DataCopy/c.dcm"), good);

    BaseOpenOptions options;
    options.programDir = dir.File("prog");
    // Without restoring, the opening is refused and the refusal mentions DataCopy, while the link
    // stays in place.
    options.restoreCompanions = false;
    auto readOnly = tree.Open(path, options);
    EXPECT_FALSE(readOnly->Opened());
    EXPECT_NE(readOnly->Refusal().find("DataCopy"), std::string::npos) << readOnly->Refusal();
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("c.dcm")));

    options.restoreCompanions = true;
    auto base = tree.Open(path, options);
    ASSERT_TRUE(base->Opened());
    // The restore replaced the link itself with a regular file holding the good bytes, and the
    // file the link pointed at kept its stale contents.
    EXPECT_EQ(ReadBytes(dir.File("elsewhere.dcm")), stale) << "written through the link";
    EXPECT_FALSE(std::filesystem::is_symlink(dir.File("c.dcm")));
    EXPECT_EQ(ReadBytes(dir.File("c.dcm")), good);
}

// --- the folder tree ----------------------------------------------------------

std::vector<std::string> Texts(const TTreeNode* node) {
    // Node texts as stored, with no conversion, since these names are ASCII.
    std::vector<std::string> texts;
    for (int i = 0; i < node->Count(); ++i)
        texts.push_back(node->Item(i)->Text());
    return texts;
}

TEST_F(BaseFileTest, FoldersAreReadOnceOnExpansion) {
    auto base = tree.Open(Pack(Nested(), dir.File("n.phb")));
    TTreeNode* top = base->RootNode();
    base->ExpandNode(top);
    ASSERT_EQ(Texts(top), (std::vector<std::string>{"Codes", "Four", "Shortcut"}));
    // Each document node maps back to its identifier; the second node of document 2 does so too
    // and keeps its own image.
    EXPECT_EQ(base->GetNodeDocId(top->Item(1)), 4);
    EXPECT_EQ(base->GetNodeDocId(top->Item(2)), 2);
    EXPECT_EQ(top->Item(2)->ImageIndex(), image::Shortcut);
    // The base root is no document and answers 0.
    EXPECT_EQ(base->GetNodeDocId(top), 0);
    // Expanding the root keeps its Data as the base's address.
    EXPECT_EQ(top->Data(), reinterpret_cast<std::intptr_t>(base.get())); // kept

    TTreeNode* codes = top->Item(0);
    EXPECT_EQ(codes->ImageIndex(), image::Folder);
    EXPECT_EQ(codes->SelectedIndex(), image::FolderOpen);
    // Before expansion the folder holds only the placeholder.
    ASSERT_EQ(codes->Count(), 1); // placeholder
    // Kept so the folder's Data after expansion can be compared with what it held before.
    const std::intptr_t childPos = codes->Data();
    base->ExpandNode(codes);
    ASSERT_EQ(Texts(codes), (std::vector<std::string>{"Civil", "One", "Empty"}));
    EXPECT_EQ(codes->Data(), childPos); // the packer's default key is the ChildPos

    TTreeNode* first = codes->Item(0);
    // A second expansion rebuilds nothing: the first child is the same object.
    base->ExpandNode(codes); // already read: left alone
    EXPECT_EQ(codes->Item(0), first);

    TTreeNode* empty = codes->Item(2);
    base->ExpandNode(empty);
    EXPECT_EQ(empty->Count(), 0); // a block of 0 children removes the placeholder
    base->ExpandNode(empty);
    EXPECT_EQ(empty->Count(), 0);
}

TEST_F(BaseFileTest, FolderKeyBecomesTheDataOfTheExpandedFolder) {
    json m = Nested();
    m["tree"][0]["key"] = 777;
    auto base = tree.Open(Pack(m, dir.File("k.phb")));
    base->ExpandNode(base->RootNode());
    TTreeNode* codes = base->RootNode()->Item(0);
    // Before expansion the folder's Data is not yet the key.
    EXPECT_NE(codes->Data(), 777);
    base->ExpandNode(codes);
    EXPECT_EQ(codes->Data(), 777);
    // Located both before and after expansion.
    TTreeNode* located = base->LocateNode(1);
    ASSERT_NE(located, nullptr);
    EXPECT_EQ(located->Parent(), codes);
}

TEST_F(BaseFileTest, LocateNodeExpandsThePathToADeepDocument) {
    auto base = tree.Open(Pack(Nested(), dir.File("n.phb")));
    TTreeNode* three = base->LocateNode(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->Text(), "Three");
    EXPECT_EQ(three->Parent()->Text(), "Civil");
    EXPECT_EQ(three->Parent()->Parent()->Text(), "Codes");
    EXPECT_EQ(three->Parent()->Parent()->Parent(), base->RootNode());
    // Locating again finds the same node; nothing is re-read.
    EXPECT_EQ(base->LocateNode(3), three);
    // The first tree record of a document with two nodes wins.
    TTreeNode* two = base->LocateNode(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->Text(), "Two");
    EXPECT_EQ(base->LocateNode(4)->Parent(), base->RootNode());
    // An identifier with no tree record locates nothing.
    EXPECT_EQ(base->LocateNode(99), nullptr);
}

TEST_F(BaseFileTest, LocateNodeGivesTheFolderWhenNoChildMatches) {
    const std::string path = Pack(Nested(), dir.File("n.phb"));
    auto bytes = ReadBytes(path);
    // Document 3's own node (in folder Civil) claims another identifier.
    const DocLayout three = LayoutOf(bytes, 2);
    // Entry 2 of the table is document 3, whose node lies inside a folder.
    ASSERT_GT(three.parentPos, 0);
    // Writes another identifier into document 3's tree record, so no child of Civil names document
    // 3 and locating falls back to the folder.
    PutI32(bytes, three.treePos, 55555);
    WriteBytes(path, bytes);
    auto base = tree.Open(path);
    TTreeNode* located = base->LocateNode(3);
    ASSERT_NE(located, nullptr);
    EXPECT_EQ(located->Text(), "Civil");
}

} // namespace
} // namespace kvelo::testing
