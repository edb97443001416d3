/*
 * Saves a QTextDocument as a header followed by a body of tag-length-payload records, and rebuilds
 * a document from such bytes. TWriter walks the root frame's tree of blocks, tables, cells and
 * frames, interning formats, blobs and lists into tables as it goes. Only then does it write the
 * body: document properties, blobs, formats, lists and finally the root, so every index refers to
 * a record already read. TReader consumes the records in that order, filling its tables and then
 * recreating the structure through a QTextCursor while checking indices, format kinds, nesting,
 * table sizes and text. WriteNative and ReadNative add the header, optional zlib compression and
 * size limits, and ReadNative clears the document again when reading fails.
 */
#include "richedit/NativeFormat.h"

#include "richedit/NativeCodec.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace kvelo::richedit {
namespace {

using native::TBlobTable;
using native::TByteReader;
using native::TByteWriter;

// The header: "-8 ", our signature, major and minor version, compression,
// body size (u32 little-endian), then the body. See docs/richedit-format.md.
constexpr char kOwnSignature[] = "KVRD";
// A reader refuses a higher major version; the minor version is written but never read.
constexpr std::uint8_t kMajorVersion = 1;
constexpr std::uint8_t kMinorVersion = 0;
// 14 bytes in all. BodyOf reads the own signature at offset 3, the major version at 7, the
// compression at 9 and the uncompressed body size at 10.
constexpr int kHeaderBytes = 3 + 4 + 1 + 1 + 1 + 4;
// 256 MiB, the most a body may be on writing or reading, which also keeps the size within the
// header's u32 field.
constexpr std::uint32_t kMaxBodyBytes = 256u << 20;
// Used before inflating: a declared size beyond this many times the compressed bytes, plus a small
// allowance, fails without allocating.
constexpr std::uint64_t kMaxDeflateRatio = 1032; // zlib's best case

enum Compression : std::uint8_t { Stored = 0, Deflated = 1 };

// Record tags; numbers are part of the format.
enum Tag : std::uint64_t {
    // Body.
    DocumentTag = 1,
    // Blob records must come before any format whose properties index into them.
    BlobTag = 2,
    FormatTag = 3,
    ListTag = 4,
    RootTag = 5,
    // Frame content.
    BlockTag = 16,
    TableTag = 17,
    FrameTag = 18,
    // Table content.
    CellTag = 32,
};

// DOCUMENT property ids.
enum DocumentProperty : int { IndentWidthProperty = 1 };

// Limits of the reader beyond the bytes it is given.
constexpr int kMaxDepth = 16;                 // frames and tables inside one another
// Caps the total over all tables, counted in TReader::cells_, so many small tables cannot add up
// beyond it either.
constexpr std::uint64_t kMaxCells = 1u << 20; // table cells in a document
// With 10 bytes left after the size fields, a table may declare up to 64 × 11 = 704 cells, so a
// few bytes cannot request a huge empty table.
constexpr std::uint64_t kCellsPerByte = 64;   // cells a table may declare per byte of it

[[noreturn]] void Fail(const std::string& what) {
    throw TNativeFormatError("damaged document: " + what);
}

// List and frame membership: the structure carries it.
bool IsStructural(int property) {
    // ObjectIndex ties a format to a list or frame object of one particular document. It is
    // dropped on writing and ignored on reading, and membership is rebuilt from list numbers and
    // nesting instead.
    return property == QTextFormat::ObjectIndex;
}

// Cell spans travel as numbers in the cell record and are applied with mergeCells, so they are
// stripped from cell formats.
bool IsSpan(int property) {
    return property == QTextFormat::TableCellRowSpan ||
           property == QTextFormat::TableCellColumnSpan;
}

// Used once per document: its tables grow during Write and their indices are baked into the bytes
// it returns.
class TWriter {
public:
    QByteArray Write(const QTextDocument& document);

private:
    // Returns the format's index in formats_, adding it when its bytes are new, so two formats
    // with equal properties share one record.
    std::size_t Format(const QTextFormat& format, bool withSpans = true);
    // Cached by the document's own format index, so repeated fragments of one format are
    // serialized only once.
    std::size_t FormatAt(int collectionIndex, const QTextFormat& format);
    // Lists are numbered from 1; 0 means the block is in no list.
    std::size_t ListOf(QTextList* list);
    void Content(TByteWriter& out, QTextFrame::iterator it);
    QByteArray Block(const QTextBlock& block);
    QByteArray Table(QTextTable* table);

    TBlobTable blobs_;
    QList<QByteArray> formats_;
    QHash<QByteArray, std::size_t> formatIndex_;
    QHash<int, std::size_t> collectionIndex_; // the document's format index -> ours
    QList<std::size_t> listFormats_;
    QHash<QTextList*, std::size_t> listIndex_;
};

std::size_t TWriter::Format(const QTextFormat& format, bool withSpans) {
    // A copy, so removing properties does not touch the document's format.
    QMap<int, QVariant> properties = format.properties();
    properties.removeIf([withSpans](const auto& item) {
        return IsStructural(item.key()) || (!withSpans && IsSpan(item.key()));
    });
    TByteWriter out;
    // The type byte comes first, so equal properties of different format types stay distinct
    // records.
    out.U8(static_cast<std::uint8_t>(format.type()));
    out.Bytes(native::EncodeProperties(properties, blobs_));
    const auto found = formatIndex_.constFind(out.Data());
    if (found != formatIndex_.constEnd()) return *found;
    formats_.append(out.Data());
    formatIndex_.insert(out.Data(), static_cast<std::size_t>(formats_.size() - 1));
    return static_cast<std::size_t>(formats_.size() - 1);
}

std::size_t TWriter::FormatAt(int collectionIndex, const QTextFormat& format) {
    const auto found = collectionIndex_.constFind(collectionIndex);
    if (found != collectionIndex_.constEnd()) return *found;
    return *collectionIndex_.insert(collectionIndex, Format(format));
}

std::size_t TWriter::ListOf(QTextList* list) {
    // Because 0 stands for no list, numbering starts at 1: the first list gets 1 and its format
    // sits at listFormats_[0].
    if (!list) return 0;
    const auto found = listIndex_.constFind(list);
    if (found != listIndex_.constEnd()) return *found;
    listFormats_.append(Format(list->format()));
    return *listIndex_.insert(list, static_cast<std::size_t>(listFormats_.size()));
}

// Record layout: block format, block char format, list number, then any number of (char format,
// UTF-8 text) runs up to the end of the payload.
QByteArray TWriter::Block(const QTextBlock& block) {
    TByteWriter out;
    out.Varint(FormatAt(block.blockFormatIndex(), block.blockFormat()));
    out.Varint(FormatAt(block.charFormatIndex(), block.charFormat()));
    out.Varint(ListOf(block.textList()));
    // Neighbouring fragments of one format are written as one.
    std::size_t runFormat = 0;
    QString runText;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const std::size_t format = FormatAt(fragment.charFormatIndex(), fragment.charFormat());
        // A run is flushed only when the format changes. Fragments "ab" and "cd" of format 2
        // followed by "e" of format 3 give (2, "abcd") then (3, "e").
        if (!runText.isEmpty() && format != runFormat) {
            out.Varint(runFormat);
            out.Sized(runText.toUtf8());
            runText.clear();
        }
        runFormat = format;
        runText += fragment.text();
    }
    // The last run is flushed here; an empty block writes no runs.
    if (!runText.isEmpty()) {
        out.Varint(runFormat);
        out.Sized(runText.toUtf8());
    }
    return out.Data();
}

QByteArray TWriter::Table(QTextTable* table) {
    TByteWriter out;
    // The table format keeps its span properties; only cell formats drop them.
    out.Varint(Format(table->format()));
    out.Varint(static_cast<std::uint64_t>(table->rows()));
    out.Varint(static_cast<std::uint64_t>(table->columns()));
    for (int row = 0; row < table->rows(); ++row)
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            // A merged cell is reported at every position it covers, so only its top-left anchor
            // is written.
            if (cell.row() != row || cell.column() != column) continue; // covered by a span
            TByteWriter cellOut;
            for (const int number : {row, column, cell.rowSpan(), cell.columnSpan()})
                cellOut.Varint(static_cast<std::uint64_t>(number));
            cellOut.Varint(Format(cell.format(), false));
            // The cell's content is its own sequence of block, table and frame records.
            Content(cellOut, cell.begin());
            out.Record(CellTag, cellOut.Data());
        }
    return out.Data();
}

void TWriter::Content(TByteWriter& out, QTextFrame::iterator it) {
    for (; !it.atEnd(); ++it) {
        // The iterator yields either a child frame or a block. A table is a frame too, so it is
        // tested for first.
        if (QTextFrame* frame = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(frame)) {
                out.Record(TableTag, Table(table));
            } else {
                TByteWriter frameOut;
                frameOut.Varint(Format(frame->frameFormat()));
                Content(frameOut, frame->begin());
                out.Record(FrameTag, frameOut.Data());
            }
        } else {
            out.Record(BlockTag, Block(it.currentBlock()));
        }
    }
}

// The root content is built before the body, so the tables it fills are complete when written. The
// body order then puts every table ahead of the root that indexes it.
QByteArray TWriter::Write(const QTextDocument& document) {
    TByteWriter root;
    root.Varint(Format(document.rootFrame()->frameFormat()));
    Content(root, document.rootFrame()->begin());

    TByteWriter body;
    QMap<int, QVariant> documentProperties;
    documentProperties.insert(IndentWidthProperty, document.indentWidth());
    body.Record(DocumentTag, native::EncodeProperties(documentProperties, blobs_));
    for (const QByteArray& blob : blobs_.Blobs())
        body.Record(BlobTag, blob);
    for (const QByteArray& format : formats_)
        body.Record(FormatTag, format);
    for (const std::size_t format : listFormats_) {
        TByteWriter list;
        list.Varint(format);
        body.Record(ListTag, list.Data());
    }
    body.Record(RootTag, root.Data());
    return body.Data();
}

// The size field holds the uncompressed body length whether or not the body is deflated.
QByteArray Header(Compression compression, std::uint32_t bodyBytes) {
    QByteArray header(kNativeSignature);
    header += kOwnSignature;
    header += static_cast<char>(kMajorVersion);
    header += static_cast<char>(kMinorVersion);
    header += static_cast<char>(compression);
    for (int i = 0; i < 4; ++i)
        header += static_cast<char>(bodyBytes >> (8 * i));
    return header;
}

// compressBound gives the worst case, so one call suffices; the buffer is cut to the actual size
// afterwards.
QByteArray Deflate(const QByteArray& body) {
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(body.constData()), static_cast<uLong>(body.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw TNativeFormatError("cannot compress the document");
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

// Used once per load. cells_ and rootRead_ span the whole body, and each lists_ slot stays null
// until the first block of that list creates the QTextList.
class TReader {
public:
    explicit TReader(QTextDocument& document) : document_(document) {}
    void Body(TByteReader body);

private:
    const QTextFormat& FormatOf(TByteReader& in, QTextFormat::FormatType type);
    // A cell's first block has the cell's format as its char format.
    enum TContentKind { FrameContent, CellContent };
    void Content(TByteReader in, QTextCursor& cursor, int depth, TContentKind kind = FrameContent);
    enum TBlockPlace { NewBlock, FirstInFrame, FirstInCell };
    void Block(TByteReader in, QTextCursor& cursor, TBlockPlace place);
    void Table(TByteReader in, QTextCursor& cursor, int depth);
    void Cell(TByteReader in, QTextTable& table, int depth);
    void Frame(TByteReader in, QTextCursor& cursor, int depth);
    void Root(TByteReader in);
    void Document(TByteReader in);

    QTextDocument& document_;
    QList<QByteArray> blobs_;
    QList<QTextFormat> formats_;
    QList<QTextListFormat> listFormats_;
    QList<QTextList*> lists_; // created by the first block of each
    std::uint64_t cells_ = 0;
    bool rootRead_ = false;
};

// Both the index and the type are checked. Frame and table formats share FrameFormat, so callers
// that need a table also check isTableFormat.
const QTextFormat& TReader::FormatOf(TByteReader& in, QTextFormat::FormatType type) {
    const QTextFormat& format =
        formats_[static_cast<qsizetype>(in.Index(formats_.size(), "no such format"))];
    if (format.type() != type) Fail("format of the wrong kind");
    return format;
}

// Characters that would make blocks or frames of their own.
bool IsStructuralChar(QChar c) {
    // insertText would turn these into new blocks or frame boundaries, breaking the match between
    // block records and the blocks created.
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) ||
           c == QChar(0xFDD1);
}

void TReader::Block(TByteReader in, QTextCursor& cursor, TBlockPlace place) {
    const QTextBlockFormat blockFormat = FormatOf(in, QTextFormat::BlockFormat).toBlockFormat();
    const QTextCharFormat charFormat = FormatOf(in, QTextFormat::CharFormat).toCharFormat();
    // Lists are numbered from 1 as on writing. With 2 list records, 0, 1 and 2 pass and 3 fails.
    const std::size_t list = in.Index(static_cast<std::size_t>(lists_.size()) + 1, "no such list");
    // NewBlock inserts a block. The other places fill one that already exists: the first block of
    // a frame, or the block after a table or frame, takes both formats, while the first block of a
    // cell keeps the char format set in Cell.
    if (place == NewBlock) {
        cursor.insertBlock(blockFormat, charFormat);
    } else {
        cursor.setBlockFormat(blockFormat);
        if (place == FirstInFrame) cursor.setBlockCharFormat(charFormat);
    }
    // The first block naming a list creates it with the stored list format and later blocks join
    // it, keeping one QTextList per list record.
    if (list > 0) {
        QTextList*& textList = lists_[static_cast<qsizetype>(list - 1)];
        if (textList)
            textList->add(cursor.block());
        else
            textList = cursor.createList(listFormats_[static_cast<qsizetype>(list - 1)]);
    }
    // Each run's format must be a CharFormat, and its text is inserted after the previous run.
    while (!in.AtEnd()) {
        const QTextCharFormat format = FormatOf(in, QTextFormat::CharFormat).toCharFormat();
        const QString text = QString::fromUtf8(in.Sized().ToByteArray());
        if (std::any_of(text.begin(), text.end(), IsStructuralChar))
            Fail("paragraph break inside a paragraph");
        cursor.insertText(text, format);
    }
}

void TReader::Cell(TByteReader in, QTextTable& table, int depth) {
    // Row and column must lie inside the table. Each span limit is one above the rows or columns
    // left, so in a 3-row table a cell in row 1 may span 1 or 2 rows.
    const int row = static_cast<int>(in.Index(static_cast<std::size_t>(table.rows()), "bad row"));
    const int column =
        static_cast<int>(in.Index(static_cast<std::size_t>(table.columns()), "bad column"));
    const int rowSpan = static_cast<int>(
        in.Index(static_cast<std::size_t>(table.rows() - row) + 1, "bad row span"));
    const int columnSpan = static_cast<int>(
        in.Index(static_cast<std::size_t>(table.columns() - column) + 1, "bad column span"));
    if (rowSpan == 0 || columnSpan == 0) Fail("empty cell span");
    // 1×1 cells skip mergeCells. The check below catches a cell already covered by an earlier
    // merge, or a merge that did not come out as asked.
    if (rowSpan > 1 || columnSpan > 1) table.mergeCells(row, column, rowSpan, columnSpan);
    QTextTableCell cell = table.cellAt(row, column);
    if (cell.row() != row || cell.column() != column || cell.rowSpan() != rowSpan ||
        cell.columnSpan() != columnSpan)
        Fail("overlapping cells");
    // Cell formats are stored as char formats, matching what the writer took from cell.format().
    cell.setFormat(FormatOf(in, QTextFormat::CharFormat).toCharFormat());
    QTextCursor cursor = cell.firstCursorPosition();
    Content(in, cursor, depth + 1, CellContent);
}

void TReader::Table(TByteReader in, QTextCursor& cursor, int depth) {
    const QTextFormat& format = FormatOf(in, QTextFormat::FrameFormat);
    if (!format.isTableFormat()) Fail("table without a table format");
    // Each size is capped at kMaxCells before multiplying, so rows * columns is at most 2^40 and
    // cannot overflow.
    const std::uint64_t rows = in.Varint(), columns = in.Varint();
    if (rows == 0 || columns == 0 || rows > kMaxCells || columns > kMaxCells)
        Fail("bad table size");
    const std::uint64_t cells = rows * columns;
    // in.Left() here is the rest of the table record, that is, its cell records.
    if (cells > kCellsPerByte * (in.Left() + 1) || cells_ + cells > kMaxCells)
        Fail("table too large");
    cells_ += cells;
    cursor.movePosition(QTextCursor::EndOfBlock);
    QTextTable* table = cursor.insertTable(static_cast<int>(rows), static_cast<int>(columns),
                                           format.toTableFormat());
    // Records other than CellTag are skipped, and cells with no record stay empty.
    while (!in.AtEnd()) {
        const std::uint64_t tag = in.Varint();
        TByteReader payload = in.Sized();
        if (tag == CellTag) Cell(payload, *table, depth);
    }
    // One past the table's last position is the block that follows it, which the next block record
    // fills as FirstInFrame.
    cursor.setPosition(table->lastPosition() + 1);
}

void TReader::Frame(TByteReader in, QTextCursor& cursor, int depth) {
    const QTextFormat& format = FormatOf(in, QTextFormat::FrameFormat);
    // Tables arrive only as TableTag records, so a FrameTag with a table format fails and
    // insertFrame is never given one.
    if (format.isTableFormat()) Fail("frame with a table format");
    cursor.movePosition(QTextCursor::EndOfBlock);
    QTextFrame* frame = cursor.insertFrame(format.toFrameFormat());
    // The new frame already holds one empty block, which Content fills first.
    QTextCursor inside = frame->firstCursorPosition();
    Content(in, inside, depth + 1);
    cursor.setPosition(frame->lastPosition() + 1);
}

// A frame's content: blocks, with tables and frames between them. The
// frame's first block exists already, as does the block after each table or
// frame: the next block record fills it.
void TReader::Content(TByteReader in, QTextCursor& cursor, int depth, TContentKind kind) {
    // Each Frame and Cell passes depth + 1, so this bounds frames and tables nested inside one
    // another.
    if (depth > kMaxDepth) Fail("tables nested too deep");
    // The first block record never inserts a block: it fills the one the frame or cell starts
    // with.
    TBlockPlace place = kind == CellContent ? FirstInCell : FirstInFrame;
    while (!in.AtEnd()) {
        const std::uint64_t tag = in.Varint();
        TByteReader payload = in.Sized();
        switch (tag) {
        case BlockTag:
            Block(payload, cursor, place);
            place = NewBlock;
            break;
        case TableTag:
            Table(payload, cursor, depth);
            // After a table or frame the next block already exists behind it, so it is filled
            // rather than inserted.
            place = FirstInFrame;
            break;
        case FrameTag:
            Frame(payload, cursor, depth);
            place = FirstInFrame;
            break;
        default:
            break; // a record of a newer writer
        }
    }
}

void TReader::Root(TByteReader in) {
    // A second RootTag fails rather than appending to the document.
    if (rootRead_) Fail("two documents in one");
    rootRead_ = true;
    const QTextFormat& format = FormatOf(in, QTextFormat::FrameFormat);
    if (format.isTableFormat()) Fail("document with a table format");
    document_.rootFrame()->setFrameFormat(format.toFrameFormat());
    // A cursor on the cleared document sits in its single empty block, the FirstInFrame place.
    QTextCursor cursor(&document_);
    Content(in, cursor, 0);
}

void TReader::Document(TByteReader in) {
    const QMap<int, QVariant> properties = native::DecodeProperties(in, blobs_);
    // A missing or non-numeric property gives 0 and is ignored, as is any width outside (0,
    // 10000), so the document keeps its current indent width.
    const double indentWidth = properties.value(IndentWidthProperty).toDouble();
    if (indentWidth > 0 && indentWidth < 10000) document_.setIndentWidth(indentWidth);
}

// Records are handled in order: blobs must precede the formats using them, formats must precede
// lists and the root, and lists must precede the root. Write emits them in that order.
void TReader::Body(TByteReader body) {
    while (!body.AtEnd()) {
        const std::uint64_t tag = body.Varint();
        TByteReader payload = body.Sized();
        switch (tag) {
        case DocumentTag:
            Document(payload);
            break;
        case BlobTag:
            // Blobs are numbered by their order here, matching TBlobTable's indices.
            blobs_.append(payload.ToByteArray());
            break;
        case FormatTag: {
            // The type byte is taken as it stands; later FormatOf calls check it against the type
            // each place needs.
            QTextFormat format(payload.U8());
            const QMap<int, QVariant> properties = native::DecodeProperties(payload, blobs_);
            for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
                if (!IsStructural(it.key())) format.setProperty(it.key(), it.value());
            formats_.append(format);
            break;
        }
        case ListTag: {
            listFormats_.append(FormatOf(payload, QTextFormat::ListFormat).toListFormat());
            // A null slot; the QTextList is created by the first block that names it.
            lists_.append(nullptr);
            break;
        }
        case RootTag:
            Root(payload);
            break;
        default:
            break; // a record of a newer writer
        }
    }
    // A body without a root record fails instead of yielding an empty document.
    if (!rootRead_) Fail("no document");
}

// The bytes are cast to unsigned first, so high bits do not sign-extend when shifted in.
std::uint32_t ReadU32(const char* at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(at[i])) << (8 * i);
    return value;
}

// The body of `bytes` after its header is checked, inflated when deflated.
QByteArray BodyOf(const QByteArray& bytes) {
    // The size is checked before the signature bytes are compared, so memcmp never reads past the
    // end.
    if (!IsNativeBody(bytes) || bytes.size() < kHeaderBytes ||
        std::memcmp(bytes.constData() + 3, kOwnSignature, 4) != 0)
        throw TNativeFormatError("not a document of this program's editor");
    const auto major = static_cast<std::uint8_t>(bytes[7]);
    if (major > kMajorVersion)
        throw TNativeFormatError("the document was written by a newer version of the program "
                                 "(format " +
                                 std::to_string(major) +
                                 "); update the program to "
                                 "open it");
    const auto compression = static_cast<std::uint8_t>(bytes[9]);
    const std::uint32_t size = ReadU32(bytes.constData() + 10);
    const QByteArray stored = bytes.mid(kHeaderBytes);
    // Checked before any allocation in both branches.
    if (size > kMaxBodyBytes) Fail("document too large");
    if (compression == Stored) {
        // A stored body must match the header size exactly, so truncated or padded files fail.
        if (stored.size() != static_cast<qsizetype>(size)) Fail("wrong body size");
        return stored;
    }
    if (compression != Deflated) Fail("unknown compression");
    // With 100 compressed bytes, the declared size may be at most 1032 × 100 + 64 = 103264.
    if (size > kMaxDeflateRatio * static_cast<std::uint64_t>(stored.size()) + 64)
        Fail("body size beyond what the data can hold");
    QByteArray body(static_cast<qsizetype>(size), Qt::Uninitialized);
    uLongf inflated = size;
    if (uncompress(reinterpret_cast<Bytef*>(body.data()), &inflated,
                   reinterpret_cast<const Bytef*>(stored.constData()),
                   static_cast<uLong>(stored.size())) != Z_OK ||
        inflated != size)
        Fail("compressed body damaged");
    return body;
}

} // namespace

// Checks only the shared signature; BodyOf then checks this program's own signature and the other
// header fields.
bool IsNativeBody(const QByteArray& bytes) {
    return bytes.startsWith(kNativeSignature);
}

QByteArray WriteNative(const QTextDocument& document, TNativeCompression compression) {
    const QByteArray body = TWriter().Write(document);
    // Keeps the size within the header's u32 field and the reader's body limit.
    if (static_cast<std::uint64_t>(body.size()) > kMaxBodyBytes)
        throw TNativeFormatError("the document is too large to be saved");
    const auto size = static_cast<std::uint32_t>(body.size());
    if (compression == TNativeCompression::None) return Header(Stored, size) + body;
    return Header(Deflated, size) + Deflate(body);
}

void ReadNative(const QByteArray& bytes, QTextDocument& document) {
    const QByteArray body = BodyOf(bytes);
    const bool undo = document.isUndoRedoEnabled();
    // Loading is not recorded as undo steps, and the earlier undo setting is restored on both the
    // success and the failure path.
    document.setUndoRedoEnabled(false);
    document.clear();
    try {
        TReader(document).Body(TByteReader(body));
    } catch (...) {
        // A partly built document is cleared, so a failed load leaves it empty rather than
        // half-read.
        document.clear();
        document.setUndoRedoEnabled(undo);
        throw;
    }
    document.setUndoRedoEnabled(undo);
    // A freshly read document counts as unmodified.
    document.setModified(false);
}

} // namespace kvelo::richedit
