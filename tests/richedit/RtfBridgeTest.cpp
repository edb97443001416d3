// RTF in and out of an editor document through the RTF engine: links and
// bookmarks in the editor's convention, tables, pictures, page breaks,
// pre-formatted paragraphs, and every corpus file read, written and read again.
#include "richedit/RtfBridge.h"
#include "richedit/NativeFormat.h"
#include "richedit/RichDocument.h"

#include "platform/Cp1251.h"
#include "platform/Streams.h"
#include "rtfengine/model/Model.h"
#include "rtfengine/reader/RtfReader.h"
#include "rtfengine/writer/RtfWriter.h"

#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>

namespace kvelo::richedit {
namespace {

namespace fs = std::filesystem;

// The length comes from size() rather than a terminator, so embedded zero bytes are kept; Qt takes
// the length as an int.
QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<int>(text.size()));
}

// The document is created on the heap so a caller can keep it and compare it after further reads
// and writes; ReadRtf fills it in place.
std::unique_ptr<QTextDocument> FromRtf(const std::string& rtf) {
    auto document = std::make_unique<QTextDocument>();
    ReadRtf(Bytes(rtf), *document);
    return document;
}

// KeepBookmarkNames makes the engine keep bookmark names and link targets exactly as the RTF
// spells them, "bm_" prefix included. Both the source RTF and the RTF the editor writes go through
// this helper, so comparisons between them use one naming convention.
// ReaderOptionKeepsNamesAsWritten shows the difference: by default "bm_A_1" reads as "A 1".
std::unique_ptr<TSectionList> Model(const QByteArray& rtf) {
    auto model = std::make_unique<TSectionList>();
    TRtfReadOptions options;
    options.KeepBookmarkNames = true;
    RtfParseBytes(*model, rtf.constData(), static_cast<size_t>(rtf.size()), options);
    return model;
}

// The RTF that the document writes, read by the engine again.
std::unique_ptr<TSectionList> WrittenModel(const QTextDocument& document) {
    // The true argument asks for links and bookmarks to be written.
    // WithoutLinksNoFieldsAndNoBookmarksAreWritten shows that false drops both.
    return Model(WriteRtf(document, true));
}

// Item tags of the text fragments, in document order, one per fragment that has one.
QStringList Tags(const QTextDocument& document) {
    // Each fragment is counted separately. A tag spread over two differently formatted fragments
    // therefore appears twice, and untagged text such as the "x" and "y" around a link adds
    // nothing.
    QStringList tags;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (!ItemTagOf(it.fragment().charFormat()).isEmpty())
                tags += ItemTagOf(it.fragment().charFormat());
    return tags;
}

// Walking begin()/next() visits every block in document order, including those inside table cells.
// That is how "bm_cell" in CheckpointsKeepTheirRtfNames is found after the paragraph bookmarks.
QStringList Checkpoints(const QTextDocument& document) {
    QStringList names;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (IsCheckpoint(it.fragment().charFormat()))
                names += it.fragment().charFormat().stringProperty(CheckpointName);
    return names;
}

// Top-level blocks of a model: paragraph texts, "<table>", "<line>", "<page>".
std::vector<std::string> Shape(const TCell& cell) {
    // Only the cell's own blocks are listed, and a table counts as a single entry with its cells
    // left unexamined. The switch has no default, so a kind outside the five cases adds no entry.
    std::vector<std::string> shape;
    for (size_t i = 0; i < cell.Count(); ++i) {
        switch (cell[i].Kind()) {
        case TBlockKind::Table:
            shape.push_back("<table>");
            break;
        case TBlockKind::HorzLine:
            shape.push_back("<line>");
            break;
        case TBlockKind::Page:
            shape.push_back("<page>");
            break;
        case TBlockKind::PreFormated:
            // A pre-formatted block is held as a TSection and gets a "~" before its text. For
            // example, the body "a~\par b\par c~\par d" reads as {"a", "~b", "~c", "d"}.
            shape.push_back("~" + static_cast<const TSection&>(cell[i]).Text);
            break;
        case TBlockKind::Section:
            shape.push_back(static_cast<const TSection&>(cell[i]).Text);
            break;
        }
    }
    return shape;
}

// Link targets of the runs of a model, as held.
std::vector<std::string> LinkTargets(const TCell& cell) {
    // Unlike Links below, this keeps every linked run in every nested paragraph as the model
    // stores it: empty runs, repeats and a "bm_" after the "#" all stay.
    std::vector<std::string> targets;
    ForEachBlockDeep(cell, [&](const TSectionBase& block) {
        if (!block.IsParagraph()) return;
        for (const TFontObj& run : static_cast<const TSection&>(block).Fonts)
            if (run.IsLink()) targets.push_back(run.LinkTarget.str());
    });
    return targets;
}

// The group is left open. Each test appends its body and the final "}". Font 0 is the only font,
// and ansicpg1251 is the code page that cp1251::fromUtf8 produces text for.
const std::string kHead = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}";

// Links: the RTF field, the url the editor keeps, the field written back.
TEST(RtfBridgeLinks, FieldsBecomeUrlTagsAndComeBack) {
    // One row per link form: what the RTF field says, how the editor stores it, and a fragment the
    // writer must produce.
    struct Case {
        std::string field;   // field instruction as read
        QString tag;         // the item tag in the editor
        std::string written; // the instruction written back
    };
    // Read from these rows: "url=" holds the target, and a "#" introduces the bookmark part. A
    // "bm_" on that part is dropped when read, and the writer adds one back ("A" becomes "bm_A").
    // A link without a bookmark must be followed directly by the closing brace. A bookmark holding
    // spaces or quotes makes the whole tag quoted, with quotes doubled. A non-ASCII name is
    // written back as \' escapes of the code page.
    const Case cases[] = {
        {"HYPERLINK \"12345\" \\\\l \"bm_A_1\"", QStringLiteral("url=12345#A_1"),
         "HYPERLINK \"12345\" \\\\l \"bm_A_1\""},
        {"HYPERLINK \"12345\"", QStringLiteral("url=12345"), "HYPERLINK \"12345\" }"},
        {"HYPERLINK \\\\l \"bm_A_1\"", QStringLiteral("url=#A_1"), "HYPERLINK \\\\l \"bm_A_1\""},
        {"HYPERLINK \"777\" \\\\l \"A\"", QStringLiteral("url=777#A"),
         "HYPERLINK \"777\" \\\\l \"bm_A\""},
        {"HYPERLINK \"777\" \\\\l \"bm_a \"\"b\"\"\"", QStringLiteral("\"url=777#a \"\"b\"\"\""),
         "\\\\l \"bm_a \"\"b\"\"\""},
        {"HYPERLINK \"777\" \\\\l \"bm_Статья 5\"", QStringLiteral("\"url=777#Статья 5\""),
         "\\\\l \"bm_\\'d1\\'f2\\'e0\\'f2\\'fc\\'ff 5\""},
    };
    for (const Case& c : cases) {
        // The instruction is converted to the code page the header declares, so the Cyrillic
        // bookmark name is read as the same characters it was written from.
        const std::string rtf = kHead + "x {\\field{\\*\\fldinst " + cp1251::fromUtf8(c.field) +
                                "}{\\fldrslt link}} y}";
        const auto document = FromRtf(rtf);
        // Exactly one tag is expected: only the field result "link" carries one.
        EXPECT_EQ(Tags(*document), QStringList{c.tag}) << c.field;
        const std::string written = WriteRtf(*document, true).toStdString();
        // A substring search is used because the written RTF also holds a header, font and colour
        // tables, and the surrounding text.
        EXPECT_NE(written.find(c.written), std::string::npos) << c.field << "\n" << written;
        // Reading the written RTF again must give the same tag, which closes the loop: field, then
        // tag, then field, then the same tag.
        EXPECT_EQ(Tags(*FromRtf(written)), QStringList{c.tag}) << c.field;
    }
}

// Tags set in the editor: a bookmark part that already has "bm_" keeps one.
TEST(RtfBridgeLinks, WrittenBookmarkPartGetsOnePrefix) {
    // These tags are set by hand rather than read from RTF. Both "#bm_A_1" and "#A_1" must end up
    // with exactly one "bm_", an empty part after "#" writes no \l switch, and a url item inside a
    // tag with other items is still found.
    const std::pair<QString, std::string> cases[] = {
        {QStringLiteral("url=12345#bm_A_1"), "HYPERLINK \"12345\" \\\\l \"bm_A_1\""},
        {QStringLiteral("url=12345#A_1"), "HYPERLINK \"12345\" \\\\l \"bm_A_1\""},
        {QStringLiteral("url=12345#"), "HYPERLINK \"12345\" }"},
        {QStringLiteral("\"url=1#a\"\"b\""), "\\\\l \"bm_a\"\"b\"}"},
        {QStringLiteral("alt=x \"url=5#a b\",size=2"), "HYPERLINK \"5\" \\\\l \"bm_a b\""},
    };
    for (const auto& [tag, written] : cases) {
        QTextDocument document;
        QTextCursor cursor(&document);
        QTextCharFormat format;
        // The tag travels in the character format, so all four inserted characters carry it and
        // form one link.
        SetItemTag(format, tag);
        cursor.insertText(QStringLiteral("link"), format);
        const std::string rtf = WriteRtf(document, true).toStdString();
        EXPECT_NE(rtf.find(written), std::string::npos) << tag.toStdString() << "\n" << rtf;
    }
}

TEST(RtfBridgeBookmarks, CheckpointsKeepTheirRtfNames) {
    // Three cases of bookmark placement: a start/end pair opening the first paragraph, a start
    // with no end at the end of "two", and a start inside a table cell. The names are used as
    // written, with or without "bm_".
    const std::string rtf = kHead +
                            "{\\*\\bkmkstart bm_A_1}{\\*\\bkmkend bm_A_1}one\\par "
                            "two{\\*\\bkmkstart Plain}\\par "
                            "\\trowd\\cellx2000\\pard\\intbl {\\*\\bkmkstart bm_cell}c\\cell\\row}";
    const auto document = FromRtf(rtf);
    EXPECT_EQ(Checkpoints(*document),
              (QStringList{QStringLiteral("bm_A_1"), QStringLiteral("Plain"),
                           QStringLiteral("bm_cell")}));
    // The bookmark at the very start of the first paragraph must not show in the visible text, so
    // the first line is exactly "one".
    EXPECT_EQ(VisibleText(*document).split(QLatin1Char('\n')).first(), QStringLiteral("one"));
    const std::string written = WriteRtf(*document, true).toStdString();
    // Each name must come back as its own bkmkstart group, spelled as in the source.
    for (const char* name : {"bm_A_1", "Plain", "bm_cell"})
        EXPECT_NE(written.find(std::string("{\\*\\bkmkstart ") + name + "}"), std::string::npos)
            << name << "\n"
            << written;
    // Reading the written RTF gives the same names in the same order.
    EXPECT_EQ(Checkpoints(*FromRtf(written)), Checkpoints(*document));
}

TEST(RtfBridgeBookmarks, WithoutLinksNoFieldsAndNoBookmarksAreWritten) {
    // A bookmark and a linked, underlined, coloured run: the case where the writer is told to drop
    // links.
    const auto document =
        FromRtf(kHead + "{\\*\\bkmkstart bm_A}x{\\field{\\*\\fldinst HYPERLINK \"1\"}"
                        "{\\fldrslt {\\ul\\cf2 link}}} y}");
    // With false, neither the field nor the bookmark group may appear, but the run's underline and
    // its result text "link" must still be written.
    const std::string written = WriteRtf(*document, false).toStdString();
    EXPECT_EQ(written.find("HYPERLINK"), std::string::npos) << written;
    EXPECT_EQ(written.find("bkmk"), std::string::npos) << written;
    EXPECT_NE(written.find("\\ul "), std::string::npos) << "formatting stays: " << written;
    EXPECT_NE(written.find("link"), std::string::npos);
}

// The engine's reader keeps names as written only when asked; the viewer's
// convention stays its default.
TEST(RtfBridgeBookmarks, ReaderOptionKeepsNamesAsWritten) {
    // A minimal file parsed twice, once with the reader's default options and once through Model,
    // to compare the two naming conventions.
    const std::string rtf = "{\\rtf1 {\\*\\bkmkstart bm_A_1}x{\\field{\\*\\fldinst HYPERLINK "
                            "\"5\" \\\\l \"bm_B_2\"}{\\fldrslt y}}}";
    TSectionList viewer;
    // No options are passed, so this is the default convention: "bm_" is dropped and "_" becomes a
    // space, giving "A 1" and the target "5#B 2".
    RtfParseBytes(viewer, rtf.data(), rtf.size());
    ASSERT_EQ(viewer.Bookmarks.Entries().size(), 1u);
    EXPECT_EQ(viewer.Bookmarks.Entries()[0].first, "A 1");
    EXPECT_EQ(LinkTargets(viewer), std::vector<std::string>{"5#B 2"});
    // With KeepBookmarkNames, the same input gives "bm_A_1" and "5#bm_B_2".
    const auto kept = Model(Bytes(rtf));
    EXPECT_EQ(kept->Bookmarks.Entries()[0].first, "bm_A_1");
    EXPECT_EQ(LinkTargets(*kept), std::vector<std::string>{"5#bm_B_2"});
}

TEST(RtfBridgeBookmarks, ReadBookmarksListsRtfNamesInOrder) {
    // Four bookmarks appear in non-alphabetical order, and "bm_A" and "bm_a" differ only in case.
    const std::string rtf = "{\\rtf1 {\\*\\bkmkstart bm_Z}a\\par {\\*\\bkmkstart bm_A}"
                            "{\\*\\bkmkstart bm_M}b\\par {\\*\\bkmkstart bm_a}c}";
    // Read straight from RTF, all four names come back in order of appearance, both case variants
    // included.
    EXPECT_EQ(ReadBookmarks(Bytes(rtf)),
              (QStringList{QStringLiteral("bm_Z"), QStringLiteral("bm_A"), QStringLiteral("bm_M"),
                           QStringLiteral("bm_a")}));
    const auto document = FromRtf(rtf);
    // The engine's model keeps one bookmark of names equal ignoring case.
    EXPECT_EQ(ReadBookmarks(WriteNative(*document)),
              (QStringList{QStringLiteral("bm_Z"), QStringLiteral("bm_A"), QStringLiteral("bm_M")}))
        << "a native body lists its checkpoints";
    // The last group is never closed, yet the bookmark read before the damage is still returned.
    EXPECT_EQ(ReadBookmarks(Bytes("{\\rtf1 {\\*\\bkmkstart bm_X}a{")),
              QStringList{QStringLiteral("bm_X")})
        << "a damaged body gives what was read";
}

// \trowd  a (two rows)  | b (two columns)
//         (a)           | c | d
const std::string kSpannedRows =
    "\\trowd\\trgaph108\\clvmgf\\cellx2000\\cellx6000\\pard\\intbl a\\cell b\\cell\\row "
    "\\trowd\\trgaph108\\clvmrg\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl \\cell c\\cell "
    "d\\cell\\row ";

// The row boundaries are 2000/6000 and 2000/4000/6000 twips, which gives three grid columns of
// 2000 twips each. "a" spans both rows through clvmgf/clvmrg, and "b" reaches to 6000, so it spans
// two columns. Each column is 2000 of 6000 twips, which is the 100/3 percent checked below.
TEST(RtfBridgeTables, SpansAndPercentWidthsSurviveBothWays) {
    const auto document = FromRtf(kHead + kSpannedRows + "}");
    QTextTable* table = nullptr;
    // The assignment inside the condition stops the loop at the first child frame that is a table.
    for (QTextFrame* frame : document->rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable*>(frame))) break;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 2);
    EXPECT_EQ(table->cellAt(0, 1).columnSpan(), 2);
    // Because "a" fills column 0 of row 1, "d" lands in the last grid cell, (1, 2).
    EXPECT_EQ(table->cellAt(1, 2).firstCursorPosition().block().text(), QStringLiteral("d"));
    const QTextTableFormat format = table->format();
    EXPECT_EQ(format.width().type(), QTextLength::PercentageLength);
    ASSERT_EQ(format.columnWidthConstraints().size(), 3);
    for (const QTextLength& width : format.columnWidthConstraints()) {
        EXPECT_EQ(width.type(), QTextLength::PercentageLength);
        EXPECT_NEAR(width.rawValue(), 100.0 / 3, 0.01);
    }

    // The source and the written RTF are both read by the engine, so their tables can be compared
    // cell by cell in the engine's own terms.
    const auto original = Model(Bytes(kHead + kSpannedRows + "}"));
    const auto written = WrittenModel(*document);
    // This is an ASSERT because the casts below take block 0 of both models to be a table. Equal
    // shapes make that hold whenever the source's first block is a table.
    ASSERT_EQ(Shape(*written), Shape(*original));
    const auto& a = static_cast<const TRtfTable&>((*original)[0]);
    const auto& b = static_cast<const TRtfTable&>((*written)[0]);
    EXPECT_EQ(b.WidthIsPercent, a.WidthIsPercent);
    ASSERT_EQ(b.Rows.size(), a.Rows.size());
    for (size_t r = 0; r < a.Rows.size(); ++r) {
        ASSERT_EQ(b.Rows[r]->Count(), a.Rows[r]->Count()) << r;
        for (size_t c = 0; c < a.Rows[r]->Count(); ++c) {
            const TCellObj& x = (*a.Rows[r])[c];
            const TCellObj& y = (*b.Rows[r])[c];
            EXPECT_EQ(y.ColSpan, x.ColSpan) << r << "," << c;
            EXPECT_EQ(y.RowSpan, x.RowSpan) << r << "," << c;
            EXPECT_EQ(y.RightBoundaryTwips, x.RightBoundaryTwips) << r << "," << c;
            EXPECT_EQ(y.SpecifiedWidthPx, x.SpecifiedWidthPx) << r << "," << c;
        }
    }
}

TEST(RtfBridgeTables, FixedWidthsBordersAndBackgroundsSurvive) {
    // The colour table puts black at 1 and red at 2, so \clcbpat2 paints the first cell red. That
    // cell has top and bottom borders but no left one. Boundaries at 1500 and 4500 twips give
    // widths of 1500 and 3000, which appear below as 100 and 200 at 15 twips a pixel.
    const std::string rtf = kHead + "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"
                                    "\\trowd\\clbrdrt\\brdrs\\clbrdrb\\brdrs\\clcbpat2\\cellx1500"
                                    "\\clvertalc\\cellx4500\\pard\\intbl *x\\cell y\\cell\\row }";
    const auto document = FromRtf(rtf);
    // value(0) yields null when the root frame has no child frame, and the ASSERT catches that
    // before the cast result is used.
    QTextTable* table = qobject_cast<QTextTable*>(document->rootFrame()->childFrames().value(0));
    ASSERT_NE(table, nullptr);
    const QTextTableFormat format = table->format();
    EXPECT_EQ(format.width().type(), QTextLength::FixedLength);
    ASSERT_EQ(format.columnWidthConstraints().size(), 2);
    EXPECT_EQ(format.columnWidthConstraints()[0], QTextLength(QTextLength::FixedLength, 100));
    EXPECT_EQ(format.columnWidthConstraints()[1], QTextLength(QTextLength::FixedLength, 200));
    const QTextTableCellFormat first = table->cellAt(0, 0).format().toTableCellFormat();
    EXPECT_GT(first.topBorder(), 0);
    EXPECT_EQ(first.leftBorderStyle(), QTextFrameFormat::BorderStyle_None);
    EXPECT_EQ(first.background().color(), QColor(255, 0, 0));
    // \clvertalc on the second cell becomes AlignMiddle on that cell's format.
    EXPECT_EQ(table->cellAt(0, 1).format().verticalAlignment(), QTextCharFormat::AlignMiddle);

    const auto original = Model(Bytes(rtf));
    const auto written = WrittenModel(*document);
    const auto& a = static_cast<const TRtfTable&>((*original)[0]);
    const auto& b = static_cast<const TRtfTable&>((*written)[0]);
    // Widths read as fixed must not be written back as percentages.
    EXPECT_FALSE(b.WidthIsPercent);
    EXPECT_EQ(b.SpecifiedWidth, a.SpecifiedWidth);
    // The single row has exactly the two cells declared above.
    for (size_t c = 0; c < 2; ++c) {
        const TCellObj& x = (*a.Rows[0])[c];
        const TCellObj& y = (*b.Rows[0])[c];
        EXPECT_EQ(y.RightBoundaryTwips, x.RightBoundaryTwips);
        EXPECT_EQ(y.BorderTop, x.BorderTop);
        EXPECT_EQ(y.BorderLeft, x.BorderLeft);
        EXPECT_EQ(y.BorderBottom, x.BorderBottom);
        EXPECT_EQ(y.VAlign, x.VAlign);
        EXPECT_EQ(y.Content.HasBackground, x.Content.HasBackground);
        EXPECT_EQ(y.Content.Background, x.Content.Background);
    }
}

// A table made in the editor, without any RTF widths, is written as a
// full-width table with even columns.
TEST(RtfBridgeTables, EditorTableWithoutWidthsIsWritten) {
    // Inserting the table after "before" places it after that paragraph, which is what the shape
    // below expects.
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("before"));
    QTextTable* table = cursor.insertTable(3, 3);
    table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("mid"));
    // The Qt table has no column width constraints, so the writer has to choose widths itself.
    // Here it chooses a percentage width across 3 columns.
    const auto model = WrittenModel(document);
    ASSERT_EQ(Shape(*model), (std::vector<std::string>{"before", "<table>"}));
    const auto& written = static_cast<const TRtfTable&>((*model)[1]);
    EXPECT_EQ(written.Rows.size(), 3u);
    EXPECT_EQ(written.ColumnCount, 3);
    EXPECT_TRUE(written.WidthIsPercent);
    // Rows and cells keep their grid positions: the text typed in cell (1, 1) is found in row 1,
    // cell 1 of the written table.
    EXPECT_EQ(Shape((*written.Rows[1])[1].Content), (std::vector<std::string>{"mid"}));
}

// Rows with fewer cells than the table has columns: Qt fills its grid with
// cells of its own, which must not become RTF cells (they would add columns
// on every trip).
TEST(RtfBridgeTables, RowsOfDifferentLengthsKeepTheirCellsRoundTrip) {
    // The rows hold 3, 1 and 2 cells with boundaries that do not line up, so Qt's grid has more
    // cells in some rows than the RTF declared.
    const std::string rtf =
        "{\\rtf1\\trowd\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl a\\cell b\\cell c\\cell\\row"
        "\\trowd\\cellx3000\\pard\\intbl d\\cell\\row"
        "\\trowd\\cellx1000\\cellx6500\\pard\\intbl e\\cell f\\cell\\row\\pard}";
    std::vector<size_t> firstCounts;
    QByteArray written = Bytes(rtf);
    // Each trip reads the previous trip's output. Three trips expose any growth in cell count that
    // only shows after a second or third write.
    for (int trip = 0; trip < 3; ++trip) {
        SCOPED_TRACE(trip);
        QTextDocument document;
        ReadRtf(written, document);
        written = WriteRtf(document, true);
        const auto model = Model(written);
        const TRtfTable* table = nullptr;
        // Only top-level blocks are searched, and the loop stops at the first table.
        for (size_t i = 0; i < model->Count() && !table; ++i)
            if ((*model)[i].Kind() == TBlockKind::Table)
                table = &static_cast<const TRtfTable&>((*model)[i]);
        ASSERT_NE(table, nullptr);
        std::vector<size_t> counts;
        for (const auto& row : table->Rows) {
            size_t own = 0;
            for (size_t c = 0; c < row->Count(); ++c)
                own += !(*row)[c].IsPlaceholder();
            counts.push_back(own);
        }
        if (trip == 0)
            firstCounts = counts;
        else
            EXPECT_EQ(counts, firstCounts);
        // Every trip, the first included, must match the source counts exactly, not merely stay
        // stable.
        EXPECT_EQ(counts, (std::vector<size_t>{3, 1, 2}));
    }
}

// One \pict form: its sizing keywords, its hex data and the picture kind the editor should store.
struct TPictureCase {
    const char* name;
    std::string header; // \pict keywords
    std::string hex;
    TPictureKind kind; // as the editor keeps it
};

TEST(RtfBridgePictures, EveryKindKeepsItsBytesAndDdbBecomesPng) {
    // Each case wraps one picture of a different RTF form. The last uses \wbitmap, 8 by 2 pixels
    // at one bit a pixel with 2 bytes a row, so its four hex bytes are two rows. The editor stores
    // it as PNG rather than as its own kind.
    const TPictureCase cases[] = {
        {"png", "\\pngblip\\picw2\\pich2\\picwgoal300\\pichgoal300", "89504e470d0a1a0a00",
         TPictureKind::Png},
        {"jpeg", "\\jpegblip\\picw2\\pich2", "ffd8ffe000104a464946", TPictureKind::Jpeg},
        {"emf", "\\emfblip\\picw100\\pich50\\picscalex50\\picscaley200", "0100000058000000",
         TPictureKind::Emf},
        {"wmf", "\\wmetafile8\\picw2000\\pich1000", "010009000003220000000000050000000000",
         TPictureKind::Wmf},
        {"dib", "\\dibitmap0\\wbmwidthbytes4\\picw1\\pich1",
         "28000000010000000100000001001800000000000400000000000000000000000000000000000000"
         "0000ff00",
         TPictureKind::Dib},
        {"ddb", "\\wbitmap0\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2\\picw8\\pich2", "ff000f00",
         TPictureKind::Png},
    };
    for (const TPictureCase& c : cases) {
        // The picture sits between "a" and "b" in one paragraph, so it must stay inline rather
        // than become a block.
        const std::string rtf = kHead + "a{\\pict" + c.header + " " + c.hex + "}b}";
        const auto original = Model(Bytes(rtf));
        // The engine's reading of the source is the reference for bytes and sizing on the way
        // back.
        ASSERT_EQ(static_cast<const TSection&>((*original)[0]).Images.size(), 1u) << c.name;
        const TImageObj& image = static_cast<const TSection&>((*original)[0]).Images[0];
        const auto document = FromRtf(rtf);
        std::vector<TRichPicture> pictures;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (IsPicture(it.fragment().charFormat()))
                    pictures.push_back(PictureOf(it.fragment().charFormat()));
        ASSERT_EQ(pictures.size(), 1u) << c.name;
        // TRichPicture stores the kind as an int, so the enum is cast for the comparison.
        EXPECT_EQ(pictures[0].Kind, static_cast<int>(c.kind)) << c.name;
        // The picture takes up exactly one object character in the visible text.
        EXPECT_EQ(VisibleText(*document),
                  QStringLiteral("a") + QChar(kObjectChar) + QStringLiteral("b"))
            << c.name;
        const auto written = WrittenModel(*document);
        const auto& para = static_cast<const TSection&>((*written)[0]);
        ASSERT_EQ(para.Images.size(), 1u) << c.name;
        const TImageObj& back = para.Images[0];
        EXPECT_EQ(back.Kind, c.kind) << c.name;
        // A bitmap converted to PNG cannot match the source bytes. What is checked instead is that
        // the PNG decodes to 8 by 2 pixels and that the written picture's PicW is still 8.
        if (c.kind == TPictureKind::Png && image.Kind == TPictureKind::Ddb) {
            const QImage decoded = QImage::fromData(pictures[0].Bytes, "PNG");
            EXPECT_EQ(decoded.size(), QSize(8, 2)) << c.name;
            EXPECT_EQ(back.PicW, 8);
            continue;
        }
        // For every other kind the bytes reach the editor unchanged and come back identical, along
        // with all the sizing and scaling keywords.
        EXPECT_EQ(pictures[0].Bytes.size(), static_cast<int>(image.ByteCount())) << c.name;
        EXPECT_EQ(*back.Bytes, *image.Bytes) << c.name;
        EXPECT_EQ(back.PicW, image.PicW) << c.name;
        EXPECT_EQ(back.PicH, image.PicH) << c.name;
        EXPECT_EQ(back.PicWGoalTwips, image.PicWGoalTwips) << c.name;
        EXPECT_EQ(back.ScaleXPercent, image.ScaleXPercent) << c.name;
        EXPECT_EQ(back.ScaleYPercent, image.ScaleYPercent) << c.name;
        EXPECT_EQ(back.MetafileMappingMode, image.MetafileMappingMode) << c.name;
        EXPECT_EQ(back.DisplayWidthPx, image.DisplayWidthPx) << c.name;
    }
}

TEST(RtfBridgePictures, HotPictureCarriesTheLinkBothWays) {
    // A hyperlink field whose result is a picture instead of text.
    const std::string rtf = kHead + "{\\field{\\*\\fldinst HYPERLINK \"42\"}{\\fldrslt "
                                    "{\\pict\\pngblip 89504e47}}}}";
    const auto document = FromRtf(rtf);
    const QTextBlock block = document->begin();
    ASSERT_FALSE(block.begin().atEnd());
    const QTextCharFormat format = block.begin().fragment().charFormat();
    ASSERT_TRUE(IsPicture(format));
    // The link ends up in the picture's own Tag, carried inside the picture's format.
    EXPECT_EQ(PictureOf(format).Tag, QStringLiteral("url=42"));
    // Writing with links must rebuild the field around the picture.
    EXPECT_NE(WriteRtf(*document, true).indexOf("HYPERLINK \"42\""), -1);
}

TEST(RtfBridgeBlocks, PageBreaksRulesAndPreFormattedParagraphs) {
    // Each body is expected to give the same shape whether the engine reads it directly or reads
    // it after a trip through the editor.
    struct Case {
        std::string body;
        std::vector<std::string> shape; // as the engine reads it, before and after
    };
    // A \page becomes its own block, even at the end or twice in a row, and it stays separate
    // before a table. \line becomes a line block. The tilde cases record how the engine assigns
    // the pre-formatted mark, and the bridge must reproduce that assignment.
    const Case cases[] = {
        {"a\\page b", {"a", "<page>", "b"}},
        {"a\\page ", {"a", "<page>"}},
        {"a\\page\\page b", {"a", "<page>", "<page>", "b"}},
        {"a\\page \\trowd\\cellx900\\pard\\intbl c\\cell\\row ", {"a", "<page>", "<table>"}},
        {"a\\line b", {"a", "<line>", "b"}},
        {"a~\\par b\\par c~\\par d", {"a", "~b", "~c", "d"}},
        {"~a\\par b\\par c", {"a", "~b", "~c"}},
    };
    for (const Case& c : cases) {
        const std::string rtf = kHead + c.body + "}";
        // This is an ASSERT so that a change in the engine's own reading is reported apart from a
        // fault in the editor trip.
        ASSERT_EQ(Shape(*Model(Bytes(rtf))), c.shape) << c.body;
        const auto document = FromRtf(rtf);
        EXPECT_EQ(Shape(*WrittenModel(*document)), c.shape) << c.body;
    }
    // In the editor a page break is not a block of its own: begin().next() is "b", which carries
    // PageBreak_AlwaysBefore. The paragraph after "c~", which is "d", is pre-formatted and shows
    // as nonBreakableLines.
    const auto document = FromRtf(kHead + "a\\page b\\par c~\\par d}");
    const QTextBlock b = document->begin().next();
    EXPECT_EQ(b.text(), QStringLiteral("b"));
    EXPECT_TRUE(b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_FALSE(b.next().blockFormat().nonBreakableLines());
    EXPECT_TRUE(b.next().next().blockFormat().nonBreakableLines());
}

TEST(RtfBridgeBlocks, FontsAndParagraphFormatsSurvive) {
    // The first paragraph has a negative first-line indent, left and right indents, centring, and
    // runs that are bold, italic at 32 half-points, and underlined in colour 2. \pard resets the
    // second paragraph to justified text in font 1, which has another charset.
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1\\fcharset0 "
        "Courier New;}}{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}"
        "\\fi-360\\li720\\ri100\\qc\\f0 plain {\\b bold} {\\i\\fs32 big} {\\ul\\cf2 blue}"
        "\\par \\pard\\qj\\f1 courier}";
    const auto original = Model(Bytes(rtf));
    const auto written = WrittenModel(*FromRtf(rtf));
    ASSERT_EQ(Shape(*written), Shape(*original));
    // The casts assume every top-level block is a paragraph, which holds for this input.
    for (size_t i = 0; i < original->Count(); ++i) {
        const auto& a = static_cast<const TSection&>((*original)[i]);
        const auto& b = static_cast<const TSection&>((*written)[i]);
        EXPECT_EQ(b.Alignment, a.Alignment) << i;
        EXPECT_EQ(b.LeftIndentTwips, a.LeftIndentTwips) << i;
        EXPECT_EQ(b.RightIndentTwips, a.RightIndentTwips) << i;
        EXPECT_EQ(b.FirstLineIndentTwips, a.FirstLineIndentTwips) << i;
        // Fonts are compared one character at a time through RunIndexAt. The writer may split or
        // merge runs differently, as long as each character keeps its font.
        for (size_t k = 0; k < a.Text.size(); ++k) {
            const TMyFont& x = a.Fonts[a.RunIndexAt(static_cast<int32_t>(k))].Font;
            const TMyFont& y = b.Fonts[b.RunIndexAt(static_cast<int32_t>(k))].Font;
            EXPECT_EQ(y.Name.str(), x.Name.str()) << i << ":" << k;
            EXPECT_EQ(y.Charset, x.Charset) << i << ":" << k;
            EXPECT_EQ(y.SizeHalfPoints, x.SizeHalfPoints) << i << ":" << k;
            EXPECT_EQ(y.Style, x.Style) << i << ":" << k;
            EXPECT_EQ(y.Color, x.Color) << i << ":" << k;
        }
    }
}

// What the editor can hold and the RTF model cannot: line breaks inside a
// paragraph, list items, pictures Qt keeps as resources (pasted HTML).
TEST(RtfBridgeBlocks, EditorOnlyFormsBecomeWhatRtfHolds) {
    // The cursor builds, in order: a paragraph with a line separator, a numbered list item, a
    // paragraph taken back out of the list, and a picture stored only as a document resource.
    QTextDocument document;
    QTextCursor cursor(&document);
    // The line separator must become a paragraph break, giving two paragraphs "a" and "b".
    cursor.insertText(QStringLiteral("a") + QChar(QChar::LineSeparator) + QStringLiteral("b"));
    cursor.insertBlock();
    // The list number has no RTF list to live in, so it becomes plain text and the item is written
    // as "1. item".
    cursor.createList(QTextListFormat::ListDecimal);
    cursor.insertText(QStringLiteral("item"));
    // Clearing the block format and removing the block from the list stops the picture's paragraph
    // from being numbered as well.
    cursor.insertBlock(QTextBlockFormat());
    cursor.setBlockFormat(QTextBlockFormat());
    if (cursor.currentList()) cursor.currentList()->remove(cursor.block());
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The image exists only as a resource under "mem:x". The writer must look it up and encode it
    // as PNG; the 3 by 2 size below confirms that it did.
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("mem:x")), image);
    QTextImageFormat pasted;
    pasted.setName(QStringLiteral("mem:x"));
    cursor.insertImage(pasted);
    const auto model = WrittenModel(document);
    ASSERT_EQ(Shape(*model), (std::vector<std::string>{"a", "b", "1. item", "\x04"}));
    const TImageObj& picture = static_cast<const TSection&>((*model)[3]).Images[0];
    EXPECT_EQ(picture.Kind, TPictureKind::Png);
    const auto bytes = QByteArray(reinterpret_cast<const char*>(picture.Bytes->data()),
                                  static_cast<int>(picture.Bytes->size()));
    EXPECT_EQ(QImage::fromData(bytes, "PNG").size(), QSize(3, 2));
}

// Splitting on whitespace makes differences in spacing and line breaks count as no difference.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Link targets of a model in the editor's form (no "bm_" after the "#").
std::vector<std::string> Links(const TCell& cell) {
    // A "bm_" right after "#" is stripped so both naming conventions compare equal. Empty runs are
    // skipped, and equal targets next to each other are merged, so a link split into several runs
    // counts once.
    std::vector<std::string> links;
    ForEachBlockDeep(cell, [&](const TSectionBase& block) {
        if (!block.IsParagraph()) return;
        const auto& para = static_cast<const TSection&>(block);
        for (size_t i = 0; i < para.Fonts.size(); ++i) {
            if (!para.Fonts[i].IsLink() || para.RunLength(i) == 0) continue;
            std::string target = para.Fonts[i].LinkTarget.str();
            const size_t hash = target.find('#');
            if (hash != std::string::npos && target.compare(hash + 1, 3, "bm_") == 0)
                target.erase(hash + 1, 3);
            if (links.empty() || links.back() != target) links.push_back(target);
        }
    });
    return links;
}

// Names are listed in the order the model's bookmark entries keep them.
std::vector<std::string> BookmarkNames(const TSectionList& model) {
    std::vector<std::string> names;
    for (const auto& [name, block] : model.Bookmarks.Entries())
        names.push_back(name);
    return names;
}

// Every corpus file read into the editor and written as RTF keeps its words
// (as the engine's own text extraction gives them), its links and bookmarks;
// through the native format and back the document stays exactly the same.
TEST(RtfBridgeCorpus, RtfThroughTheEditorKeepsWordsLinksAndBookmarks) {
    // The corpus directory is fixed when the test is built. If it is missing, the test is skipped
    // rather than failed.
    const fs::path dir = fs::path(KVELO_CORPUS_DIR) / "rtf" / "files";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
    int files = 0;
    std::vector<std::string> differing;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".rtf") continue;
        const std::vector<uint8_t> bytes = ReadWholeFile(entry.path().string());
        const QByteArray rtf(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<int>(bytes.size()));
        TSectionList original;
        TRtfReadOptions options;
        options.KeepBookmarkNames = true;
        // A file the engine cannot read is left out and not counted, so only files with a
        // reference model are compared.
        try {
            RtfParseBytes(original, rtf.constData(), static_cast<size_t>(rtf.size()), options);
        } catch (const ERtfError&) {
            continue; // the editor refuses what the engine cannot read
        }
        ++files;
        QTextDocument document;
        ReadRtf(rtf, document);
        const QByteArray rtfOut = WriteRtf(document, true);
        const auto written = Model(rtfOut);
        const std::string name = entry.path().filename().string();
        // The native format must be stable: written, read and written again, it must give the same
        // bytes, and the RTF from the reread document must equal the first RTF output.
        const QByteArray native = WriteNative(document);
        QTextDocument again;
        ReadNative(native, again);
        EXPECT_EQ(WriteNative(again), native) << name;
        EXPECT_EQ(WriteRtf(again, true), rtfOut) << name << ": the native format lost something";
        // A difference in words is recorded instead of failing at once; a small share of files is
        // tolerated below.
        if (Words(DocumentText(*written)) != Words(DocumentText(original)))
            differing.push_back(name);
        // Links and bookmark names are compared in order and must match exactly, file by file.
        EXPECT_EQ(Links(*written), Links(original)) << name;
        EXPECT_EQ(BookmarkNames(*written), BookmarkNames(original)) << name;
    }
    // The counts are printed even when the test passes, so each run shows how many files differ.
    std::cout << files << " files, " << differing.size() << " with other words\n";
    for (const std::string& name : differing)
        std::cout << "words differ: " << name << '\n';
    // This guards against an empty or fully unreadable corpus passing silently.
    ASSERT_GT(files, 0);
    // At most one file in a hundred may differ. With 250 files, 2 differing pass (200 ≤ 250) and 3
    // fail (300 > 250).
    EXPECT_LE(differing.size() * 100, static_cast<size_t>(files))
        << differing.size() << " of " << files << " files differ";
}

} // namespace
} // namespace kvelo::richedit
