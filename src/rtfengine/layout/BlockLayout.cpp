/*
 * Builds the layout objects for the engine's model blocks and implements the ones for paragraphs,
 * horizontal rules and page breaks. makeBlockLayout picks the layout class from a block's kind.
 * SectionLayout turns a section into paragraph input (text, font runs, images, indents) and hands
 * line breaking, painting, hit testing and search to its line object. It converts between the
 * block's own indexes and document indexes through firstIndex. layout records the block's top,
 * which painting and hit testing then rely on, so it has to run first.
 */
#include "rtfengine/layout/BlockLayout.h"

#include "platform/Cp1251.h"
#include "rtfengine/layout/FontCache.h"
#include "rtfengine/layout/ImageStore.h"
#include "rtfengine/layout/IndentManager.h"
#include "rtfengine/layout/LayoutContext.h"
#include "rtfengine/layout/PaintContext.h"
#include "rtfengine/layout/TableLayout.h"
#include "rtfengine/model/Blocks.h"
#include "rtfengine/model/Table.h"

#include <QPainter>

namespace kvelo::layout {
namespace {

QColor toQColor(TColor c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// Any value other than Top and Middle maps to Baseline.
ImageVAlign toVAlign(TImageVAlign a) {
    switch (a) {
    case TImageVAlign::Top:
        return ImageVAlign::Top;
    case TImageVAlign::Middle:
        return ImageVAlign::Middle;
    default:
        return ImageVAlign::Baseline;
    }
}

} // namespace

int BlockLayout::firstIndex() const {
    return block_.FirstIndex;
}
int BlockLayout::length() const {
    return block_.Length();
}

std::unique_ptr<BlockLayout> makeBlockLayout(TSectionBase& block, const TCell& container,
                                             LayoutContext& ctx) {
    switch (block.Kind()) {
    case TBlockKind::Section:
    case TBlockKind::PreFormated:
        // Preformatted sections share SectionLayout; inputOf tells them apart by kind.
        return std::make_unique<SectionLayout>(static_cast<const TSection&>(block), ctx);
    case TBlockKind::HorzLine:
        return std::make_unique<RuleLayout>(block);
    case TBlockKind::Page:
        return std::make_unique<PageBreakLayout>(block);
    case TBlockKind::Table:
        return std::make_unique<TableLayout>(static_cast<TRtfTable&>(block), container, ctx);
    }
    // A kind outside the switch gets a zero-height page-break layout.
    return std::make_unique<PageBreakLayout>(block);
}

// ---- paragraphs ----

ParagraphInput SectionLayout::inputOf(const TSection& section, LayoutContext& ctx) {
    ParagraphInput in;
    in.text = section.Text;
    in.runs.reserve(section.Fonts.size());
    for (const TFontObj& run : section.Fonts) {
        in.runs.push_back(
            {run.Start, &ctx.fontOf(run.Font), toQColor(run.Font.Color), run.LinkTarget});
    }
    // A section without font objects still gets one black run in its paragraph font, with no link.
    if (in.runs.empty())
        in.runs.push_back({0, &ctx.fontOf(section.ParagraphFont()), Qt::black, {}});
    // The first run is stretched to index 0 so every character lies in some run, even when the
    // first font object starts later.
    in.runs.front().start = 0;
    for (const TImageObj& image : section.Images) {
        // Image sizes come from the image store's display size, and each entry keeps a pointer to
        // its image object in the section.
        const QSize size = ctx.images->displaySize(image);
        in.images.push_back({image.TextIndex, size.width(), size.height(), image.HSpacePx,
                             toVAlign(image.VAlign), &image});
    }
    in.firstIndentTwips = section.FirstLineIndentTwips;
    in.leftIndentTwips = section.LeftIndentTwips;
    in.alignment = static_cast<Alignment>(section.Alignment);
    in.preformatted = section.Kind() == TBlockKind::PreFormated;
    return in;
}

SectionLayout::SectionLayout(const TSection& section, LayoutContext& ctx)
    : BlockLayout(section), lines_(inputOf(section, ctx)) {}

// The painted height can differ from the laid-out height returned here, and is kept separately.
int SectionLayout::layout(LayoutContext& /*ctx*/, int yPx, IndentManager& indents) {
    topPx_ = yPx;
    heightPx_ = lines_.layout(yPx, indents);
    paintHeightPx_ = lines_.paintHeightPx();
    return heightPx_;
}

void SectionLayout::paint(PaintContext& ctx, int originXPx, int originYPx) const {
    lines_.paint(ctx, originXPx, originYPx, firstIndex());
}

// Hit testing works relative to the block's top set by layout; a local index is shifted by
// firstIndex, so local 5 in a block starting at 120 is 125.
int SectionLayout::indexAt(int xPx, int yPx) const {
    const int i = lines_.indexAt(xPx, yPx - topPx_);
    return i < 0 ? -1 : firstIndex() + i;
}

std::string_view SectionLayout::linkAt(int xPx, int yPx) const {
    return lines_.linkAt(xPx, yPx - topPx_);
}

// The reverse: the point's y is made absolute again by adding topPx_.
bool SectionLayout::pointOf(int index, QPoint& point) const {
    int x = 0, y = 0;
    if (!lines_.pointOf(index - firstIndex(), x, y)) return false;
    point = QPoint(x, topPx_ + y);
    return true;
}

int SectionLayout::charAt(int index) const {
    const int i = index - firstIndex();
    if (i < 0 || i >= lines_.length()) return -1;
    // Read as unsigned char so bytes above 127 come back as 128 to 255, leaving -1 only for an
    // index outside the block.
    return static_cast<unsigned char>(lines_.input().text[i]);
}

int SectionLayout::findText(int fromIndex, const TextQuery& query) const {
    // A start before the block searches it from its beginning: with firstIndex 100, fromIndex 40
    // starts at 0 and fromIndex 130 at 30, and a hit at 35 is reported as 135.
    const int from = std::max(0, fromIndex - firstIndex());
    const int hit = findInText(lines_.input().text, from, query);
    return hit < 0 ? -1 : firstIndex() + hit;
}

// ---- rules and page breaks ----

int RuleLayout::layout(LayoutContext& ctx, int yPx, IndentManager& indents) {
    topPx_ = yPx;
    // The rule spans the width between the indent edges at its own top.
    leftPx_ = indents.leftEdge(yPx);
    rightPx_ = indents.rightEdge(yPx);
    heightPx_ = ctx.ruleHeightPx();
    return heightPx_;
}

void RuleLayout::paint(PaintContext& ctx, int originXPx, int originYPx) const {
    const int top = originYPx + topPx_;
    // Skipped when outside the clip or, in paged painting, when it starts at or below the current
    // page end.
    if (top > ctx.clip.bottom() || top + heightPx_ < ctx.clip.top()) return;
    if (ctx.page && top >= ctx.page->endPx) return;
    const int thickness = 1;
    // A one-pixel line centred in the rule's height: a height of 9 puts it 4 pixels below the top.
    ctx.painter->fillRect(QRect(originXPx + leftPx_, top + (heightPx_ - thickness) / 2,
                                rightPx_ - leftPx_, thickness),
                          Qt::black);
}

int PageBreakLayout::layout(LayoutContext& /*ctx*/, int yPx, IndentManager& /*indents*/) {
    topPx_ = yPx;
    heightPx_ = 0;
    return 0;
}

// A break only matters in paged painting: it moves the current page's end up to itself, unless it
// lies within kPageTopSlackPx of the page top or not above the current end.
void PageBreakLayout::paint(PaintContext& ctx, int /*originXPx*/, int originYPx) const {
    if (!ctx.page) return;
    const int y = originYPx + topPx_;
    if (y > ctx.page->topPx + kPageTopSlackPx && y < ctx.page->endPx) ctx.page->endPx = y;
}

// ---- find ----

int findInText(std::string_view text, int from, const TextQuery& query) {
    // The needle is cut to its first 255 bytes; an empty needle or a negative start finds nothing.
    const std::string_view needle = std::string_view(query.text).substr(0, 255);
    if (needle.empty() || from < 0) return -1;
    const std::size_t n = needle.size();
    const auto same = [&](unsigned char a, unsigned char b) {
        // Without matchCase both bytes are lowered through the cp1251 table before comparing.
        return query.matchCase ? a == b : cp1251::lowerByte(a) == cp1251::lowerByte(b);
    };
    // Tries every start from `from`; a start past the text's end leaves the loop at once. Example:
    // needle "ab" in "abcab" from 1 is found at 3.
    for (std::size_t i = static_cast<std::size_t>(from); i + n <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < n && same(text[i + k], needle[k]))
            ++k;
        if (k == n) return static_cast<int>(i);
    }
    return -1;
}

} // namespace kvelo::layout
