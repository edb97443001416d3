/*
 * Tests the rich-editor cleanup routines on a QTextEdit document: choosing and converting picture
 * formats, listing pictures and replacing them in place, turning "~"-delimited forms or a
 * selection into borderless one-cell tables, repairing link tags, and converting the tables and
 * fonts of old documents. Documents are built through the Editor wrapper and the sample pictures,
 * including a small metafile from WmfBuilder. Results are read back through cursors and character
 * formats. Several tests then undo once to check that the whole change formed a single undo step.
 */
#include "richedit/Cleanup.h"
#include "metafile/MetafileBuilder.h"
#include "richedit/RichDocument.h"
#include "richedit/RtfBridge.h"
#include "richedit/RvItems.h"
#include "rtfengine/model/Image.h"
#include "richedit/SamplePictures.h"

#include <QBuffer>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <gtest/gtest.h>

#include <cmath>

namespace kvelo::richedit {
namespace {

using namespace samples;

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

// TRichPicture stores Kind as an int, so expected kinds are cast before comparing.
int KindOf(TPictureKind kind) {
    return static_cast<int>(kind);
}

// A fixed widget size and a page one million units tall keep the whole test document on one page,
// so layout-dependent widths stay predictable.
struct Editor {
    Editor() {
        edit.resize(400, 200);
        edit.document()->setPageSize(QSizeF(380, 1e6));
    }
    QTextDocument& Doc() { return *edit.document(); }
    QTextCursor End() {
        QTextCursor cursor(&Doc());
        cursor.movePosition(QTextCursor::End);
        return cursor;
    }
    // Sets the widget's own cursor, since ConvertToDOSBlank works on the edit's selection and does
    // nothing without one.
    void Select(int start, int end) {
        QTextCursor cursor(&Doc());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
    }
    // Only direct children of the root frame are collected, so tables nested in cells are not
    // counted.
    QVector<QTextTable*> Tables() {
        QVector<QTextTable*> tables;
        for (QTextFrame* frame : Doc().rootFrame()->childFrames())
            if (auto* table = qobject_cast<QTextTable*>(frame)) tables << table;
        return tables;
    }
    QString CellText(QTextTable& table, int row, int column) {
        const QTextTableCell cell = table.cellAt(row, column);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        // selectedText separates paragraphs with U+2029; replacing it with "\n" lets cells be
        // compared with the plain strings in the cases.
        return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }

    QTextEdit edit;
};

// A placeable WMF of 1 x 1 inch, red in its top-left quarter.
TRichPicture WmfPicture() {
    using namespace metafile::testing;
    WmfBuilder w(1000, 0, 0, 1000, 1000);
    w.record(0x02FC, {0, 0xFF, 0, 0}).record(0x02FA, {5, 0, 0, 0, 0});
    w.record(0x012D, {0}).record(0x012D, {1}).record(0x041B, {500, 500, 0, 0});
    const Bytes bytes = w.finish();
    TRichPicture picture;
    picture.Bytes = QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    picture.Kind = KindOf(TPictureKind::Wmf);
    // The 80 x 60 display size and the "url=7" tag are the values that replacement and conversion
    // are checked to keep.
    picture.Width = 80;
    picture.Height = 60;
    picture.Tag = Q("url=7");
    return picture;
}

// ---- Picture forms ---------------------------------------------------------

TEST(PictureForms, BestFormIsStrictlySmallestWithTheOriginalFirst) {
    struct Case {
        const char* what;
        // -1 marks a form that cannot be written; in every case that is GIF.
        qint64 sizes[kPictureFormCount]; // original, JPG, PNG, GIF, BMP
        TPictureForm best;
    };
    // The original must be strictly beaten: {1000, 1200, 900, -1, 3000} gives PNG because only 900
    // is below 1000. A tie with the original keeps it, and a JPG/PNG tie goes to JPG, which comes
    // first.
    const Case cases[] = {
        {"only PNG smaller", {1000, 1200, 900, -1, 3000}, TPictureForm::Png},
        {"none smaller", {500, 800, 600, -1, 3000}, TPictureForm::Keep},
        {"a tie keeps the original", {500, 500, 600, -1, 3000}, TPictureForm::Keep},
        {"JPG and PNG tie: JPG", {5000, 700, 700, -1, 3000}, TPictureForm::Jpeg},
        {"BMP smallest", {5000, 900, 800, -1, 100}, TPictureForm::Bmp},
        {"no GIF writer: GIF never proposed", {5000, 900, 800, -1, 3000}, TPictureForm::Png},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BestForm(c.sizes), c.best);
    }
}

TEST(PictureForms, BestFormatOfABitmap) {
    struct Case {
        const char* what;
        QImage image;
        TPictureKind kind;
    };
    const Case cases[] = {
        {"100x100 of one colour", OneColour(100, 100), TPictureKind::Png},
        {"a photograph", Photograph(), TPictureKind::Jpeg},
        {"1x1: neither beats BMP", OneColour(1, 1), TPictureKind::Dib},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TRichPicture best = ConvertToBestFormat(c.image);
        EXPECT_EQ(best.Kind, KindOf(c.kind));
        // Whatever form is chosen, the encoded bytes must decode to the source image's size.
        EXPECT_EQ(QImage::fromData(best.Bytes).size(), c.image.size());
    }
}

TEST(PictureForms, ConvertToEachForm) {
    const TRichPicture bmp = BmpPicture(OneColour(30, 20), Q("Seal"));
    for (TPictureForm form : {TPictureForm::Jpeg, TPictureForm::Png, TPictureForm::Bmp}) {
        // The empty QSize means no display size is imposed, so the bitmap keeps its own 30 x 20
        // pixels.
        const auto converted = ConvertTo(bmp, {}, form);
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted->Name, Q("Seal"));
        EXPECT_EQ(PictureDisplaySize(*converted), QSize(30, 20));
        EXPECT_EQ(PictureImage(*converted, {}).size(), QSize(30, 20));
    }
    EXPECT_FALSE(ConvertTo(bmp, {}, TPictureForm::Keep));
    // Keep and Gif, like undecodable bytes below, produce no result instead of a picture.
    EXPECT_FALSE(ConvertTo(bmp, {}, TPictureForm::Gif));
    TRichPicture broken = bmp;
    broken.Bytes = "not a picture";
    EXPECT_FALSE(ConvertTo(broken, {}, TPictureForm::Png));
}

TEST(PictureForms, MetafileIsDrawnAtItsDisplaySize) {
    // The metafile is drawn at the requested 80 x 60, so its top-left red quarter covers pixel
    // (10, 10), and the bottom-right pixel (70, 50) stays on the white background.
    const auto png = ConvertTo(WmfPicture(), QSize(80, 60), TPictureForm::Png);
    ASSERT_TRUE(png);
    const QImage image = QImage::fromData(png->Bytes);
    ASSERT_EQ(image.size(), QSize(80, 60));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(70, 50), QColor(Qt::white));
}

// ---- The dialog's picture list and replacement ----------------------------

TEST(PictureList, UnnamedPicturesAreNumberedAmongAllPictures) {
    Editor e;
    QTextCursor cursor = e.End();
    // Four pictures: unnamed, named Seal, unnamed inside a table cell, and unnamed after the
    // table.
    InsertPicture(cursor, BmpPicture(OneColour(4, 4)));
    InsertPicture(cursor, BmpPicture(OneColour(4, 4), Q("Seal")));
    QTextTable* table = cursor.insertTable(1, 1);
    QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
    InsertPicture(cell, BmpPicture(OneColour(4, 4)));
    // The cursor was left before the table, so it is moved to the end to put the fourth picture
    // after the table.
    cursor = e.End();
    InsertPicture(cursor, BmpPicture(OneColour(4, 4)));
    QStringList names;
    for (const TPictureEntry& entry : ListPictures(e.Doc()))
        names << entry.Name;
    // Numbers count every picture, named ones and those in cells included; Seal takes second
    // place, so no Pic_2 exists.
    EXPECT_EQ(names, (QStringList{Q("Pic_1"), Q("Seal"), Q("Pic_3"), Q("Pic_4")}));
}

TEST(PictureList, ReplacementKeepsNameTagAndSizeAndIsOneUndoStep) {
    Editor e;
    QTextCursor cursor = e.End();
    // The leading "a" puts the picture at position 1, so the test does not rely on position 0.
    cursor.insertText(Q("a"));
    TRichPicture original = WmfPicture();
    original.Name = Q("Scheme");
    InsertPicture(cursor, original);
    const QVector<TPictureEntry> pictures = ListPictures(e.Doc());
    ASSERT_EQ(pictures.size(), 1);
    const auto converted = ConvertTo(original, QSize(80, 60), TPictureForm::Jpeg);
    ASSERT_TRUE(converted);
    ReplacePictures(e.edit, {{pictures[0].Position, *converted}});

    QTextCursor at(&e.Doc());
    // A cursor's charFormat describes the character before its position, so Position + 1 reads the
    // picture itself.
    at.setPosition(pictures[0].Position + 1);
    const TRichPicture now = PictureOf(at.charFormat());
    EXPECT_EQ(now.Kind, KindOf(TPictureKind::Jpeg));
    EXPECT_EQ(now.Name, Q("Scheme"));
    EXPECT_EQ(now.Tag, Q("url=7"));
    EXPECT_EQ(QSize(now.Width, now.Height), QSize(80, 60));
    e.Doc().undo();
    at.setPosition(pictures[0].Position + 1);
    // A single undo brings back the metafile, so the whole replacement was one undo step.
    EXPECT_EQ(PictureOf(at.charFormat()).Kind, KindOf(TPictureKind::Wmf));
}

TEST(PictureList, ConvertBmpToJpgReplacesBitmapsAndMetafilesOnly) {
    Editor e;
    QTextCursor cursor = e.End();
    TRichPicture png;
    png.Bytes = Encoded(OneColour(10, 10), "PNG");
    png.Kind = KindOf(TPictureKind::Png);
    TRichPicture external;
    external.Name = Q("123");
    external.External = true;
    external.Kind = KindOf(TPictureKind::Dib);
    // Five pictures: a one-colour bitmap, a photograph bitmap, the metafile, an already PNG
    // picture and an external picture with no bytes.
    for (const TRichPicture& picture : {BmpPicture(OneColour(100, 100), Q("One")),
                                        BmpPicture(Photograph()), WmfPicture(), png, external})
        InsertPicture(cursor, picture);

    // Three are converted: both bitmaps and the metafile. The PNG and the external picture are
    // left alone.
    EXPECT_EQ(ConvertBmpToJpg(e.edit), 3);
    QVector<TRichPicture> now;
    for (const TPictureEntry& entry : ListPictures(e.Doc())) {
        QTextCursor at(&e.Doc());
        at.setPosition(entry.Position + 1);
        now << PictureOf(at.charFormat());
    }
    ASSERT_EQ(now.size(), 5);
    // The name notwithstanding, each converted picture takes its smallest form, which is PNG for
    // the one-colour bitmap and keeps its name.
    EXPECT_EQ(now[0].Kind, KindOf(TPictureKind::Png));
    EXPECT_EQ(now[0].Name, Q("One"));
    EXPECT_EQ(now[1].Kind, KindOf(TPictureKind::Jpeg));
    EXPECT_EQ(now[2].Kind, KindOf(TPictureKind::Png)); // a metafile of one colour patch
    EXPECT_EQ(QSize(now[2].Width, now[2].Height), QSize(80, 60));
    EXPECT_EQ(now[2].Tag, Q("url=7"));
    EXPECT_EQ(now[3].Bytes, png.Bytes);
    EXPECT_TRUE(now[4].External);
}

TEST(PictureList, ConvertedPicturesSurviveRtf) {
    for (TPictureForm form : {TPictureForm::Jpeg, TPictureForm::Png, TPictureForm::Bmp}) {
        SCOPED_TRACE(int(form));
        Editor e;
        QTextCursor cursor = e.End();
        InsertPicture(cursor, WmfPicture());
        const auto converted = ConvertTo(WmfPicture(), QSize(80, 60), form);
        ASSERT_TRUE(converted);
        // The metafile is the document's only character, so it sits at position 0.
        ReplacePictures(e.edit, {{0, *converted}});

        QTextDocument read;
        // A round trip through RTF into a separate document, so the check covers what was saved
        // and not the editor's memory.
        ReadRtf(WriteRtf(e.Doc(), true), read);
        const QVector<TPictureEntry> pictures = ListPictures(read);
        ASSERT_EQ(pictures.size(), 1);
        QTextCursor at(&read);
        at.setPosition(pictures[0].Position + 1);
        const TRichPicture picture = PictureOf(at.charFormat());
        const QImage image = PictureImage(picture, {});
        EXPECT_EQ(image.size(), QSize(80, 60));
        EXPECT_EQ(PictureDisplaySize(picture), QSize(80, 60));
    }
}

// ---- Blank forms -----------------------------------------------------------

// Paragraphs of `text` ("\n" between them); "|" puts the rest into a 1x1 table.
void Fill(Editor& e, const char* text) {
    // Only the text before the first "|" goes into the body and only the second part into the
    // cell; any later parts are ignored. Each "\n" becomes a paragraph break when inserted.
    const QStringList parts = Q(text).split(QLatin1Char('|'));
    QTextCursor cursor = e.End();
    cursor.insertText(parts[0]);
    if (parts.size() > 1) {
        QTextTable* table = cursor.insertTable(1, 1);
        table->cellAt(0, 0).firstCursorPosition().insertText(parts[1]);
    }
}

TEST(BlankForms, ConvertAllBlanks) {
    struct Case {
        const char* what;
        const char* text;
        QVector<TBlankMessage> messages;
        // Counts Fill's own table too, so a case with a "|" starts with one.
        int tables;       // top-level tables afterwards
        const char* cell; // text of the first table's cell ("" when none)
        int markersLeft;
    };
    // "~" lines delimit a form, whose lines between them become one cell; markers are removed when
    // the form converts. A missing closing marker extends the form to the end and reports NoEnd. A
    // closing marker inside a cell reports PlaceError and leaves both markers and Fill's table
    // unchanged.
    const Case cases[] = {
        {"no marker: unchanged", "plain\ntext", {}, 0, "", 0},
        {"one form",
         "head\n~\nName   ____\nDate   ____\n~\ntail",
         {},
         1,
         "Name   ____\nDate   ____",
         0},
        {"no closing marker: to the end",
         "head\n~\nName   ____\nDate",
         {TBlankMessage::NoEnd},
         1,
         "Name   ____\nDate",
         0},
        {"two forms", "~\nA\n~\nmiddle\n~\nB\n~", {}, 2, "A", 0},
        {"the closing marker in a table cell",
         "head\n~\nform\n|in ~ cell",
         {TBlankMessage::PlaceError},
         1,
         "in ~ cell",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e;
        Fill(e, c.text);
        const int tablesBefore = int(e.Tables().size());
        QVector<TBlankMessage> messages;
        ConvertAllBlanks(e.edit, [&](TBlankMessage m) { messages << m; });
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(e.Tables().size(), c.tables);
        EXPECT_EQ(e.Doc().toPlainText().count(QLatin1Char('~')), c.markersLeft);
        if (e.Tables().isEmpty()) continue;
        EXPECT_EQ(e.CellText(*e.Tables()[0], 0, 0), Q(c.cell));
        // Only tables created by the conversion are required to be borderless and centred; Fill's
        // table keeps its default format.
        if (c.tables > tablesBefore) {
            const QTextTableFormat format = e.Tables()[0]->format();
            EXPECT_EQ(format.border(), 0);
            EXPECT_EQ(format.alignment(), Qt::AlignHCenter);
        }
    }
}

TEST(BlankForms, SelectionBecomesANoWrapTableAsWideAsItsWidestLine) {
    Editor e;
    Fill(e, "before\nshort\na much longer line\nafter");
    const QString text = e.Doc().toPlainText();
    const int start = int(text.indexOf(Q("short")));
    // The selection ends at the start of "after", so it covers the "short" and "a much longer
    // line" paragraphs.
    e.Select(start, int(text.indexOf(Q("after"))));
    ConvertToDOSBlank(e.edit);

    ASSERT_EQ(e.Tables().size(), 1);
    QTextTable& table = *e.Tables()[0];
    EXPECT_EQ(e.CellText(table, 0, 0), Q("short\na much longer line"));
    const QFontMetricsF metrics(e.Doc().defaultFont());
    // The fixed width is the widest selected line plus one space in the document's default font;
    // the test allows 1.0 for rounding.
    const qreal expected = metrics.horizontalAdvance(Q("a much longer line")) +
                           metrics.horizontalAdvance(QLatin1Char(' '));
    EXPECT_EQ(table.format().width().type(), QTextLength::FixedLength);
    EXPECT_NEAR(table.format().width().rawValue(), expected, 1.0);
    // Each paragraph of the cell must be left-aligned and kept from wrapping, so a line never
    // breaks inside the fixed width.
    for (QTextBlock block = table.cellAt(0, 0).firstCursorPosition().block();
         block.position() <= table.cellAt(0, 0).lastCursorPosition().position();
         block = block.next()) {
        EXPECT_TRUE(block.blockFormat().nonBreakableLines());
        EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    }
    e.Doc().undo();
    EXPECT_TRUE(e.Tables().isEmpty());
    // A single undo restores the text exactly and removes the table.
    EXPECT_EQ(e.Doc().toPlainText(), text);
}

TEST(BlankForms, TheTableTakesThePlaceOfTheFormsLines) {
    Editor e;
    Fill(e, "head\n~\nA  1\nB  2\n~\ntail");
    ConvertAllBlanks(e.edit, [](TBlankMessage) {});
    QStringList outside;
    for (QTextBlock block = e.Doc().begin(); block.isValid(); block = block.next())
        if (!QTextCursor(block).currentTable()) outside << block.text();
    // The form's lines appear only inside the table; outside it, apart from head and tail, the
    // marker lines leave two paragraphs holding a single space.
    EXPECT_EQ(outside, (QStringList{Q("head"), Q(" "), Q(" "), Q("tail")}));
}

TEST(BlankForms, NothingWithoutASelection) {
    Editor e;
    Fill(e, "text");
    ConvertToDOSBlank(e.edit);
    EXPECT_TRUE(e.Tables().isEmpty());
    EXPECT_EQ(e.Doc().toPlainText(), Q("text"));
}

// ---- Link tags -------------------------------------------------------------

TEST(LinkTags, FixHyperlinks) {
    struct Case {
        const char* tag;
        bool anchor;
        const char* fixedTag;
        bool fixedAnchor;
    };
    // Blanks and control characters at both ends of the part before "#" are dropped, and a tag
    // without "#" is left alone. A tag with "url=" gets the link flag, and a tag without one does
    // not.
    const Case cases[] = {
        {"url=12345 #A_1", true, "url=12345#A_1", true},  // blank before "#"
        {"url=12345\t#A_1", true, "url=12345#A_1", true}, // control character too
        {" url=12345 #A_1", true, "url=12345#A_1", true}, // both ends of the part before "#"
        {"url=12345 x", true, "url=12345 x", true},       // no "#": not touched
        {"url=12345", false, "url=12345", true},          // a url without the link flag
        {"name=a", false, "name=a", false},               // no url: no link flag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Editor e;
        QTextCharFormat format;
        SetItemTag(format, Q(c.tag));
        format.setAnchor(c.anchor);
        QTextCursor cursor = e.End();
        cursor.insertText(Q("link"), format);
        const bool changed = FixHyperlinks(e.edit);
        // Position 2 lies inside "link", so charFormat reads the format applied to it.
        cursor.setPosition(2);
        EXPECT_EQ(ItemTagOf(cursor.charFormat()), Q(c.fixedTag));
        EXPECT_EQ(cursor.charFormat().isAnchor(), c.fixedAnchor);
        // FixHyperlinks must return true exactly when it changed either the tag or the link flag.
        EXPECT_EQ(changed, Q(c.tag) != Q(c.fixedTag) || c.anchor != c.fixedAnchor);
    }
}

// ---- Tables ----------------------------------------------------------------

QTextTable* AddTable(Editor& e, int rows, int columns, QVector<int> widthsPx,
                     const char* firstCell) {
    // Each column gets a fixed width in pixels, and the table a fixed total of 400.
    QTextCursor cursor = e.End();
    QTextTableFormat format;
    QVector<QTextLength> constraints;
    for (int px : widthsPx)
        constraints << QTextLength(QTextLength::FixedLength, px);
    format.setColumnWidthConstraints(constraints);
    format.setWidth(QTextLength(QTextLength::FixedLength, 400));
    QTextTable* table = cursor.insertTable(rows, columns, format);
    table->cellAt(0, 0).firstCursorPosition().insertText(Q(firstCell));
    return table;
}

QVector<QTextLength> Widths(const QTextTable& table) {
    return table.format().columnWidthConstraints();
}

TEST(OldDocuments, TablesGetRelativeWidthsUnlessTheFirstCellStartsWithAStar) {
    struct Case {
        const char* what;
        QVector<int> widthsPx;
        const char* firstCell;
        const char* cellAfter;
        QVector<QTextLength> widthsAfter;
        QTextLength tableWidth;
    };
    const QTextLength full(QTextLength::PercentageLength, 100);
    const QTextLength fixed(QTextLength::FixedLength, 400);
    const auto pc = [](qreal v) { return QTextLength(QTextLength::PercentageLength, v); };
    const auto px = [](qreal v) { return QTextLength(QTextLength::FixedLength, v); };
    // Pixel widths become whole percentages of the total: 300 and 100 of 400 give 75 and 25, and
    // three 100s give 33 each. A first cell starting with "*" after blanks loses the star and its
    // blanks, and the table keeps its fixed widths. Every table is centred either way.
    const Case cases[] = {
        {"300 and 100", {300, 100}, "x", "x", {pc(75), pc(25)}, full},
        {"thirds", {100, 100, 100}, "x", "x", {pc(33), pc(33), pc(33)}, full},
        {"star", {300, 100}, "  *Title ", "Title", {px(300), px(100)}, fixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e;
        QTextTable* table = AddTable(e, 2, int(c.widthsPx.size()), c.widthsPx, c.firstCell);
        ConvertOldDocument(e.edit, odRelativeWidths | odCentreTables, [](TBlankMessage) {});
        EXPECT_EQ(e.CellText(*table, 0, 0), Q(c.cellAfter));
        EXPECT_EQ(Widths(*table), c.widthsAfter);
        EXPECT_EQ(table->format().width(), c.tableWidth);
        EXPECT_EQ(table->format().alignment(), Qt::AlignHCenter);
    }
}

TEST(OldDocuments, FontNamesAndOneUndoStep) {
    Editor e;
    QTextCharFormat uz;
    uz.setFontFamilies({Q("Vazuri Times New Roman Uz")});
    QTextCharFormat mono;
    mono.setFontFamilies({Q("Vazuri Courier New Uz")});
    QTextCursor cursor = e.End();
    cursor.insertText(Q("a"), uz);
    cursor.insertText(Q("b"), mono);
    cursor.insertText(Q("~"));
    // Both flags in one call: the test checks that the font renames and the blank-form handling of
    // the lone "~" undo together in one step.
    ConvertOldDocument(e.edit, odFontNames | odBlankForms, [](TBlankMessage) {});
    QTextCursor at(&e.Doc());
    at.setPosition(1);
    EXPECT_EQ(at.charFormat().fontFamilies().toStringList(), QStringList{Q("Times New Roman")});
    at.setPosition(2);
    EXPECT_EQ(at.charFormat().fontFamilies().toStringList(), QStringList{Q("Courier New")});
    e.Doc().undo();
    at.setPosition(1);
    EXPECT_EQ(at.charFormat().fontFamilies().toStringList(),
              QStringList{Q("Vazuri Times New Roman Uz")});
    // After the single undo the text is unchanged, so the "~" was part of that same step.
    EXPECT_EQ(e.Doc().toPlainText(), Q("ab~"));
}

// A two-column table whose second row is merged and whose third row holds a nested three-column
// table, plus a separate three-column table at the top level.
TEST(MainTable, TwoColumnsGetFixedWidthsNestedTablesFullWidth) {
    Editor e;
    QTextTable* main = AddTable(e, 3, 2, {200, 200}, "text");
    main->mergeCells(1, 0, 1, 2); // the second row: one cell over both columns
    QTextCursor inCell = main->cellAt(2, 0).firstCursorPosition();
    QTextTable* nested = inCell.insertTable(1, 3);
    QTextTable* three = AddTable(e, 1, 3, {10, 20, 30}, "x");
    const QTextTableFormat threeBefore = three->format();

    EXPECT_TRUE(FormatMainTable(e.edit));
    const QVector<QTextLength> widths = Widths(*main);
    ASSERT_EQ(widths.size(), 2);
    // The two columns get fixed widths of 605 and 100.
    EXPECT_EQ(widths[0], QTextLength(QTextLength::FixedLength, 605));
    EXPECT_EQ(widths[1], QTextLength(QTextLength::FixedLength, 100));
    EXPECT_EQ(main->cellAt(1, 0).columnSpan(), 2); // 605 + 100 = 705 for the merged row
    EXPECT_EQ(main->format().width(), QTextLength(QTextLength::PercentageLength, 100));
    // The nested table is stretched to full width, while the separate three-column table stays
    // exactly as it was.
    EXPECT_EQ(nested->format().width(), QTextLength(QTextLength::PercentageLength, 100));
    EXPECT_EQ(three->format(), threeBefore);
    EXPECT_FALSE(FormatMainTable(e.edit)); // nothing left to change
}

} // namespace
} // namespace kvelo::richedit
