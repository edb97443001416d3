#include "rtfengine/writer/RtfWriter.h"

#include "platform/Streams.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace kvelo {

namespace {

// The fixed colour table of the output, numbered 1..16 (entry 0 is empty).
constexpr std::array<TColor, 16> kColors = {
    RgbColor(0, 0, 0),     RgbColor(0, 0, 255),   RgbColor(0, 255, 255),   RgbColor(0, 255, 0),
    RgbColor(255, 0, 255), RgbColor(255, 0, 0),   RgbColor(255, 255, 0),   RgbColor(255, 255, 255),
    RgbColor(0, 0, 128),   RgbColor(0, 128, 128), RgbColor(0, 128, 0),     RgbColor(128, 0, 128),
    RgbColor(128, 0, 0),   RgbColor(128, 128, 0), RgbColor(128, 128, 128), RgbColor(192, 192, 192),
};
constexpr int kUnknownColor = 17;
constexpr size_t kBmpFileHeaderSize = 14;
// The editor's links write at most this much of their bookmark part.
constexpr size_t kMaxLinkBookmark = 255;

// Number of a colour in the fixed table, or 17.
int ColorNumber(TColor color) {
    auto it = std::find(kColors.begin(), kColors.end(), color);
    return it == kColors.end() ? kUnknownColor : static_cast<int>(it - kColors.begin()) + 1;
}

const char* AlignmentWord(TAlignment a) {
    switch (a) {
    case TAlignment::Center:
        return "\\qc";
    case TAlignment::Right:
        return "\\qr";
    case TAlignment::Justify:
        return "\\qj";
    default:
        return "\\ql";
    }
}

class TRtfWriter {
public:
    TRtfWriter(const TSectionList& doc, const TRtfWriteOptions& options)
        : doc_(doc), full_(options.Full), selectionOnly_(options.SelectionOnly),
          links_(options.Full && options.LinksAndBookmarks), keepNames_(options.KeepBookmarkNames) {
    }

    std::string Write() {
        WriteHeader();
        if (!selectionOnly_ || doc_.HasSelection()) WriteBlocks(doc_, true);
        CloseLink();
        out_ += '}';
        return std::move(out_);
    }

private:
    void WriteHeader();
    void WriteBlocks(const TCell& cell, bool topLevel);
    bool Selected(const TSectionBase& block) const;
    bool NeedsParAfter(const TSectionBase& block, const TSectionBase* next, bool topLevel) const;
    void WriteBlock(const TSectionBase& block);
    void WriteIgnoredInCell(const TSectionBase& block);
    void WriteParagraph(const TSection& para);
    void WriteBookmarks(const TSectionBase& block);
    void WriteRun(const TSection& para, size_t run);
    void WriteLinkChange(const std::string& target);
    std::string LinkBookmarkName(std::string name) const;
    void CloseLink();
    void WriteText(const TSection& para, int32_t from, int32_t to);
    void WriteEscaped(std::string_view text);
    void WritePicture(const TImageObj& image);
    void WriteHex(const uint8_t* data, size_t size);
    void WriteTable(const TRtfTable& table);
    void WriteRowDefinition(const TCellList& row, const std::vector<const TCellObj*>& cells);
    void Number(int64_t n) { out_ += std::to_string(n); }
    void Par();

    const TSectionList& doc_;
    bool full_;
    bool selectionOnly_;
    bool links_;     // links and bookmarks
    bool keepNames_; // bookmark names as held, see TRtfWriteOptions
    std::string out_;
    std::string openLink_;
    // Whether the reader of the output has a paragraph open at this point.
    bool paragraphOpen_ = false;
};

void TRtfWriter::WriteHeader() {
    out_ += "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1033{\\fonttbl";
    for (size_t i = 0; i < doc_.FontTable.Count(); ++i) {
        const TMyFont& font = doc_.FontTable[i].Font;
        out_ += "{\\f";
        Number(static_cast<int64_t>(i));
        out_ += "\\fcharset";
        Number(font.Charset);
        out_ += ' ';
        WriteEscaped(font.Name);
        out_ += ";}";
    }
    out_ += "}{\\colortbl;";
    for (TColor c : kColors) {
        out_ += "\\red";
        Number(RedOf(c));
        out_ += "\\green";
        Number(GreenOf(c));
        out_ += "\\blue";
        Number(BlueOf(c));
        out_ += ';';
    }
    out_ += "}\\f0\\fs24 ";
}

bool TRtfWriter::Selected(const TSectionBase& block) const {
    if (!selectionOnly_) return true;
    const int32_t first = block.FirstIndex;
    const int32_t last = first + block.Length();
    if (first == last) return doc_.SelFirst <= first && first < doc_.SelLast;
    return first < doc_.SelLast && doc_.SelFirst < last;
}

namespace {
bool IsEmptyParagraph(const TSectionBase& block) {
    return block.IsParagraph() && static_cast<const TSection&>(block).IsEmptyFiller();
}

bool IsRuleOrPage(const TSectionBase& block) {
    return block.Kind() == TBlockKind::HorzLine || block.Kind() == TBlockKind::Page;
}

// The block after blocks[i] that the reader of the output sees. Inside a cell
// the reader ignores \line and \page, so rules and page breaks there (read
// from a \line between a \cell and the next \intbl) are passed over.
const TSectionBase* NextSeenBlock(const std::vector<const TSectionBase*>& blocks, size_t i,
                                  bool topLevel) {
    for (size_t j = i + 1; j < blocks.size(); ++j)
        if (topLevel || !IsRuleOrPage(*blocks[j])) return blocks[j];
    return nullptr;
}
} // namespace

// A paragraph is ended by "\par " unless a rule or page break follows (they
// end it themselves); a trailing empty paragraph needs one to be read back;
// adjacent tables are kept apart by one.
bool TRtfWriter::NeedsParAfter(const TSectionBase& block, const TSectionBase* next,
                               bool topLevel) const {
    const TBlockKind kind = block.Kind();
    if (!next) return topLevel && IsEmptyParagraph(block) && block.Length() > 0;
    const TBlockKind nextKind = next->Kind();
    if (kind == TBlockKind::Table) return nextKind == TBlockKind::Table;
    if (kind == TBlockKind::Page) return nextKind == TBlockKind::Table;
    if (block.Length() == 0) return false;
    if (topLevel && (nextKind == TBlockKind::HorzLine || nextKind == TBlockKind::Page))
        return !full_ && nextKind == TBlockKind::HorzLine;
    return true;
}

void TRtfWriter::WriteBlocks(const TCell& cell, bool topLevel) {
    std::vector<const TSectionBase*> blocks;
    for (const auto& block : cell.Blocks)
        if (Selected(*block)) blocks.push_back(block.get());
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (!topLevel && IsRuleOrPage(*blocks[i])) {
            WriteIgnoredInCell(*blocks[i]);
            continue;
        }
        // An empty paragraph writes nothing of its own: the reader must have
        // one open for it (started by the "\par " that ended the paragraph
        // before). At the start, and after a table, rule or page break, a
        // "\par " starts it.
        if (IsEmptyParagraph(*blocks[i]) && blocks[i]->Length() > 0 && !paragraphOpen_) Par();
        WriteBlock(*blocks[i]);
        if (NeedsParAfter(*blocks[i], NextSeenBlock(blocks, i, topLevel), topLevel)) Par();
    }
}

// A rule or page break inside a cell is still written for other readers, but
// ours ignores it there: the paragraph it has open (or not) stays so.
void TRtfWriter::WriteIgnoredInCell(const TSectionBase& block) {
    const bool open = paragraphOpen_;
    WriteBlock(block);
    paragraphOpen_ = open;
}

void TRtfWriter::Par() {
    out_ += "\\par ";
    paragraphOpen_ = true;
}

void TRtfWriter::WriteBlock(const TSectionBase& block) {
    switch (block.Kind()) {
    case TBlockKind::Section:
    case TBlockKind::PreFormated:
        WriteParagraph(static_cast<const TSection&>(block));
        paragraphOpen_ = true;
        return;
    case TBlockKind::HorzLine:
        WriteBookmarks(block);
        if (full_) out_ += "\\line ";
        paragraphOpen_ = false;
        return;
    case TBlockKind::Page:
        WriteBookmarks(block);
        out_ += "\\page ";
        paragraphOpen_ = false;
        return;
    case TBlockKind::Table:
        WriteBookmarks(block);
        WriteTable(static_cast<const TRtfTable&>(block));
        paragraphOpen_ = false;
        return;
    }
}

void TRtfWriter::WriteBookmarks(const TSectionBase& block) {
    if (!links_) return;
    for (const std::string& name : doc_.Bookmarks.NamesOf(&block)) {
        std::string rtfName = name;
        if (!keepNames_) {
            rtfName = "bm_" + name;
            std::replace(rtfName.begin(), rtfName.end(), ' ', '_');
            if (rtfName.rfind("bm__Hlt", 0) == 0) continue;
        }
        for (const char* group : {"{\\*\\bkmkstart ", "{\\*\\bkmkend "}) {
            out_ += group;
            WriteEscaped(rtfName);
            out_ += '}';
        }
    }
}

void TRtfWriter::WriteParagraph(const TSection& para) {
    if (full_ && para.HasPreFormattedSwitch) out_ += '~';
    WriteBookmarks(para);
    if (para.IsEmptyFiller()) return;
    for (auto [word, value] : {std::pair<const char*, int32_t>{"\\fi", para.FirstLineIndentTwips},
                               {"\\li", para.LeftIndentTwips},
                               {"\\ri", para.RightIndentTwips}}) {
        out_ += word;
        if (value != 0) Number(value);
        out_ += ' ';
    }
    out_ += AlignmentWord(para.Alignment);
    const int32_t firstChar = selectionOnly_ ? std::max(doc_.SelFirst - para.FirstIndex, 0) : 0;
    if (para.Fonts[para.RunIndexAt(firstChar)].Font.FontTableIndex < 0)
        out_ += ' '; // no "\\fN " follows to end the control word
    for (size_t run = 0; run < para.Fonts.size(); ++run)
        WriteRun(para, run);
    CloseLink(); // links end with their paragraph, so "\\par" never stands inside a field
}

void TRtfWriter::WriteRun(const TSection& para, size_t run) {
    int32_t from = para.Fonts[run].Start;
    int32_t to = from + para.RunLength(run);
    if (selectionOnly_) {
        from = std::max(from, doc_.SelFirst - para.FirstIndex);
        to = std::min(to, doc_.SelLast - para.FirstIndex);
    }
    if (from >= to) return;
    const TFontObj& obj = para.Fonts[run];
    const TMyFont& font = obj.Font;
    if (links_ && obj.LinkTarget != openLink_) WriteLinkChange(obj.LinkTarget);
    if (font.FontTableIndex >= 0) {
        out_ += "\\f";
        Number(font.FontTableIndex);
        out_ += ' ';
    }
    const bool group = font.Bold() || font.Italic() || font.Underline() ||
                       font.SizeHalfPoints != 24 || font.Color != kColors[0];
    if (group) {
        out_ += '{';
        if (font.Bold()) out_ += "\\b ";
        if (font.Underline() && full_) out_ += "\\ul ";
        if (font.Italic()) out_ += "\\i ";
        if (full_ && font.Color != kColors[0]) {
            out_ += "\\cf";
            Number(ColorNumber(font.Color));
            out_ += ' ';
        }
        if (font.SizeHalfPoints != 24) {
            out_ += "\\fs";
            Number(font.SizeHalfPoints);
            out_ += ' ';
        }
    }
    WriteText(para, from, to);
    if (group) out_ += '}';
}

std::string TRtfWriter::LinkBookmarkName(std::string name) const {
    if (!keepNames_) {
        std::replace(name.begin(), name.end(), ' ', '_');
        return "bm_" + name;
    }
    name.resize(std::min<size_t>(name.size(), kMaxLinkBookmark));
    std::string quoted = name.rfind("bm_", 0) == 0 ? std::string() : std::string("bm_");
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted;
}

void TRtfWriter::WriteLinkChange(const std::string& target) {
    CloseLink();
    if (target.empty()) return;
    out_ += "{\\field{\\*\\fldinst HYPERLINK ";
    const size_t hash = target.find('#');
    const std::string file = target.substr(0, hash);
    if (!file.empty()) {
        out_ += '"';
        WriteEscaped(file);
        out_ += "\" ";
    }
    // The editor's links leave out an empty bookmark part ("12345#").
    if (hash != std::string::npos && !(keepNames_ && hash + 1 == target.size())) {
        out_ += "\\\\l \"";
        WriteEscaped(LinkBookmarkName(target.substr(hash + 1)));
        out_ += '"';
    }
    out_ += "}{\\fldrslt ";
    openLink_ = target;
}

void TRtfWriter::CloseLink() {
    if (openLink_.empty()) return;
    out_ += "}}";
    openLink_.clear();
}

void TRtfWriter::WriteText(const TSection& para, int32_t from, int32_t to) {
    int32_t start = from;
    for (int32_t i = from; i < to; ++i) {
        if (para.Text[static_cast<size_t>(i)] != kImageChar) continue;
        WriteEscaped(std::string_view(para.Text).substr(static_cast<size_t>(start),
                                                        static_cast<size_t>(i - start)));
        if (const TImageObj* image = para.ImageAt(i)) WritePicture(*image);
        start = i + 1;
    }
    WriteEscaped(std::string_view(para.Text).substr(static_cast<size_t>(start),
                                                    static_cast<size_t>(to - start)));
}

// Backslash and braces are escaped; bytes outside printable ASCII, "~" and
// "*" (markers of the dialect) are written as \'hh.
void TRtfWriter::WriteEscaped(std::string_view text) {
    static const char* kHex = "0123456789abcdef";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '{' || c == '}') {
            out_ += '\\';
            out_ += ch;
        } else if (c < 0x20 || c > 0x7E || c == '~' || c == '*') {
            out_ += "\\'";
            out_ += kHex[c >> 4];
            out_ += kHex[c & 15];
        } else {
            out_ += ch;
        }
    }
}

void TRtfWriter::WriteHex(const uint8_t* data, size_t size) {
    static const char* kHex = "0123456789ABCDEF";
    const size_t start = out_.size();
    out_.resize(start + 2 * size);
    char* p = out_.data() + start;
    for (size_t i = 0; i < size; ++i) {
        *p++ = kHex[data[i] >> 4];
        *p++ = kHex[data[i] & 15];
    }
}

// Pictures keep the kind, extents and scale they were read with.
void TRtfWriter::WritePicture(const TImageObj& image) {
    if (!image.Bytes || image.Bytes->empty()) return;
    const std::vector<uint8_t>& bytes = *image.Bytes;
    size_t skip = 0;
    out_ += "{\\pict";
    switch (image.Kind) {
    case TPictureKind::Png:
        out_ += "\\pngblip";
        break;
    case TPictureKind::Jpeg:
        out_ += "\\jpegblip";
        break;
    case TPictureKind::Wmf:
        out_ += "\\wmetafile";
        Number(image.MetafileMappingMode);
        break;
    case TPictureKind::Dib:
        out_ += "\\dibitmap0\\wbmwidthbytes";
        Number(image.WidthBytes);
        skip = std::min(kBmpFileHeaderSize, bytes.size());
        break;
    case TPictureKind::Ddb:
        out_ += "\\wbitmap0\\wbmbitspixel";
        Number(image.BitsPerPixel);
        out_ += "\\wbmplanes";
        Number(image.Planes);
        out_ += "\\wbmwidthbytes";
        Number(image.WidthBytes);
        break;
    default:
        out_ += "\\emfblip";
        break;
    }
    for (auto [word, value] : {std::pair<const char*, int32_t>{"\\picw", image.PicW},
                               {"\\pich", image.PicH},
                               {"\\picwgoal", image.PicWGoalTwips},
                               {"\\pichgoal", image.PicHGoalTwips},
                               {"\\picscalex", image.ScaleXPercent},
                               {"\\picscaley", image.ScaleYPercent}}) {
        out_ += word;
        Number(value);
    }
    out_ += ' ';
    WriteHex(bytes.data() + skip, bytes.size() - skip);
    out_ += '}';
}

void TRtfWriter::WriteRowDefinition(const TCellList& row,
                                    const std::vector<const TCellObj*>& cells) {
    out_ += "\\trowd\\trgaph";
    Number(row.GapTwips);
    out_ += "\\trrh";
    Number(row.RowHeightTwips);
    out_ += "\\trleft";
    Number(row.LeftEdgeTwips);
    out_ += "\\trbrdrt\\brdrs \\trbrdrl\\brdrs \\trbrdrb\\brdrs \\trbrdrr\\brdrs "
            "\\trbrdrh\\brdrs \\trbrdrv\\brdrs";
    for (const TCellObj* cell : cells) {
        if (cell->CoversSpannedColumn()) continue;
        if (cell->RowSpan > 1) out_ += "\\clvmgf ";
        if (cell->IsRowSpanPlaceholder()) out_ += "\\clvmrg ";
        out_ += cell->VAlign == TCellVAlign::Center   ? "\\clvertalc"
                : cell->VAlign == TCellVAlign::Bottom ? "\\clvertalb"
                                                      : "\\clvertalt";
        if (cell->BorderTop) out_ += "\\clbrdrt\\brdrs";
        if (cell->BorderLeft) out_ += "\\clbrdrl\\brdrs";
        if (cell->BorderRight) out_ += "\\clbrdrr\\brdrs";
        if (cell->BorderBottom) out_ += "\\clbrdrb\\brdrs";
        if (cell->Content.HasBackground && ColorNumber(cell->Content.Background) != kUnknownColor) {
            out_ += "\\clcbpat";
            Number(ColorNumber(cell->Content.Background));
        }
        out_ += "\\cellx";
        Number(cell->RightBoundaryTwips);
        out_ += " \r\n";
    }
}

// The row spans of a table whose grid is complete are written from its
// row-span placeholders. A grid too wide to complete has none (or only some),
// so its spans are written from the heads' RowSpan: every row a head reaches
// gets a cell that joins it, placed among the row's cells by its right
// boundary; without it the reader would end the span, and a row that has no
// cell of its own would not be written at all.
class TRowSpanJoiners {
public:
    explicit TRowSpanJoiners(const TRtfTable& table) : active_(!table.GridComplete) {}

    // The cells to write for the next row, joiners included; the joiners
    // live until the next call.
    std::vector<const TCellObj*> CellsOf(const TCellList& row) {
        std::vector<const TCellObj*> cells;
        if (!active_) {
            for (const TCellObj& cell : row.Cells)
                cells.push_back(&cell);
            return cells;
        }
        const std::vector<const TCellObj*> joiners = NextJoiners();
        size_t next = 0;
        for (const TCellObj& cell : row.Cells) {
            if (cell.IsRowSpanPlaceholder()) continue;
            while (next < joiners.size() && !cell.CoversSpannedColumn() &&
                   joiners[next]->RightBoundaryTwips <= cell.RightBoundaryTwips)
                cells.push_back(joiners[next++]);
            cells.push_back(&cell);
            if (!cell.IsPlaceholder() && cell.RowSpan > 1) heads_.push_back({&cell, cell.RowSpan - 1});
        }
        cells.insert(cells.end(), joiners.begin() + static_cast<std::ptrdiff_t>(next),
                     joiners.end());
        return cells;
    }

private:
    struct THead {
        const TCellObj* cell;
        int32_t rowsLeft;
    };

    // One joiner for each head reaching the next row, by right boundary.
    std::vector<const TCellObj*> NextJoiners() {
        owned_.clear();
        std::vector<const TCellObj*> joiners;
        for (THead& head : heads_) {
            auto joiner = std::make_unique<TCellObj>();
            joiner->ColSpan = 0;
            joiner->RowSpan = 0;
            joiner->RightBoundaryTwips = head.cell->RightBoundaryTwips;
            joiners.push_back(joiner.get());
            owned_.push_back(std::move(joiner));
            --head.rowsLeft;
        }
        heads_.erase(std::remove_if(heads_.begin(), heads_.end(),
                                    [](const THead& h) { return h.rowsLeft == 0; }),
                     heads_.end());
        std::stable_sort(joiners.begin(), joiners.end(), [](const TCellObj* a, const TCellObj* b) {
            return a->RightBoundaryTwips < b->RightBoundaryTwips;
        });
        return joiners;
    }

    bool active_;
    std::vector<THead> heads_;
    std::vector<std::unique_ptr<TCellObj>> owned_;
};

void TRtfWriter::WriteTable(const TRtfTable& table) {
    CloseLink();
    out_ += '{';
    out_ += AlignmentWord(table.Alignment);
    bool firstCell = true;
    TRowSpanJoiners joiners(table);
    for (const auto& row : table.Rows) {
        const std::vector<const TCellObj*> cells = joiners.CellsOf(*row);
        WriteRowDefinition(*row, cells);
        out_ += "\\pard ";
        for (const TCellObj* cell : cells) {
            if (cell->CoversSpannedColumn()) continue;
            out_ += "\\intbl ";
            if (firstCell && !table.WidthIsPercent && full_) {
                out_ += '*';
                paragraphOpen_ = true; // the reader opens one for the "*"
            }
            firstCell = false;
            WriteBlocks(cell->Content, false);
            CloseLink();
            out_ += "\\cell ";
            paragraphOpen_ = false;
        }
        out_ += "\\intbl ";
        out_ += AlignmentWord(table.Alignment);
        out_ += "\\row \\pard ";
    }
    out_ += '}';
}

} // namespace

std::string WriteRtfString(const TSectionList& document, const TRtfWriteOptions& options) {
    return TRtfWriter(document, options).Write();
}

std::string WriteRtfString(const TSectionList& document, bool full, bool selectionOnly) {
    TRtfWriteOptions options;
    options.Full = full;
    options.SelectionOnly = selectionOnly;
    return WriteRtfString(document, options);
}

void WriteRtf(const TSectionList& document, TStream& stream, bool full, bool selectionOnly) {
    const std::string rtf = WriteRtfString(document, full, selectionOnly);
    stream.WriteBuffer(rtf.data(), rtf.size());
}

} // namespace kvelo
