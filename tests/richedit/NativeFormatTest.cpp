/*
 * Checks the native writer and reader against each other and against hand-built byte bodies.
 * Builder functions fill a QTextDocument through a cursor. The round-trip test writes each
 * document with both compressions, reads it into a fresh document and compares the two through
 * DescribeDocument, a text dump of frames, cells, blocks, lists, fragments and format properties
 * that does not use the writer. The helpers Body, Record, Numbers, BasicFormats, Block and Root
 * assemble bodies byte by byte. Later tests use them to feed the reader unknown records, newer
 * versions, malformed or truncated input and deep nesting, and expect the bad ones to throw
 * TNativeFormatError.
 */
#include "richedit/NativeFormat.h"
#include "richedit/NativeCodec.h"
#include "richedit/RichDocument.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <gtest/gtest.h>

#include <functional>

namespace kvelo::richedit {
namespace {

using native::TByteWriter;

// Everything a document holds, written out so two documents can be compared
// without the native writer: structure, text and every format property.
QString Describe(const QTextFormat& format) {
    // The output is the format type, then each property as a hex key and its QDebug text.
    // Properties come from a QMap, so they are listed in ascending key order whatever order they
    // were set in.
    QString text = QString::number(format.type()) + QLatin1Char('{');
    const QMap<int, QVariant> properties = format.properties();
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        // ObjectIndex numbers the format's object inside its own document, so it is left out of
        // the comparison.
        if (it.key() == QTextFormat::ObjectIndex) continue;
        QVariant value = it.value();
        // A float and a double of the same number print with different type names under QDebug.
        // Widening floats to double lets a property stored as float on one side and as double on
        // the other compare equal.
        if (value.typeId() == QMetaType::Float) value = value.toDouble();
        QString shown;
        QDebug(&shown) << value;
        text += QString::number(it.key(), 16) + QLatin1Char('=') + shown + QLatin1Char(';');
    }
    return text + QLatin1Char('}');
}

// Declared ahead because frames and their content describe each other recursively.
QString DescribeFrame(QTextFrame* frame, const QHash<QTextList*, int>& lists);

// Walks one frame level. A child frame recurses; a block adds its block and char formats, its list
// if it has one, then each fragment's text and char format on a line of its own.
QString DescribeContent(QTextFrame::iterator it, QHash<QTextList*, int>& lists) {
    QString text;
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            text += DescribeFrame(child, lists);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        text += QStringLiteral("\n[block ") + Describe(block.blockFormat()) +
                Describe(block.charFormat());
        if (QTextList* list = block.textList()) {
            // Lists are numbered in order of first appearance, so documents compare by structure
            // and not by pointer. With the Lists builder the numbered list is 0, the bullets are
            // 1, and the block after the bullet shows list 0 again.
            if (!lists.contains(list)) lists.insert(list, int(lists.size()));
            text += QStringLiteral(" list ") + QString::number(lists.value(list)) +
                    Describe(list->format());
        }
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            text += QStringLiteral("\n  '") + fragment.fragment().text() + QStringLiteral("' ") +
                    Describe(fragment.fragment().charFormat());
    }
    return text;
}

QString DescribeFrame(QTextFrame* frame, const QHash<QTextList*, int>& knownLists) {
    // Works on a copy: lists known outside keep their numbers inside this frame, but numbers given
    // to lists first met here do not carry back to the enclosing content.
    QHash<QTextList*, int> lists = knownLists;
    QString text = QStringLiteral("\n[frame ") + Describe(frame->frameFormat());
    // Tables are walked cell by cell rather than through their blocks, so spans and cell formats
    // appear in the dump.
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        for (int row = 0; row < table->rows(); ++row)
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                // Inside a merged area cellAt returns the spanning cell for every covered
                // position. Only the position where that cell starts is described, so a 1x2 span
                // at (0,0) appears once, as cell 0 0 1 2.
                if (cell.row() != row || cell.column() != column) continue;
                text += QStringLiteral("\n[cell %1 %2 %3 %4 ")
                            .arg(row)
                            .arg(column)
                            .arg(cell.rowSpan())
                            .arg(cell.columnSpan()) +
                        Describe(cell.format()) + DescribeContent(cell.begin(), lists);
            }
    } else {
        text += DescribeContent(frame->begin(), lists);
    }
    // The closing bracket marks where the frame ends, so the nesting shows in the text.
    return text + QStringLiteral("]");
}

QString DescribeDocument(const QTextDocument& document) {
    return DescribeFrame(document.rootFrame(), {});
}

QByteArray PngBytes(int side) {
    // The PNG signature followed by side filler bytes; 300 gives a 308-byte run that is easy to
    // count in written output.
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    bytes += QByteArray(side, 'p');
    return bytes;
}

TRichPicture Embedded(const QString& name) {
    TRichPicture picture;
    // Every embedded picture built here carries identical bytes, which the repeated-picture test
    // relies on.
    picture.Bytes = PngBytes(300);
    picture.Name = name;
    picture.Width = 40;
    picture.Height = 30;
    return picture;
}

TRichPicture External(const QString& name) {
    TRichPicture picture;
    // An external picture is given only a name and a tag, with no Bytes.
    picture.External = true;
    picture.Name = name;
    picture.Tag = QStringLiteral("url=777");
    return picture;
}

QTextCharFormat Bold() {
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    return format;
}

// Puts many char and block properties on two paragraphs, including the custom StyleProtected and
// ParaBorder properties, a negative text indent, a translucent background and two kinds of tab
// stop.
void Styles(QTextCursor& cursor) {
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Serif")});
    format.setFontPointSize(13.5);
    format.setFontItalic(true);
    format.setFontUnderline(true);
    format.setFontStrikeOut(true);
    format.setForeground(QColor(200, 10, 20));
    format.setBackground(QColor(250, 250, 0, 128));
    format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    format.setProperty(StyleProtected, true);
    cursor.insertText(QStringLiteral("Заголовок "), format);
    cursor.insertText(QStringLiteral("bold"), Bold());
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignJustify);
    block.setLeftMargin(12);
    block.setRightMargin(6.5);
    block.setTextIndent(-10);
    block.setTopMargin(3);
    block.setBottomMargin(4);
    block.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    block.setNonBreakableLines(true);
    block.setBackground(Qt::lightGray);
    block.setTabPositions({QTextOption::Tab(40, QTextOption::RightTab),
                           QTextOption::Tab(80, QTextOption::DelimiterTab, QChar(u','))});
    // ParaBorderSides holds a bit mask; 1 | 8 sets two of its bits.
    block.setProperty(ParaBorderSides, 1 | 8);
    block.setProperty(ParaBorderWidth, 2);
    block.setProperty(ParaBorderColor, QColor(Qt::blue));
    block.setProperty(ParaBorderOffset, 3);
    block.setProperty(ParaStyleProtected, true);
    // The block format goes to the new second paragraph, and Bold becomes that block's char
    // format, separate from its fragment formats.
    cursor.insertBlock(block, Bold());
    // The line separator keeps both lines in one block and the tab is ordinary text, so the
    // fragment text must survive unchanged.
    cursor.insertText(QStringLiteral("line") + QChar(QChar::LineSeparator) +
                      QStringLiteral("second\tafter tab"));
}

// Leaves the blocks as one (numbered), bullet, two (numbered again), so a list's identity must
// survive a block that belongs to another list.
void Lists(QTextCursor& cursor) {
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    numbers.setIndent(2);
    numbers.setNumberPrefix(QStringLiteral("("));
    numbers.setNumberSuffix(QStringLiteral(")"));
    QTextList* first = cursor.insertList(numbers);
    cursor.insertText(QStringLiteral("one"));
    cursor.insertBlock();
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    // insertList turns the empty block just created inside the numbered list into the first item
    // of a new bullet list.
    cursor.insertList(bullets);
    cursor.insertText(QStringLiteral("bullet"));
    cursor.insertBlock();
    first->add(cursor.block()); // the numbered list goes on after the bullet
    cursor.insertText(QStringLiteral("two"));
}

// A 3x3 table after a paragraph. It has three kinds of column width, a span across two columns, a
// span across two rows, one cell with its own border and padding, a checkpoint and two paragraphs
// in one cell, and a nested table.
void TableWithSpans(QTextCursor& cursor) {
    cursor.insertText(QStringLiteral("before"));
    QTextTableFormat format;
    format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 25),
                                      QTextLength(QTextLength::FixedLength, 120),
                                      QTextLength(QTextLength::VariableLength, 0)});
    format.setBorder(1.5);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Dashed);
    format.setCellPadding(4);
    format.setCellSpacing(0);
    format.setAlignment(Qt::AlignHCenter);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 90));
    format.setBorderCollapse(true);
    QTextTable* table = cursor.insertTable(3, 3, format);
    // Cell (0,0) spans two columns and covers (0,1).
    table->mergeCells(0, 0, 1, 2);
    // Cell (1,2) spans two rows and covers (2,2); the cell format below goes to this merged cell.
    table->mergeCells(1, 2, 2, 1);
    QTextTableCellFormat cellFormat;
    cellFormat.setLeftBorder(2);
    cellFormat.setLeftBorderBrush(Qt::red);
    cellFormat.setLeftBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    cellFormat.setTopPadding(5);
    cellFormat.setBackground(QColor(230, 240, 255));
    cellFormat.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    table->cellAt(1, 2).setFormat(cellFormat);
    QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
    cell.insertText(QStringLiteral("wide"), Bold());
    cell = table->cellAt(1, 2).firstCursorPosition();
    cell.insertText(QStringLiteral("tall"));
    InsertCheckpoint(cell, QStringLiteral("bm_InCell"));
    cell.insertBlock();
    cell.insertText(QStringLiteral("second paragraph"));
    cell = table->cellAt(2, 0).firstCursorPosition();
    // A nested 1x2 table in cell (2,0), with text only in its second cell, so an empty cell is
    // written as well.
    cell.insertTable(1, 2)->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("in"));
    // One past the table's last position is the block after the table frame, so "after" lands
    // outside the table.
    cursor.setPosition(table->lastPosition() + 1);
    cursor.insertText(QStringLiteral("after"));
}

void TablesBackToBack(QTextCursor& cursor) {
    // The second table is placed at the position just after the first, with no text typed between
    // them.
    QTextTable* first = cursor.insertTable(1, 1);
    cursor.setPosition(first->lastPosition() + 1);
    cursor.insertTable(2, 1);
}

void Pictures(QTextCursor& cursor) {
    cursor.insertText(QStringLiteral("pictures: "));
    // Two pictures with the same name and bytes, so sharing of repeated pictures is exercised in a
    // round trip.
    InsertPicture(cursor, Embedded(QStringLiteral("abc")));
    InsertPicture(cursor, Embedded(QStringLiteral("abc")));
    InsertPicture(cursor, External(QStringLiteral("00123")));
    // An embedded picture with an empty name and non-default Kind, extent and mapping fields, so
    // each of those fields must survive.
    TRichPicture metafile = Embedded(QString());
    metafile.Kind = 5;
    metafile.ExtentW = 2540;
    metafile.ExtentH = 1270;
    metafile.MappingMode = 8;
    InsertPicture(cursor, metafile);
}

void LinksCheckpointsAndBreaks(QTextCursor& cursor) {
    // A checkpoint at the very start of the document.
    InsertCheckpoint(cursor, QStringLiteral("bm_Top"));
    QTextCharFormat link;
    SetItemTag(link, QStringLiteral("url=12345#A_1,title=\"a b\""));
    cursor.insertText(QStringLiteral("linked words"), link);
    // An empty char format ends the link, so " plain" becomes a separate fragment with no tag.
    cursor.insertText(QStringLiteral(" plain"), QTextCharFormat());
    QTextBlockFormat pageBreak;
    pageBreak.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.insertBlock(pageBreak);
    cursor.insertText(QStringLiteral("next page"));
    QTextBlockFormat rule;
    // An empty block whose format carries only a trailing horizontal ruler width.
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                     QTextLength(QTextLength::PercentageLength, 100));
    cursor.insertBlock(rule);
}

void FramesAndBackground(QTextCursor& cursor) {
    // The root frame's format is fetched, changed and set back, so a document-wide background is
    // part of what must round-trip.
    QTextFrameFormat root = cursor.document()->rootFrame()->frameFormat();
    root.setBackground(QColor(255, 250, 240));
    cursor.document()->rootFrame()->setFrameFormat(root);
    cursor.insertText(QStringLiteral("outside"));
    QTextFrameFormat boxed;
    boxed.setBorder(1);
    boxed.setPadding(6);
    boxed.setPosition(QTextFrameFormat::FloatRight);
    QTextFrame* frame = cursor.insertFrame(boxed);
    cursor.insertText(QStringLiteral("inside"));
    // As with tables, one past the frame's last position is outside the frame.
    cursor.setPosition(frame->lastPosition() + 1);
    cursor.insertText(QStringLiteral("after"));
}

struct TDocumentCase {
    const char* name;
    std::function<void(QTextCursor&)> build;
};

// Each case builds on an empty document whose indent width is set to 33 by the round-trip test.
const TDocumentCase kDocuments[] = {
    {"empty", [](QTextCursor&) {}},
    {"styles", Styles},
    {"lists", Lists},
    {"table with spans", TableWithSpans},
    {"tables back to back", TablesBackToBack},
    {"pictures", Pictures},
    {"links checkpoints breaks", LinksCheckpointsAndBreaks},
    {"frames and background", FramesAndBackground},
    {"everything",
     [](QTextCursor& cursor) {
         using Part = void (*)(QTextCursor&);
         // Runs the builders one after another in one document. Moving to End and opening a new
         // block after each keeps the next part from starting inside the previous part's text.
         for (const Part part : {Styles, Lists, TableWithSpans, Pictures, LinksCheckpointsAndBreaks,
                                 FramesAndBackground}) {
             part(cursor);
             cursor.movePosition(QTextCursor::End);
             cursor.insertBlock();
         }
     }},
};

TEST(NativeFormat, DocumentsRoundTripExactly) {
    for (const TDocumentCase& item : kDocuments) {
        SCOPED_TRACE(item.name);
        QTextDocument document;
        // A non-default indent width checks that a document-level setting survives, not only
        // content.
        document.setIndentWidth(33);
        QTextCursor cursor(&document);
        item.build(cursor);
        for (const auto compression : {TNativeCompression::Deflate, TNativeCompression::None}) {
            const QByteArray bytes = WriteNative(document, compression);
            EXPECT_TRUE(IsNativeBody(bytes));
            QTextDocument back;
            ReadNative(bytes, back);
            EXPECT_EQ(DescribeDocument(back).toStdString(),
                      DescribeDocument(document).toStdString());
            // Writing the read-back document must give the same bytes again, so the output depends
            // only on what the document holds.
            EXPECT_EQ(WriteNative(back, compression), bytes);
            EXPECT_EQ(back.indentWidth(), 33);
            EXPECT_EQ(back.toPlainText(), document.toPlainText());
        }
    }
}

// Written uncompressed so the 308-byte picture run is visible; five insertions must leave exactly
// one copy in the body.
TEST(NativeFormat, RepeatedPictureIsStoredOnce) {
    QTextDocument document;
    QTextCursor cursor(&document);
    for (int i = 0; i < 5; ++i)
        InsertPicture(cursor, Embedded(QStringLiteral("same")));
    const QByteArray bytes = WriteNative(document, TNativeCompression::None);
    EXPECT_EQ(bytes.count(PngBytes(300)), 1);
}

TEST(NativeFormat, ExternalPictureCarriesNoBytes) {
    QTextDocument document;
    QTextCursor cursor(&document);
    InsertPicture(cursor, External(QStringLiteral("00123")));
    QTextDocument back;
    ReadNative(WriteNative(document), back);
    // The first fragment of the first block is the picture's object character, and its char format
    // holds the picture.
    const QTextCharFormat format = back.begin().begin().fragment().charFormat();
    ASSERT_TRUE(IsPicture(format));
    const TRichPicture picture = PictureOf(format);
    EXPECT_TRUE(picture.External);
    EXPECT_TRUE(picture.Bytes.isEmpty());
    // The property must be absent, not merely empty.
    EXPECT_FALSE(format.hasProperty(PictureBytes));
    EXPECT_EQ(picture.Name, QStringLiteral("00123"));
}

// Reading into a document that already has text must leave only the new content, an empty undo
// stack and no modified flag, while undo stays enabled for later edits.
TEST(NativeFormat, ReadingReplacesContentAndKeepsNoUndo) {
    QTextDocument source;
    QTextCursor(&source).insertText(QStringLiteral("new"));
    QTextDocument document;
    QTextCursor(&document).insertText(QStringLiteral("old text"));
    ReadNative(WriteNative(source), document);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("new"));
    EXPECT_FALSE(document.isUndoAvailable());
    EXPECT_FALSE(document.isModified());
    EXPECT_TRUE(document.isUndoRedoEnabled());
}

// Hand-made bodies: the header, then the records given.
QByteArray Body(const QByteArray& records, std::uint8_t major = 1) {
    // The header is 14 bytes: the 7-byte magic, the major version at index 7, the minor at 8, the
    // compression at 9, then the records' size at 10 to 13.
    QByteArray bytes("-8 KVRD");
    bytes += char(major);
    bytes += char(0);
    bytes += char(0); // stored
    for (int i = 0; i < 4; ++i)
        bytes += char(static_cast<std::uint32_t>(records.size()) >> (8 * i));
    return bytes + records;
}

QByteArray Format(QTextFormat::FormatType type, const QByteArray& properties = {}) {
    // A format payload: the format type in one byte, then the encoded properties.
    QByteArray payload(1, char(type));
    return payload + properties;
}

QByteArray Record(std::uint64_t tag, const QByteArray& payload) {
    TByteWriter out;
    // Uses the real writer's record framing, so hand-made records are framed the same way as
    // written ones.
    out.Record(tag, payload);
    return out.Data();
}

QByteArray Numbers(std::initializer_list<std::uint64_t> numbers) {
    TByteWriter out;
    for (const std::uint64_t number : numbers)
        out.Varint(number);
    return out.Data();
}

// Formats 0 block, 1 char, 2 frame, 3 table: enough for any content.
QByteArray BasicFormats() {
    // Index 3 is a frame-typed format carrying a default QTextTableFormat's properties, encoded by
    // the codec itself. The hostile cases need a table format at 3 and a plain frame format at 2.
    QTextTableFormat table;
    native::TBlobTable blobs;
    return Record(3, Format(QTextFormat::BlockFormat)) +
           Record(3, Format(QTextFormat::CharFormat)) +
           Record(3, Format(QTextFormat::FrameFormat)) +
           Record(3, Format(QTextFormat::FrameFormat,
                            native::EncodeProperties(table.properties(), blobs)));
}

QByteArray Block(const QByteArray& utf8) {
    // A block record with tag 16. The first number is the block format index (0, the block format)
    // and the third is the list field, where the hostile cases show that 1 names an undeclared
    // list. The UTF-8 text follows its byte length.
    return Record(16, Numbers({0, 1, 0, 1, std::uint64_t(utf8.size())}) + utf8);
}

QByteArray Root(const QByteArray& content) {
    // The document record, tag 5, whose first number is the root frame's format index, here 2, the
    // plain frame format.
    return Record(5, Numbers({2}) + content);
}

TEST(NativeFormat, RecordsAndValuesOfNewerWritersAreSkipped) {
    // A char format with a property of a value kind this reader does not know.
    const QByteArray unknownValue =
        Numbers({0x1234}) + QByteArray(1, char(200)) + Numbers({3}) + QByteArray("xyz");
    // Unknown tags sit before the formats, between two blocks inside the document record and after
    // it. The text must come out as if they were absent.
    const QByteArray records = Record(99, "future") + BasicFormats() +
                               Record(3, Format(QTextFormat::CharFormat, unknownValue)) +
                               Root(Block("one") + Record(77, "junk") + Block("two")) +
                               Record(100, "");
    QTextDocument document;
    ReadNative(Body(records), document);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("one\ntwo"));
}

TEST(NativeFormat, NewerMajorVersionIsRefusedWithAClearError) {
    QTextDocument document;
    try {
        // Major version 2, passed through Body's major parameter.
        ReadNative(Body(BasicFormats() + Root(Block("x")), 2), document);
        FAIL() << "read a newer major version";
    } catch (const TNativeFormatError& error) {
        EXPECT_NE(std::string(error.what()).find("newer version"), std::string::npos);
    }
    // A newer minor version is read.
    QByteArray minor = Body(BasicFormats() + Root(Block("x")));
    // Index 8 is the minor version byte; raising it alone must not stop the read.
    minor[8] = 7;
    ReadNative(minor, document);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("x"));
}

TEST(NativeFormat, HostileBodiesAreRefused) {
    const QByteArray formats = BasicFormats();
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"another program's -8 body", QByteArray("-8 \x01\x02\x03\x04 some other format")},
        {"short header", Body(QByteArray()).left(10)},
        {"no document record", Body(formats)},
        {"two documents", Body(formats + Root(Block("a")) + Root(Block("b")))},
        {"record longer than the body", Body(formats + Numbers({5, 1ull << 40}))},
        {"varint too long", Body(QByteArray(12, char(0xFF)))},
        {"format index beyond the table", Body(formats + Record(5, Numbers({9})))},
        {"block with a char format as its block format",
         Body(formats + Root(Record(16, Numbers({1, 1, 0}))))},
        {"list without a list format", Body(formats + Record(4, Numbers({0})))},
        {"block in a list never declared", Body(formats + Root(Record(16, Numbers({0, 1, 1}))))},
        {"paragraph break inside a fragment", Body(formats + Root(Block("a\nb")))},
        {"frame marker inside a fragment", Body(formats + Root(Block("a\xef\xb7\x90")))},
        {"huge table", Body(formats + Root(Record(17, Numbers({3, 1u << 20, 1u << 20}))))},
        {"table larger than its bytes", Body(formats + Root(Record(17, Numbers({3, 100, 100}))))},
        {"table with a plain frame format", Body(formats + Root(Record(17, Numbers({2, 1, 1}))))},
        {"frame with a table format", Body(formats + Root(Record(18, Numbers({3}))))},
        {"cell outside the table",
         Body(formats + Root(Record(17, Numbers({3, 1, 1}) + Record(32, Numbers({1, 0, 1, 1, 1})))))},
        {"cell span beyond the table",
         Body(formats + Root(Record(17, Numbers({3, 2, 2}) + Record(32, Numbers({1, 1, 2, 1, 1})))))},
        {"overlapping cells",
         Body(formats + Root(Record(17, Numbers({3, 2, 2}) + Record(32, Numbers({0, 0, 2, 2, 1})) +
                                           Record(32, Numbers({0, 1, 2, 1, 1})))))},
        {"blob count huge", Body(Record(3, Format(QTextFormat::CharFormat,
                                                  Numbers({0x100, 10, 1ull << 60}))))},
        {"picture index beyond the blobs",
         Body(Record(3, Format(QTextFormat::CharFormat, Numbers({0x100, 5, 1, 0}))) + formats +
              Root(Block("x")))},
        {"deflated body size beyond what deflate gives", [] {
             // Marks the body as deflated and sets the top size byte, so the declared size becomes
             // 0x7F000003 for the 3 record bytes, far more than inflating them could give.
             QByteArray bytes = Body("abc");
             bytes[9] = 1;
             bytes[13] = char(0x7F);
             return bytes;
         }()},
        {"deflated body damaged", [] {
             QByteArray bytes = Body("abcdefgh");
             // Eight plain bytes labelled as deflate data.
             bytes[9] = 1;
             return bytes;
         }()},
        {"unknown compression", [&formats] {
             QByteArray bytes = Body(formats + Root(Block("x")));
             // 9 is not one of the compression values the tests use.
             bytes[9] = 9;
             return bytes;
         }()},
    };
    // Each body must throw and leave the target document empty, so none of these cases leaves
    // partial content behind.
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        QTextDocument document;
        EXPECT_THROW(ReadNative(item.bytes, document), TNativeFormatError);
        EXPECT_TRUE(document.isEmpty());
    }
}

TEST(NativeFormat, TruncatedBodiesAreRefusedAtEveryByte) {
    QTextDocument document;
    QTextCursor cursor(&document);
    TableWithSpans(cursor);
    Pictures(cursor);
    const QByteArray whole = WriteNative(document, TNativeCompression::None);
    // The first 14 bytes are the header, so the rest is the record stream.
    const QByteArray records = whole.mid(14);
    for (qsizetype size = 0; size < records.size(); ++size) {
        QTextDocument back;
        // A cut body with its size fixed in the header, so the records are read.
        EXPECT_THROW(ReadNative(Body(records.left(size)), back), TNativeFormatError) << size;
        // Cutting the whole body instead leaves the header's size larger than the bytes that
        // follow.
        EXPECT_THROW(ReadNative(whole.left(14 + size), back), TNativeFormatError) << size;
    }
    const QByteArray deflated = WriteNative(document);
    for (qsizetype size = 0; size < deflated.size(); ++size) {
        QTextDocument back;
        // Every prefix of the deflated body must be refused as well, whether the cut falls in the
        // header or in the compressed data.
        EXPECT_THROW(ReadNative(deflated.left(size), back), TNativeFormatError) << size;
    }
}

TEST(NativeFormat, NestingIsLimited) {
    const auto nestedTables = [](int depth) {
        QTextDocument document;
        QTextCursor cursor(&document);
        for (int i = 0; i < depth; ++i)
            cursor = cursor.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition();
        cursor.insertText(QStringLiteral("deep"));
        return WriteNative(document);
    };
    QTextDocument document;
    // 16 nested tables are read and 17 are refused, so the reader's depth limit lies between the
    // two.
    ReadNative(nestedTables(16), document);
    EXPECT_TRUE(document.toPlainText().contains(QStringLiteral("deep")));
    EXPECT_THROW(ReadNative(nestedTables(17), document), TNativeFormatError);

    // Values nested in lists, beyond the limit.
    QByteArray value("\x01\x00", 2); // true
    // Each round wraps the previous value in a list: a byte 13, the list's byte length, a 1, then
    // the value. The first round turns 01 00 into 0D 03 01 01 00; twelve rounds go past the limit.
    for (int i = 0; i < 12; ++i) {
        const QByteArray list = Numbers({1}) + value;
        value = QByteArray(1, char(13)) + Numbers({std::uint64_t(list.size())}) + list;
    }
    const QByteArray records =
        Record(3, Format(QTextFormat::CharFormat, Numbers({0x100}) + value)) + BasicFormats() +
        Root(Block("x"));
    EXPECT_THROW(ReadNative(Body(records), document), TNativeFormatError);
}

} // namespace
} // namespace kvelo::richedit
