/*
 * Converts between the RTF engine's model (a TSectionList) and a QTextDocument in both directions;
 * ReadRtf and WriteRtf wrap that conversion around the RTF reader and writer. TDocumentBuilder
 * walks the model's blocks with one cursor. It holds back a page break and its bookmarks until the
 * next block takes them, and it lays each table onto Qt's rectangular grid. TModelBuilder walks
 * the document's frames in order and passes over the empty blocks Qt adds itself. It rebuilds
 * paragraphs, rules, page breaks and tables, collects font-table entries, and renumbers the model
 * at the end. Text goes through code page 1251 one character at a time, and links travel as the
 * "url" of item tags. RTF values Qt has no place for are kept as Rtf* format properties, so a
 * round trip writes them back.
 */
#include "richedit/RtfBridge.h"

#include "platform/Cp1251.h"
#include "richedit/ItemTags.h"
#include "richedit/RichDocument.h"
#include "rtfengine/layout/ImageStore.h"
#include "rtfengine/model/Document.h"
#include "rtfengine/reader/RtfReader.h"
#include "rtfengine/writer/RtfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace kvelo::richedit {

namespace {

// Converts twips to Qt pixels and back. On the way in, 720 twips of indent become 48 px; on the
// way out, Twips(10.0) gives 150.
constexpr double kTwipsPerPixel = 15.0;
// A percent table made in the editor has no \cellx grid of its own; its
// percentages are laid over this width (A4 less the usual margins).
constexpr int kDefaultTableTwips = 9638;
// The gap a table gets when its format carries no RtfTableGapTwips. With this gap, CellPaddingPx
// comes out as 108 / 108 = 1.
constexpr int kDefaultGapTwips = 108;
// The charset of runs whose format has no RtfFontCharset. CharFormat stores that property only for
// fonts that came from the RTF font table.
constexpr uint8_t kCyrillicCharset = 204;
// The link reading rule keeps at most this much of a link's bookmark part.
constexpr int kMaxLinkBookmark = 255;
// Prefix of stored checkpoint names. LinkUrlFromRtf strips it from the bookmark part of a link.
const QString kBookmarkPrefix = QStringLiteral("bm_");

// Each byte maps through the code page to exactly one UTF-16 unit, so the result is as long as the
// input.
QString FromCp(std::string_view text) {
    QString result;
    result.reserve(static_cast<int>(text.size()));
    // The cast to unsigned char keeps bytes above 127 positive when they are passed to the code
    // page lookup.
    for (char c : text)
        result += QChar(static_cast<char16_t>(cp1251::toUnicode(static_cast<unsigned char>(c))));
    return result;
}

// Characters code page 1251 lacks, and those the model reserves, become '?'.
std::string ToCp(const QString& text) {
    std::string result;
    result.reserve(static_cast<size_t>(text.size()));
    for (const QChar ch : text) {
        // A result of zero or less means the code page has no byte for the character. The model's
        // image byte is refused as well, so typed text can never contain the marker that
        // AddParagraph splits text on.
        const int byte = cp1251::fromUnicodeUzbek(ch.unicode());
        result += (byte <= 0 || byte == uint8_t(kImageChar)) ? '?' : static_cast<char>(byte);
    }
    return result;
}

// The link reading rule: the bookmark part (after the first "#", at most 255
// characters) loses a leading "bm_".
QString LinkUrlFromRtf(const QString& target) {
    // Example: "12345#bm_A_1" has '#' at index 5, its bookmark "bm_A_1" loses the prefix, and the
    // result is "12345#A_1". Without a '#', or with nothing after it ("12345#"), the target comes
    // back unchanged; bookmark text past 255 characters is dropped.
    const int hash = target.indexOf(QLatin1Char('#'));
    if (hash < 0) return target;
    QString bookmark = target.mid(hash + 1, kMaxLinkBookmark);
    if (bookmark.isEmpty()) return target;
    if (bookmark.startsWith(kBookmarkPrefix)) bookmark.remove(0, kBookmarkPrefix.size());
    return target.left(hash + 1) + bookmark;
}

// Any model alignment other than Center, Right and Justify becomes left.
Qt::Alignment QtAlignment(TAlignment alignment) {
    switch (alignment) {
    case TAlignment::Center:
        return Qt::AlignHCenter;
    case TAlignment::Right:
        return Qt::AlignRight;
    case TAlignment::Justify:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft;
    }
}

// The flags are tested in order (centre, right, justify), so a value carrying none of them, such
// as AlignLeft, maps to Left.
TAlignment ModelAlignment(Qt::Alignment alignment) {
    if (alignment & Qt::AlignHCenter) return TAlignment::Center;
    if (alignment & Qt::AlignRight) return TAlignment::Right;
    if (alignment & Qt::AlignJustify) return TAlignment::Justify;
    return TAlignment::Left;
}

// Rounds to the nearest twip, half away from zero: 0.5 px gives 7.5 and then 8.
int Twips(qreal pixels) {
    return static_cast<int>(std::lround(pixels * kTwipsPerPixel));
}

// Only red, green and blue cross over; ModelColor drops the alpha on the way back.
QColor QtColor(TColor c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

TColor ModelColor(const QColor& c) {
    return RgbColor(c.red(), c.green(), c.blue());
}

// ---------------------------------------------------------------------------
// Model -> document.

class TDocumentBuilder {
public:
    // The builder keeps a reference to the model, so the model must outlive it. The cursor starts
    // at the document's start, which ModelToDocument has just cleared to one empty block; that is
    // why fresh_ starts true.
    TDocumentBuilder(const TSectionList& model, QTextDocument& document)
        : model_(model), cursor_(&document) {}

    void Build() { AddBlocks(model_); }

private:
    void AddBlocks(const TCell& cell);
    void StartBlock(QTextBlockFormat format);
    void AddParagraph(const TSection& para);
    void AddRule(const TSectionBase& rule);
    void AddTable(const TRtfTable& table);
    void FlushPageBreak();
    void AddCheckpoints(const TSectionBase& block);
    void AddPicture(const TImageObj& image, const QString& tag);
    QTextCharFormat CharFormat(const TFontObj& run) const;

    const TSectionList& model_;
    QTextCursor cursor_;
    // The cursor stands in an empty block that no model block has taken yet.
    bool fresh_ = true;
    // That block starts a table cell: its character format is the cell's.
    bool cellStart_ = false;
    bool pageBreak_ = false;           // a TPage waits for the block after it
    std::vector<std::string> pending_; // bookmarks of that page break
};

// Resetting fresh_ lets the first block of the document, or of a table cell, take the empty block
// already under the cursor instead of inserting another. Table cells call this recursively with
// the cursor placed at the cell's start.
void TDocumentBuilder::AddBlocks(const TCell& cell) {
    fresh_ = true;
    for (size_t i = 0; i < cell.Count(); ++i) {
        const TSectionBase& block = cell[i];
        switch (block.Kind()) {
        case TBlockKind::Section:
        case TBlockKind::PreFormated:
            AddParagraph(static_cast<const TSection&>(block));
            break;
        case TBlockKind::HorzLine:
            AddRule(block);
            break;
        case TBlockKind::Page:
            // With two page breaks in a row, the earlier one is given a block of its own before
            // the later one starts waiting, so neither is lost.
            FlushPageBreak();
            pageBreak_ = true;
            // The page's bookmarks are stored as code-page bytes and become checkpoints in
            // whichever block takes the break.
            for (const std::string& name : model_.Bookmarks.NamesOf(&block))
                pending_.push_back(name);
            break;
        case TBlockKind::Table:
            AddTable(static_cast<const TRtfTable&>(block));
            break;
        }
    }
    // A page break at the end of a cell or of the document still gets a block here.
    FlushPageBreak();
}

// A new block with `format` (the fresh one when there is one); a waiting page
// break and its bookmarks go to it.
void TDocumentBuilder::StartBlock(QTextBlockFormat format) {
    // The break travels on the block format; AddBlock in TModelBuilder turns that policy back into
    // a TPage.
    if (pageBreak_) format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // A fresh block (the document's first block, a cell's own block, or the block Qt keeps after a
    // table) is reused; otherwise a new block follows the cursor.
    if (fresh_)
        cursor_.setBlockFormat(format);
    else
        cursor_.insertBlock(format);
    fresh_ = false;
    cellStart_ = false;
    pageBreak_ = false;
    // Checkpoints waiting from a page break go to the start of the new block, ahead of that
    // block's own bookmarks.
    for (const std::string& name : pending_)
        InsertCheckpoint(cursor_, FromCp(name));
    pending_.clear();
}

// A page break that no block follows gets a block of its own.
void TDocumentBuilder::FlushPageBreak() {
    if (!pageBreak_) return;
    QTextBlockFormat format;
    // This marks the block as existing only for the break, so AddBlock writes back just the TPage
    // and its bookmarks while the block holds nothing else.
    format.setProperty(RtfPageBreakOnly, true);
    StartBlock(format);
}

void TDocumentBuilder::AddCheckpoints(const TSectionBase& block) {
    // Each name the model attaches to this block becomes one checkpoint character at the cursor,
    // in the model's order.
    for (const std::string& name : model_.Bookmarks.NamesOf(&block))
        InsertCheckpoint(cursor_, FromCp(name));
}

QTextCharFormat TDocumentBuilder::CharFormat(const TFontObj& run) const {
    const TMyFont& font = run.Font;
    QTextCharFormat format;
    // With no name, the family stays unset and Font() falls back to the document's default family.
    if (!font.Name.empty()) format.setFontFamilies(QStringList{FromCp(font.Name.str())});
    if (font.FontTableIndex >= 0) format.setProperty(RtfFontCharset, int(font.Charset));
    // The model keeps sizes in half-points: 24 becomes 12 pt.
    format.setFontPointSize(font.SizeHalfPoints / 2.0);
    if (font.Bold()) format.setFontWeight(QFont::Bold);
    if (font.Italic()) format.setFontItalic(true);
    if (font.Underline()) format.setFontUnderline(true);
    // Black is not set, so the format keeps Qt's default foreground; Font() copies a colour back
    // only when a foreground brush is present.
    if (font.Color != clBlack) format.setForeground(QtColor(font.Color));
    // The link target becomes the "url" property of the item tag, after LinkUrlFromRtf has removed
    // the "bm_" from its bookmark part.
    if (run.IsLink())
        SetItemTag(format,
                   RV_CreatePropertyStr(QStringLiteral("url"),
                                        LinkUrlFromRtf(FromCp(run.LinkTarget.str())), QString()));
    return format;
}

void TDocumentBuilder::AddParagraph(const TSection& para) {
    QTextBlockFormat format;
    format.setAlignment(QtAlignment(para.Alignment));
    // Indents are twips in the model and pixels in Qt: 720 twips give a 48 px margin.
    format.setLeftMargin(para.LeftIndentTwips / kTwipsPerPixel);
    format.setRightMargin(para.RightIndentTwips / kTwipsPerPixel);
    format.setTextIndent(para.FirstLineIndentTwips / kTwipsPerPixel);
    // Pre-formatted paragraphs are marked by nonBreakableLines; NewParagraph reads that flag back.
    if (para.Kind() == TBlockKind::PreFormated) format.setNonBreakableLines(true);
    // Read before StartBlock, which clears cellStart_.
    const bool cellStart = cellStart_;
    StartBlock(format);
    // At a cell start the block's character format is the cell's, so it is left alone there.
    if (!cellStart) cursor_.setBlockCharFormat(CharFormat(para.Fonts[0]));
    AddCheckpoints(para);
    // Filler paragraphs keep an empty block with no text runs.
    if (para.IsEmptyFiller()) return;
    for (size_t run = 0; run < para.Fonts.size(); ++run) {
        const int32_t from = para.Fonts[run].Start;
        const int32_t to = from + para.RunLength(run);
        const QTextCharFormat format = CharFormat(para.Fonts[run]);
        int32_t start = from;
        // The scan runs up to `to` itself, so the final piece of text is flushed, and every image
        // byte also ends a piece. Example: run text "ab", image, "c" over positions 0 to 3 with to
        // = 4 inserts "ab", then the picture at 2, then "c" when i reaches 4.
        for (int32_t i = from; i <= to; ++i) {
            if (i < to && para.Text[static_cast<size_t>(i)] != kImageChar) continue;
            if (i > start)
                cursor_.insertText(FromCp(std::string_view(para.Text).substr(
                                       static_cast<size_t>(start), static_cast<size_t>(i - start))),
                                   format);
            if (i < to)
                if (const TImageObj* image = para.ImageAt(i)) AddPicture(*image, ItemTagOf(format));
            start = i + 1;
        }
    }
}

void TDocumentBuilder::AddPicture(const TImageObj& image, const QString& tag) {
    TRichPicture picture;
    picture.Kind = static_cast<int>(image.Kind);
    if (image.Bytes)
        picture.Bytes = QByteArray(reinterpret_cast<const char*>(image.Bytes->data()),
                                   static_cast<int>(image.Bytes->size()));
    // Device-dependent pictures are converted only when decoding succeeds; otherwise the original
    // bytes and kind stay.
    if (image.Kind == TPictureKind::Ddb) {
        // Device-dependent bits mean nothing without their device: kept as PNG.
        const QImage decoded = layout::decodePicture(image);
        if (!decoded.isNull()) {
            QBuffer buffer(&picture.Bytes);
            // QBuffer in WriteOnly mode does not truncate, so the old bytes are cleared first so
            // that none of them trail the PNG.
            picture.Bytes.clear();
            buffer.open(QIODevice::WriteOnly);
            decoded.save(&buffer, "PNG");
            picture.Kind = static_cast<int>(TPictureKind::Png);
        }
    }
    picture.Width = image.DisplayWidthPx;
    picture.Height = image.DisplayHeightPx;
    picture.ExtentW = image.PicW;
    picture.ExtentH = image.PicH;
    picture.MappingMode = image.MetafileMappingMode;
    picture.Tag = tag;
    // Goal sizes and scales ride along as properties so that Image() writes them back unchanged;
    // without them it derives values from the display size.
    QTextCharFormat format = PictureFormat(picture);
    format.setProperty(RtfPictureGoalW, image.PicWGoalTwips);
    format.setProperty(RtfPictureGoalH, image.PicHGoalTwips);
    format.setProperty(RtfPictureScaleX, image.ScaleXPercent);
    format.setProperty(RtfPictureScaleY, image.ScaleYPercent);
    // Only DIB pictures store this; Image() reads it unconditionally and gets 0 when it is absent.
    if (image.Kind == TPictureKind::Dib) format.setProperty(RtfPictureWidthBytes, image.WidthBytes);
    // One object character carries the whole picture.
    cursor_.insertText(QString(QChar(kObjectChar)), format);
}

void TDocumentBuilder::AddRule(const TSectionBase& rule) {
    QTextBlockFormat format;
    // A full-width trailing ruler is how a rule block is stored; AddBlock turns it back into a
    // THorzLine.
    format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                       QTextLength(QTextLength::PercentageLength, 100));
    StartBlock(format);
    AddCheckpoints(rule);
}

// Where each cell of a table stands in the grid (placeholders left out).
struct TPlacedCell {
    const TCellObj* Cell;
    int Row, Column, RowSpan, ColumnSpan;
};

// Rows are walked in order and placeholders are skipped. Each cell goes to the first column of its
// row that no row span from above has taken, and its whole span is then marked as taken. Example:
// row 0 holds A (RowSpan 2) and B, row 1 holds C; A lands at (0,0), B at (0,1), and C skips the
// taken column 0 and lands at (1,1). `columns` ends up as the largest right end seen.
std::vector<TPlacedCell> PlaceCells(const TRtfTable& table, int& columns) {
    std::vector<TPlacedCell> placed;
    std::vector<std::vector<bool>> taken(table.Rows.size());
    const int rows = static_cast<int>(table.Rows.size());
    columns = 0;
    for (int r = 0; r < rows; ++r) {
        const TCellList& row = *table.Rows[static_cast<size_t>(r)];
        int c = 0;
        for (size_t i = 0; i < row.Count(); ++i) {
            const TCellObj& cell = row[i];
            if (cell.IsPlaceholder()) continue;
            auto isTaken = [&](int rr, int cc) {
                const auto& line = taken[static_cast<size_t>(rr)];
                return cc < static_cast<int>(line.size()) && line[static_cast<size_t>(cc)];
            };
            while (isTaken(r, c))
                ++c;
            // Clamping the row span to the rows that remain keeps `taken` inside the table.
            const int rowSpan = std::clamp(cell.RowSpan, 1, rows - r);
            const int columnSpan = std::max(cell.ColSpan, 1);
            for (int rr = r; rr < r + rowSpan; ++rr) {
                auto& line = taken[static_cast<size_t>(rr)];
                if (static_cast<int>(line.size()) < c + columnSpan)
                    line.resize(static_cast<size_t>(c + columnSpan));
                for (int cc = c; cc < c + columnSpan; ++cc)
                    line[static_cast<size_t>(cc)] = true;
            }
            placed.push_back({&cell, r, c, rowSpan, columnSpan});
            c += columnSpan;
            columns = std::max(columns, c);
        }
    }
    return placed;
}

// Right edges of the columns in twips, from the cells' \cellx; edges no cell
// names are spread evenly.
std::vector<int> ColumnEdges(const std::vector<TPlacedCell>& placed, int columns, int left) {
    // Each column's edge comes from the first placed cell that ends in it. An edge that is missing
    // or not right of the previous one becomes previous + 15, so every column is at least one
    // pixel wide. Example: left 0 and edges {-1, 3000} become {15, 3000}.
    std::vector<int> edges(static_cast<size_t>(columns), -1);
    for (const TPlacedCell& p : placed) {
        int& edge = edges[static_cast<size_t>(p.Column + p.ColumnSpan - 1)];
        if (edge < 0) edge = p.Cell->RightBoundaryTwips;
    }
    int previous = left;
    for (int& edge : edges) {
        if (edge <= previous) edge = previous + static_cast<int>(kTwipsPerPixel);
        previous = edge;
    }
    return edges;
}

// A side that is on gets width 1, solid style and a black brush; a side that is off gets width 0
// and no style. The member-function pointers let one lambda handle all four sides.
void SetCellBorder(QTextTableCellFormat& format, bool top, bool left, bool right, bool bottom) {
    const QBrush black(Qt::black);
    const auto side = [&](bool on, auto setWidth, auto setStyle, auto setBrush) {
        (format.*setWidth)(on ? 1 : 0);
        (format.*setStyle)(on ? QTextFrameFormat::BorderStyle_Solid
                              : QTextFrameFormat::BorderStyle_None);
        if (on) (format.*setBrush)(black);
    };
    side(top, &QTextTableCellFormat::setTopBorder, &QTextTableCellFormat::setTopBorderStyle,
         &QTextTableCellFormat::setTopBorderBrush);
    side(left, &QTextTableCellFormat::setLeftBorder, &QTextTableCellFormat::setLeftBorderStyle,
         &QTextTableCellFormat::setLeftBorderBrush);
    side(right, &QTextTableCellFormat::setRightBorder, &QTextTableCellFormat::setRightBorderStyle,
         &QTextTableCellFormat::setRightBorderBrush);
    side(bottom, &QTextTableCellFormat::setBottomBorder,
         &QTextTableCellFormat::setBottomBorderStyle, &QTextTableCellFormat::setBottomBorderBrush);
}

QTextTableFormat TableFormat(const TRtfTable& table, const std::vector<int>& edges, int left) {
    QTextTableFormat format;
    // Widths are measured from the table's left edge. Example: left 0 with edges {2000, 5000}
    // gives total 5000, so a percent table gets columns of 40% and 60%, and a fixed table gets
    // 133.3 px and 200 px.
    const int total = edges.empty() ? 0 : edges.back() - left;
    QVector<QTextLength> widths;
    int previous = left;
    for (int edge : edges) {
        const int width = edge - previous;
        previous = edge;
        widths +=
            table.WidthIsPercent
                ? QTextLength(QTextLength::PercentageLength, total > 0 ? width * 100.0 / total : 0)
                : QTextLength(QTextLength::FixedLength, width / kTwipsPerPixel);
    }
    format.setColumnWidthConstraints(widths);
    // A percent table uses its stated width, or 100% when that width is not positive.
    if (table.WidthIsPercent)
        format.setWidth(QTextLength(QTextLength::PercentageLength,
                                    table.SpecifiedWidth > 0 ? table.SpecifiedWidth : 100));
    else
        format.setWidth(QTextLength(QTextLength::FixedLength, total / kTwipsPerPixel));
    // The twips total is stored so that EdgesOf can turn percentages back into twips.
    format.setProperty(RtfTableWidthTwips, total);
    format.setAlignment(QtAlignment(table.Alignment));
    // The table itself draws no border; borders come per cell from SetCellBorder, collapsed
    // together.
    format.setBorder(0);
    format.setBorderCollapse(true);
    format.setCellSpacing(table.CellSpacingPx);
    format.setCellPadding(table.CellPaddingPx);
    format.setMargin(0);
    if (!table.Rows.empty()) {
        // Only the first row's left edge and gap are kept; on the way back, every row gets them.
        format.setProperty(RtfTableLeftTwips, table.Rows[0]->LeftEdgeTwips);
        format.setProperty(RtfTableGapTwips, table.Rows[0]->GapTwips);
    }
    return format;
}

QTextTableCellFormat CellFormat(const TCellObj& cell, int rowHeightTwips) {
    QTextTableCellFormat format;
    SetCellBorder(format, cell.BorderTop, cell.BorderLeft, cell.BorderRight, cell.BorderBottom);
    if (cell.Content.HasBackground) format.setBackground(QtColor(cell.Content.Background));
    format.setVerticalAlignment(cell.VAlign == TCellVAlign::Center   ? QTextCharFormat::AlignMiddle
                                : cell.VAlign == TCellVAlign::Bottom ? QTextCharFormat::AlignBottom
                                                                     : QTextCharFormat::AlignTop);
    // Every cell carries its row's height; TModelBuilder::AddTable reads it back from each cell of
    // the row.
    format.setProperty(RtfRowHeightTwips, rowHeightTwips);
    return format;
}

// Qt's grid is rectangular: where a row has fewer cells than the table has
// columns, Qt adds cells the RTF does not have. They are marked so that
// writing leaves them out; written as cells they would add columns on every
// round trip.
void MarkGridFillers(QTextTable& qtable, const std::vector<TPlacedCell>& placed) {
    // `own` marks the top-left position of each placed cell. A position whose cellAt reports
    // another origin is covered by a merge and is skipped. Every other position no placed cell
    // owns is a cell Qt added, and it is marked as a filler.
    std::vector<std::vector<bool>> own(static_cast<size_t>(qtable.rows()),
                                       std::vector<bool>(static_cast<size_t>(qtable.columns())));
    for (const TPlacedCell& p : placed)
        own[static_cast<size_t>(p.Row)][static_cast<size_t>(p.Column)] = true;
    for (int r = 0; r < qtable.rows(); ++r)
        for (int c = 0; c < qtable.columns(); ++c) {
            QTextTableCell cell = qtable.cellAt(r, c);
            if (cell.row() != r || cell.column() != c || own[size_t(r)][size_t(c)]) continue;
            QTextCharFormat format = cell.format();
            format.setProperty(RtfGridFiller, true);
            cell.setFormat(format);
        }
}

void TDocumentBuilder::AddTable(const TRtfTable& table) {
    int columns = 0;
    const std::vector<TPlacedCell> placed = PlaceCells(table, columns);
    const int rows = static_cast<int>(table.Rows.size());
    // For an empty table nothing is inserted, and a waiting page break stays for the next block.
    if (rows == 0 || columns == 0) return;
    const int left = table.Rows[0]->LeftEdgeTwips;
    const std::vector<int> edges = ColumnEdges(placed, columns, left);
    QTextTableFormat format = TableFormat(table, edges, left);
    // Tables bypass StartBlock, so the page break is put on the table format here.
    if (pageBreak_) format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    pageBreak_ = false;
    // Qt keeps a block before a table that starts its frame, and one after
    // every table; DocumentToModel passes over them.
    QTextTable* qtable = cursor_.insertTable(rows, columns, format);
    for (const TPlacedCell& p : placed)
        if (p.RowSpan > 1 || p.ColumnSpan > 1)
            qtable->mergeCells(p.Row, p.Column, p.RowSpan, p.ColumnSpan);
    // Every change inside a table makes Qt lay out its grid again at the next
    // cellAt, so the cells are looked up once; they are filled from the last
    // to the first, so the start of each is where it was found.
    std::vector<QTextTableCell> cells;
    for (const TPlacedCell& p : placed)
        cells.push_back(qtable->cellAt(p.Row, p.Column));
    // This runs after the merges, so positions covered by a merged cell already report that cell's
    // origin and are not marked.
    MarkGridFillers(*qtable, placed);
    std::vector<int> starts;
    for (size_t i = 0; i < placed.size(); ++i) {
        cells[i].setFormat(CellFormat(
            *placed[i].Cell, table.Rows[static_cast<size_t>(placed[i].Row)]->RowHeightTwips));
        // The positions are taken after the cell formats are set, and before any content is
        // inserted.
        starts.push_back(cells[i].firstPosition());
    }
    // Filling runs from the last cell to the first: text inserted into a later cell does not move
    // the start of an earlier one, so each recorded start stays valid.
    for (size_t i = placed.size(); i-- > 0;) {
        cursor_.setPosition(starts[i]);
        // fresh_ makes the cell's first model block reuse the empty block Qt gives each cell.
        fresh_ = true;
        cellStart_ = true;
        // The first cell is filled last, so the bookmarks put at its start here are not pushed
        // aside by other cells.
        if (i == 0) {
            // The table's own bookmarks, and those of a page break before it,
            // go to the start of its first cell.
            for (const std::string& name : pending_)
                InsertCheckpoint(cursor_, FromCp(name));
            pending_.clear();
            AddCheckpoints(table);
        }
        // Nested tables recurse through AddTable with this same cursor.
        AddBlocks(placed[i].Cell->Content);
        cellStart_ = false;
    }
    // The cursor moves to the block Qt keeps after the table, and fresh_ lets the next model block
    // take that block.
    cursor_ = qtable->lastCursorPosition();
    cursor_.movePosition(QTextCursor::NextBlock);
    fresh_ = true;
}

// ---------------------------------------------------------------------------
// Document -> model.

class TModelBuilder {
public:
    TModelBuilder(const QTextDocument& document, TSectionList& model)
        : document_(document), model_(model) {}

    // Paragraphs join the model before their text: the indexes are counted
    // once all is there.
    void Build() {
        AddFrame(*document_.rootFrame(), model_);
        // Renumbering happens once every paragraph and its text are in the model.
        model_.Renumber();
    }

private:
    void AddFrame(const QTextFrame& frame, TCell& container);
    void AddItems(QTextFrame::iterator it, TCell& container);
    void AddBlock(const QTextBlock& block, TCell& container);
    void AddTable(const QTextTable& table, TCell& container);
    TSection& NewParagraph(const QTextBlock& block, TCell& container);
    TMyFont Font(const QTextCharFormat& format);
    TImageObj Image(const QTextCharFormat& format);
    void AddBookmarks(const QTextBlock& block, const TSectionBase& owner);
    void AddPageBreak(TCell& container) { container.Add(std::make_unique<TPage>()); }

    const QTextDocument& document_;
    TSectionList& model_;
    // Each (family, charset) pair gets exactly one font-table entry, however many runs use it.
    std::map<std::pair<QString, int>, int32_t> fonts_; // (name, charset) -> font table entry
    TSection* previousParagraph_ = nullptr;            // for the pre-formatted switches
    // Flipped only when a switch is written on the previous paragraph.
    bool preFormatted_ = false; // what the switches written so far make a reader do
};

// Frames that are not tables are flattened into the same container.
void TModelBuilder::AddFrame(const QTextFrame& frame, TCell& container) {
    AddItems(frame.begin(), container);
}

bool IsEmptyBlock(const QTextBlock& block) {
    // A block's length counts its separator, so a length of 1 or less means no characters.
    return block.length() <= 1;
}

// Whether a block holds anything but checkpoints.
bool HasContent(const QTextBlock& block) {
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (!IsCheckpoint(it.fragment().charFormat())) return true;
    return false;
}

// Qt's own blocks: the one before a table at the start of a frame or right
// after another table, the one after the last table, and the one block of
// an empty document.
bool IsFrameFiller(const QTextBlock& block, bool afterFrameOrAtStart, bool beforeFrame, bool last) {
    // Only empty blocks qualify. A block with a ruler or a page break stands for a model block, so
    // it is never a filler.
    if (block.length() > 1) return false;
    const QTextBlockFormat format = block.blockFormat();
    if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) ||
        (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
        return false;
    return afterFrameOrAtStart && (beforeFrame || last);
}

// Example: a document of [empty block, table, empty block]. The first block is at the start and
// before a frame, and the last comes after a frame and is last, so both are skipped. An empty
// block between two paragraphs is kept.
void TModelBuilder::AddItems(QTextFrame::iterator it, TCell& container) {
    bool afterFrameOrAtStart = true;
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(child))
                AddTable(*table, container);
            else
                AddFrame(*child, container);
            afterFrameOrAtStart = true;
            continue;
        }
        QTextFrame::iterator next = it;
        ++next;
        const bool beforeFrame = !next.atEnd() && next.currentFrame();
        if (!IsFrameFiller(it.currentBlock(), afterFrameOrAtStart, beforeFrame, next.atEnd()))
            AddBlock(it.currentBlock(), container);
        afterFrameOrAtStart = false;
    }
}

TMyFont TModelBuilder::Font(const QTextCharFormat& format) {
    TMyFont font;
    const QStringList families = format.fontFamilies().toStringList();
    // Only the first family counts; with none, the document's default family is used.
    const QString family = families.isEmpty() ? document_.defaultFont().family() : families.first();
    const int charset =
        format.hasProperty(RtfFontCharset) ? format.intProperty(RtfFontCharset) : kCyrillicCharset;
    auto found = fonts_.find({family, charset});
    if (found == fonts_.end()) {
        // A new entry is named after the table's current count, so the third distinct font gets
        // the name "2".
        const int32_t entry =
            model_.FontTable.Add(std::to_string(static_cast<int>(model_.FontTable.Count())));
        model_.FontTable[static_cast<size_t>(entry)].Font.Name = ToCp(family);
        model_.FontTable[static_cast<size_t>(entry)].Font.Charset = static_cast<uint8_t>(charset);
        found = fonts_.emplace(std::make_pair(family, charset), entry).first;
    }
    font.Name = ToCp(family);
    font.FontTableIndex = found->second;
    font.Charset = static_cast<uint8_t>(charset);
    const qreal points = format.fontPointSize();
    // A missing or non-positive size gives 24 half-points, i.e. 12 pt.
    font.SizeHalfPoints = points > 0 ? static_cast<int32_t>(std::lround(points * 2)) : 24;
    // DemiBold and anything heavier count as bold.
    if (format.fontWeight() >= QFont::DemiBold) font.Style |= fsBold;
    if (format.fontItalic()) font.Style |= fsItalic;
    if (format.fontUnderline()) font.Style |= fsUnderline;
    if (format.foreground().style() != Qt::NoBrush)
        font.Color = ModelColor(format.foreground().color());
    return font;
}

TImageObj TModelBuilder::Image(const QTextCharFormat& format) {
    TImageObj image;
    TRichPicture picture = PictureOf(format);
    // If the resource holds no image, the bytes stay empty but the kind still becomes PNG.
    if (format.isImageFormat()) {
        // A picture pasted from other programs: Qt keeps it as a resource.
        const QVariant resource =
            document_.resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
        const QImage qimage = resource.value<QImage>();
        QBuffer buffer(&picture.Bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!qimage.isNull()) qimage.save(&buffer, "PNG");
        picture.Kind = static_cast<int>(TPictureKind::Png);
        picture.ExtentW = qimage.width();
        picture.ExtentH = qimage.height();
    }
    image.Kind = static_cast<TPictureKind>(picture.Kind);
    image.Bytes =
        std::make_shared<const std::vector<uint8_t>>(picture.Bytes.begin(), picture.Bytes.end());
    image.PicW = picture.ExtentW;
    image.PicH = picture.ExtentH;
    image.MetafileMappingMode = picture.MappingMode;
    image.DisplayWidthPx = picture.Width;
    image.DisplayHeightPx = picture.Height;
    // Without stored values, goal sizes come from the display size: 100 px gives 1500 twips.
    image.PicWGoalTwips = format.hasProperty(RtfPictureGoalW) ? format.intProperty(RtfPictureGoalW)
                                                              : Twips(picture.Width);
    image.PicHGoalTwips = format.hasProperty(RtfPictureGoalH) ? format.intProperty(RtfPictureGoalH)
                                                              : Twips(picture.Height);
    image.ScaleXPercent =
        format.hasProperty(RtfPictureScaleX) ? format.intProperty(RtfPictureScaleX) : 100;
    image.ScaleYPercent =
        format.hasProperty(RtfPictureScaleY) ? format.intProperty(RtfPictureScaleY) : 100;
    // intProperty yields 0 when the property is absent.
    image.WidthBytes = format.intProperty(RtfPictureWidthBytes);
    return image;
}

// The reader makes a paragraph pre-formatted when a "~" stood before it; the
// writer writes one at the start of a paragraph whose switch is set. So the
// switch goes to the paragraph before the first one that has to change.
TSection& TModelBuilder::NewParagraph(const QTextBlock& block, TCell& container) {
    const QTextBlockFormat format = block.blockFormat();
    const bool preFormatted = format.nonBreakableLines();
    if (preFormatted != preFormatted_ && previousParagraph_ &&
        !previousParagraph_->HasPreFormattedSwitch) {
        previousParagraph_->HasPreFormattedSwitch = true;
        preFormatted_ = !preFormatted_;
    }
    TMyFont font = Font(block.charFormat());
    font.PreFormatted = preFormatted_;
    // Left and right indents below zero become 0; the first-line indent keeps its sign.
    const int left = std::max(0, Twips(format.leftMargin()));
    const TAlignment alignment = ModelAlignment(format.alignment());
    std::unique_ptr<TSection> para =
        preFormatted_ ? std::make_unique<TPreFormated>(left, alignment, TSharedText(), font)
                      : std::make_unique<TSection>(left, alignment, TSharedText(), font);
    para->RightIndentTwips = std::max(0, Twips(format.rightMargin()));
    para->FirstLineIndentTwips = Twips(format.textIndent());
    auto& added = static_cast<TSection&>(container.Add(std::move(para)));
    added.Text.clear(); // the blank a pre-formatted paragraph gets when added empty
    // Read by the next NewParagraph call to decide where a switch goes.
    previousParagraph_ = &added;
    return added;
}

void TModelBuilder::AddBookmarks(const QTextBlock& block, const TSectionBase& owner) {
    // Adjacent checkpoints with the same format merge into one fragment, so each character of it
    // adds one bookmark.
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (IsCheckpoint(it.fragment().charFormat()))
            for (int i = 0; i < it.fragment().length(); ++i)
                model_.Bookmarks.Add(
                    ToCp(it.fragment().charFormat().stringProperty(CheckpointName)), &owner);
}

// The text a list gives its item, as text of the paragraph.
QString ListPrefix(const QTextBlock& block) {
    QTextList* list = block.textList();
    // A block outside any list gets no prefix.
    if (!list) return QString();
    const QString text = list->itemText(block);
    if (!text.isEmpty()) return text + QLatin1Char(' ');
    // When the list gives no item text, this fixed character followed by a space is used.
    return QString(QChar(0x2022)) + QLatin1Char(' ');
}

void TModelBuilder::AddBlock(const QTextBlock& block, TCell& container) {
    const QTextBlockFormat format = block.blockFormat();
    // A page break becomes a TPage ahead of the block's own content.
    const bool pageBreak = format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    if (pageBreak) AddPageBreak(container);
    if (pageBreak && format.boolProperty(RtfPageBreakOnly) && !HasContent(block)) {
        // The break-only block's bookmarks attach to the TPage just added.
        AddBookmarks(block, container[container.Count() - 1]);
        return;
    }
    if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
        const TSectionBase& rule = container.Add(std::make_unique<THorzLine>());
        AddBookmarks(block, rule);
        // A rule block that also holds text goes on to become a paragraph after the rule.
        if (!HasContent(block)) return;
    }
    TSection* para = &NewParagraph(block, container);
    AddBookmarks(block, *para);
    const QString prefix = ListPrefix(block);
    // List numbering is written as plain paragraph text.
    if (!prefix.isEmpty()) para->AppendText(ToCp(prefix));
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat charFormat = fragment.charFormat();
        if (IsCheckpoint(charFormat)) continue;
        TMyFont font = Font(charFormat);
        font.PreFormatted = preFormatted_;
        // The url of the fragment's tag; an empty url means no link.
        const TSharedText link(ToCp(RV_GetItemProperty(ItemTagOf(charFormat), QStringLiteral("url"))));
        const QString text = fragment.text();
        for (int i = 0; i < text.size();) {
            // A line separator starts a new model paragraph with the same block format; the
            // block's bookmarks stay with the first paragraph.
            if (text[i] == QChar::LineSeparator) {
                para = &NewParagraph(block, container);
                ++i;
                continue;
            }
            // A change of link starts a new link run with the current font; otherwise a new font
            // run starts only when the font differs. This runs before the object-character check,
            // so a picture gets the same run as the text around it.
            if (link != para->Fonts.back().LinkTarget)
                para->StartLink(link, font);
            else if (font != para->Fonts.back().Font)
                para->ChangeFont(font);
            if (text[i] == QChar(kObjectChar)) {
                // Object characters that are neither pictures nor pasted images add nothing.
                if (IsPicture(charFormat) || charFormat.isImageFormat())
                    para->AddImage(Image(charFormat));
                ++i;
                continue;
            }
            int end = i;
            while (end < text.size() && text[end] != QChar(kObjectChar) &&
                   text[end] != QChar::LineSeparator)
                ++end;
            para->AppendText(ToCp(text.mid(i, end - i)));
            i = end;
        }
    }
    // This also applies to the paragraph left empty after a trailing line separator.
    if (para->Text.empty()) para->AppendText("  ");
}

bool HasSide(qreal width, QTextFrameFormat::BorderStyle style) {
    // A side counts only when it has width and a drawn style.
    return width > 0 && style != QTextFrameFormat::BorderStyle_None;
}

// Right edges of the columns in twips from the table's width constraints.
std::vector<int> EdgesOf(const QTextTable& table, int left) {
    // For a fixed table the total comes from its pixel width; otherwise from the stored twips, or
    // the default width. Example: a percent table with total 9638 and constraints 40%/60% gives
    // widths 3855 and 5783, so the edges are left + 3855 and left + 9638.
    const QTextTableFormat format = table.format();
    const int columns = table.columns();
    const QVector<QTextLength> widths = format.columnWidthConstraints();
    const bool fixedTable = format.width().type() == QTextLength::FixedLength;
    int total = format.hasProperty(RtfTableWidthTwips) ? format.intProperty(RtfTableWidthTwips)
                                                       : kDefaultTableTwips;
    if (fixedTable) total = Twips(format.width().rawValue());
    std::vector<int> edges;
    int x = left;
    for (int c = 0; c < columns; ++c) {
        int width = total / std::max(columns, 1);
        // The constraints are used only when there is exactly one per column; otherwise every
        // column gets an even share.
        if (widths.size() == columns) {
            const QTextLength& length = widths[c];
            if (length.type() == QTextLength::FixedLength)
                width = Twips(length.rawValue());
            else if (length.type() == QTextLength::PercentageLength)
                width = static_cast<int>(std::lround(length.rawValue() * total / 100.0));
        }
        // Every column is at least one pixel wide.
        x += std::max(width, static_cast<int>(kTwipsPerPixel));
        edges.push_back(x);
    }
    return edges;
}

TCellVAlign ModelVAlign(QTextCharFormat::VerticalAlignment alignment) {
    if (alignment == QTextCharFormat::AlignMiddle) return TCellVAlign::Center;
    if (alignment == QTextCharFormat::AlignBottom) return TCellVAlign::Bottom;
    return TCellVAlign::Top;
}

// The one empty paragraph Qt gives every cell is no content of the body.
bool IsEmptyCell(const QTextTableCell& cell) {
    // This is true only for a cell holding exactly one empty block that is not a rule.
    return cell.firstCursorPosition().block() == cell.lastCursorPosition().block() &&
           IsEmptyBlock(cell.firstCursorPosition().block()) &&
           !cell.firstCursorPosition().block().blockFormat().hasProperty(
               QTextFormat::BlockTrailingHorizontalRulerWidth);
}

void TModelBuilder::AddTable(const QTextTable& qtable, TCell& container) {
    const QTextTableFormat format = qtable.format();
    if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) AddPageBreak(container);
    // A table made in the editor has no stored left edge; intProperty then gives 0.
    const int left = format.intProperty(RtfTableLeftTwips);
    const int gap = format.hasProperty(RtfTableGapTwips) ? format.intProperty(RtfTableGapTwips)
                                                         : kDefaultGapTwips;
    const std::vector<int> edges = EdgesOf(qtable, left);
    auto table = std::make_unique<TRtfTable>();
    // Any width that is not fixed counts as a percentage; a variable width is written as 100.
    table->WidthIsPercent = format.width().type() != QTextLength::FixedLength;
    table->SpecifiedWidth = table->WidthIsPercent
                                ? (format.width().type() == QTextLength::PercentageLength
                                       ? static_cast<int32_t>(format.width().rawValue())
                                       : 100)
                                : (edges.empty() ? 0 : (edges.back() - left) / 15);
    table->DefinedWidthPx = edges.empty() ? 0 : (edges.back() - left) / 15;
    table->Alignment = ModelAlignment(format.alignment());
    table->CellSpacingPx = 0;
    table->CellPaddingPx = gap / kDefaultGapTwips;
    table->LeftIndentPx = std::max(left / 20, 0);
    table->HasBackground = true;
    table->Background = clBlack;
    for (int r = 0; r < qtable.rows(); ++r) {
        auto row = std::make_unique<TCellList>();
        row->GapTwips = gap;
        row->LeftEdgeTwips = left;
        for (int c = 0; c < qtable.columns(); ++c) {
            const QTextTableCell qcell = qtable.cellAt(r, c);
            // Positions covered by a merge report another origin, so each merged cell is read
            // once, at its top-left.
            if (qcell.row() != r || qcell.column() != c) continue;
            const QTextTableCellFormat cellFormat = qcell.format().toTableCellFormat();
            // A filler cell is dropped only while it is empty; once text is typed into it, it is
            // written as a cell.
            if (cellFormat.boolProperty(RtfGridFiller) && IsEmptyCell(qcell)) continue;
            TCellObj& cell = row->Cells.emplace_back();
            const int lastColumn = c + qcell.columnSpan() - 1;
            cell.ColSpan = qcell.columnSpan();
            cell.RowSpan = qcell.rowSpan();
            // The right boundary is the edge of the last column the cell spans.
            cell.RightBoundaryTwips = edges[static_cast<size_t>(lastColumn)];
            const int cellLeft = c == 0 ? left : edges[static_cast<size_t>(c - 1)];
            cell.SpecifiedWidthPx = (cell.RightBoundaryTwips - cellLeft) / 15 - 2 * cell.ColSpan;
            // Every cell sets the row height, so the value from the last cell read wins.
            row->RowHeightTwips = cellFormat.intProperty(RtfRowHeightTwips);
            cell.SpecifiedHeight = row->RowHeightTwips / 20;
            cell.VAlign = ModelVAlign(cellFormat.verticalAlignment());
            cell.BorderTop = HasSide(cellFormat.topBorder(), cellFormat.topBorderStyle());
            cell.BorderLeft = HasSide(cellFormat.leftBorder(), cellFormat.leftBorderStyle());
            cell.BorderRight = HasSide(cellFormat.rightBorder(), cellFormat.rightBorderStyle());
            cell.BorderBottom = HasSide(cellFormat.bottomBorder(), cellFormat.bottomBorderStyle());
            if (cellFormat.background().style() != Qt::NoBrush) {
                cell.Content.HasBackground = true;
                cell.Content.Background = ModelColor(cellFormat.background().color());
            }
            // An empty cell's content is left with no blocks at all.
            if (!IsEmptyCell(qcell)) AddItems(qcell.begin(), cell.Content);
        }
        table->Rows.push_back(std::move(row));
    }
    table->CompleteGrid();
    container.Add(std::move(table));
}

} // namespace

void ModelToDocument(const TSectionList& model, QTextDocument& document) {
    // Turning undo off clears the undo stack, and loading a document is never undoable. The
    // caller's setting is restored at the end.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    // One edit: Qt brings its frames up to date once, not after every insert.
    QTextCursor edit(&document);
    edit.beginEditBlock();
    // All inserts happen inside one edit block, so Qt updates its layout once.
    TDocumentBuilder(model, document).Build();
    edit.endEditBlock();
    document.setUndoRedoEnabled(undo);
}

std::unique_ptr<TSectionList> DocumentToModel(const QTextDocument& document) {
    auto model = std::make_unique<TSectionList>();
    // The document is only read.
    TModelBuilder(document, *model).Build();
    return model;
}

void ReadRtf(const QByteArray& rtf, QTextDocument& document) {
    // The model lives only for this call.
    TSectionList model;
    TRtfReadOptions options;
    options.KeepBookmarkNames = true;
    RtfParseBytes(model, rtf.constData(), static_cast<size_t>(rtf.size()), options);
    ModelToDocument(model, document);
}

QByteArray WriteRtf(const QTextDocument& document, bool linksAndBookmarks) {
    // The document is turned into a model first, then written as RTF.
    const std::unique_ptr<TSectionList> model = DocumentToModel(document);
    TRtfWriteOptions options;
    options.LinksAndBookmarks = linksAndBookmarks;
    options.KeepBookmarkNames = true;
    const std::string rtf = WriteRtfString(*model, options);
    // The writer's bytes are copied unchanged.
    return QByteArray(rtf.data(), static_cast<int>(rtf.size()));
}

} // namespace kvelo::richedit
