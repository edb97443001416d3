/*
 * Breaks one paragraph's text into LineBoxes and answers geometry queries on them. layout()
 * repeats three steps per line. fitCount measures how many characters fit between the edges that
 * IndentManager gives at the current y. breakCount moves that cut to a space, list mark or image.
 * completeLine then sets the line's height, indent and justification gap. Widths come from the run
 * fonts, except placeholder characters that have an InlineImage, which take the image width plus
 * its spacing. Hit tests, charX and widestNeedPx read lines_, so they reflect the latest layout()
 * call, and the binary searches and run cursors rely on runs and images being sorted.
 */
#include "rtfengine/layout/ParagraphLayout.h"

#include "rtfengine/layout/IndentManager.h"
#include "rtfengine/layout/Units.h"

#include <algorithm>
#include <cmath>

namespace kvelo::layout {
namespace {

// The placeholder a list marker occupies in the text; like spaces and images, a line may break at
// it.
constexpr unsigned char kListMarkChar = 2;

bool isBreakChar(unsigned char c) {
    return c == ' ' || c == kListMarkChar || c == kImageChar;
}

} // namespace

ParagraphLayout::ParagraphLayout(ParagraphInput input) : in_(std::move(input)) {}

const TextRun& ParagraphLayout::runAt(int index) const {
    // Finds the last run that starts at or before index; an index before the first run's start
    // falls back to the first run.
    auto after = std::upper_bound(in_.runs.begin(), in_.runs.end(), index,
                                  [](int i, const TextRun& run) { return i < run.start; });
    return after == in_.runs.begin() ? in_.runs.front() : *(after - 1);
}

const InlineImage* ParagraphLayout::imageAt(int index) const {
    // Binary search over images by ascending charIndex; gives null unless an image sits exactly at
    // index.
    auto found = std::lower_bound(in_.images.begin(), in_.images.end(), index,
                                  [](const InlineImage& im, int i) { return im.charIndex < i; });
    return found != in_.images.end() && found->charIndex == index ? &*found : nullptr;
}

int ParagraphLayout::charWidth(int index) const {
    const auto c = static_cast<unsigned char>(in_.text[index]);
    // A placeholder with no matching InlineImage is measured as an ordinary glyph.
    if (c == kImageChar) {
        if (const InlineImage* image = imageAt(index)) return image->widthPx + image->hspacePx;
    }
    return runAt(index).font->advancePx(c);
}

// Walks characters with a cursor over the runs, so a piece costs one table
// look-up per character.
int ParagraphLayout::pieceWidth(int from, int to) const {
    int width = 0;
    // The run cursor starts at the run holding `from` and only moves forward.
    std::size_t run = static_cast<std::size_t>(&runAt(from) - in_.runs.data());
    for (int i = from; i < to; ++i) {
        while (run + 1 < in_.runs.size() && in_.runs[run + 1].start <= i)
            ++run;
        const auto c = static_cast<unsigned char>(in_.text[i]);
        if (c == kImageChar && imageAt(i)) {
            width += charWidth(i);
        } else {
            width += in_.runs[run].font->advancePx(c);
        }
    }
    return width;
}

int ParagraphLayout::fitCount(int from, int availablePx) const {
    const int len = length();
    int width = 0;
    int i = from;
    std::size_t run = static_cast<std::size_t>(&runAt(from) - in_.runs.data());
    for (; i < len; ++i) {
        while (run + 1 < in_.runs.size() && in_.runs[run + 1].start <= i)
            ++run;
        const auto c = static_cast<unsigned char>(in_.text[i]);
        const int w =
            (c == kImageChar && imageAt(i)) ? charWidth(i) : in_.runs[run].font->advancePx(c);
        // Stops before the first character that would overflow the box.
        if (width + w > availablePx) break;
        width += w;
    }
    // Gives at least one character, so a character wider than the box still forms a line and
    // layout() always advances.
    return std::max(1, i - from);
}

// How many characters from `from` make the line, given that `fit` fit.
int ParagraphLayout::breakCount(int from, int fit) const {
    const int len = length();
    // When everything that remains fits, the line takes it all.
    if (fit >= len - from) return len - from;
    const auto at = [this](int i) { return static_cast<unsigned char>(in_.text[i]); };
    const auto withSpaces = [&](int end) {
        while (end < len && at(end) == ' ')
            ++end;
        return end - from;
    };
    int end = from + fit;
    // Breaks at a space on either side of the cut and keeps the following spaces on this line.
    // With "ab  cd" and fit 3, at(2) is a space, so both spaces are taken and the line has 4
    // characters.
    if (at(end - 1) == ' ' || at(end) == ' ') return withSpaces(end);
    // A list mark or image just after the cut can start the next line, so the cut stands.
    if (at(end) == kListMarkChar || at(end) == kImageChar) return fit;
    // Otherwise backs up to the last break character: in "ab cd" with fit 4, the space at 2 gives
    // 3 characters, "ab ".
    for (int j = end - 1; j >= from; --j) {
        if (isBreakChar(at(j))) return j + 1 - from;
    }
    // No break point lies in the fitted part, so the line runs on to the word's end and overflows
    // the box.
    while (end < len && !isBreakChar(at(end)))
        ++end; // an over-long word stays whole
    return withSpaces(end);
}

int ParagraphLayout::widthWithoutTrailingSpaces(int from, int count) const {
    int end = from + count;
    // Trailing spaces do not count toward alignment width.
    while (end > from && in_.text[end - 1] == ' ')
        --end;
    return pieceWidth(from, end);
}

void ParagraphLayout::applyImageHeights(LineBox& line) const {
    for (const InlineImage& image : in_.images) {
        // Only images on this line affect its height.
        if (image.charIndex < line.first || image.charIndex >= line.first + line.count) continue;
        const int h = image.heightPx;
        switch (image.valign) {
        case ImageVAlign::Baseline:
            // The image stands on the baseline. With height 16, descent 4 and an image 30 px tall,
            // 30 + 4 - 16 = 18 px are added above.
            line.extraAbovePx = std::max(line.extraAbovePx, h + line.descentPx - line.heightPx);
            break;
        case ImageVAlign::Middle: {
            const int excess = h - line.heightPx;
            if (excess <= 0) break;
            // An image centred on the line splits its excess; an odd excess of 5 adds 2 px below
            // and 3 px above.
            line.extraBelowPx = std::max(line.extraBelowPx, excess / 2);
            line.extraAbovePx = std::max(line.extraAbovePx, excess - excess / 2);
            break;
        }
        case ImageVAlign::Top:
            // The image hangs from the line top, so whatever exceeds the line height is added
            // below.
            line.extraBelowPx = std::max(line.extraBelowPx, h - line.heightPx);
            break;
        }
    }
}

LineBox ParagraphLayout::completeLine(int from, int count, int leftPx, int rightPx,
                                      bool lastLine) const {
    LineBox line;
    line.first = from;
    line.count = count;
    std::size_t run = static_cast<std::size_t>(&runAt(from) - in_.runs.data());
    // Height and descent come from text characters only; a line holding nothing but images starts
    // at 0 and takes its height from applyImageHeights.
    for (int i = from; i < from + count; ++i) {
        while (run + 1 < in_.runs.size() && in_.runs[run + 1].start <= i)
            ++run;
        if (static_cast<unsigned char>(in_.text[i]) == kImageChar && imageAt(i)) continue;
        const MeasuredFont& font = *in_.runs[run].font;
        line.heightPx = std::max(line.heightPx, font.lineHeightPx());
        line.descentPx = std::max(line.descentPx, font.descentPx());
    }
    applyImageHeights(line);

    const int textWidthPx = widthWithoutTrailingSpaces(from, count);
    if (in_.preformatted) {
        const int blockPx = kPreformattedSpaces * in_.runs.front().font->spaceWidthPx();
        // Preformatted lines are centred as a fixed block 70 spaces wide, whatever their own text
        // width.
        line.indentPx = std::max(leftPx, (leftPx + rightPx - blockPx) / 2);
    } else if (in_.alignment == Alignment::Centre) {
        // Centring is clamped to the left edge, so an overlong line starts at leftPx.
        line.indentPx = std::max(leftPx, (leftPx + rightPx - textWidthPx) / 2);
    } else if (in_.alignment == Alignment::Right) {
        line.indentPx = rightPx - textWidthPx;
    } else {
        line.indentPx = leftPx;
    }

    int end = from + count;
    while (end > from && in_.text[end - 1] == ' ')
        --end;
    line.textEnd = end;
    if (in_.alignment == Alignment::Justify && !in_.preformatted && !lastLine) {
        // Counts the spaces after the first character and before textEnd, the same set that
        // isJustifiedSpace marks, so the gaps add up to the free width.
        const int spaces = static_cast<int>(std::count(
            in_.text.begin() + from + 1, in_.text.begin() + std::max(end, from + 1), ' '));
        // Example: a 100 px box, 80 px of text and 4 spaces give a 5 px gap; the last line is
        // never justified.
        if (spaces > 0) line.gapPx = std::max(0.0, double(rightPx - leftPx - textWidthPx) / spaces);
    }
    return line;
}

int ParagraphLayout::layout(int yPx, IndentManager& indents) {
    topPx_ = yPx;
    lines_.clear();
    heightPx_ = 0;
    paintHeightPx_ = 0;
    const int len = length();
    // An empty paragraph, or one with no runs, has no lines and zero height.
    if (len == 0 || in_.runs.empty()) return 0;

    int y = yPx;
    int from = 0;
    bool firstLine = true;
    while (from < len) {
        const int indentTwips =
            firstLine ? in_.firstIndentTwips + in_.leftIndentTwips : in_.leftIndentTwips;
        // The edges are asked at each line's own y, so images noted earlier can narrow the lines
        // beside them.
        const int leftPx = indents.leftEdge(y) + twipsToPx(indentTwips);
        const int rightPx = indents.rightEdge(y);
        // Preformatted text gets a 32000 px box, so in practice it is never wrapped.
        const int availablePx = in_.preformatted ? kPreformattedBoxPx : rightPx - leftPx;
        const int count = breakCount(from, fitCount(from, availablePx));
        LineBox line = completeLine(from, count, leftPx, rightPx, from + count >= len);
        line.topPx = y - yPx;
        y += line.totalHeightPx();
        lines_.push_back(line);
        from += count;
        firstLine = false;
    }
    // After all lines are placed, the bottom of each image's line is reported to the indents.
    for (const InlineImage& image : in_.images) {
        if (const LineBox* line = lineAtIndex(image.charIndex))
            indents.noteImageBottom(yPx + line->topPx + line->totalHeightPx());
    }
    boxLeftPx_ = indents.leftEdge(yPx);
    boxRightPx_ = indents.rightEdge(yPx);
    heightPx_ = y - yPx;
    // The paint height may reach below the text, down to the lowest image bottom that the indents
    // report.
    paintHeightPx_ = std::max(heightPx_, indents.lowestImageBottom() - yPx);
    return heightPx_;
}

const LineBox* ParagraphLayout::lineAtIndex(int index) const {
    for (const LineBox& line : lines_) {
        // Lines are ordered by first; an index past every line, such as length(), maps to the last
        // line.
        if (index < line.first + line.count) return &line;
    }
    return lines_.empty() ? nullptr : &lines_.back();
}

WidthRangePx ParagraphLayout::widthRange() const {
    const int leftPx = twipsToPx(in_.leftIndentTwips);
    const int len = length();
    if (in_.runs.empty()) return {leftPx, leftPx};
    if (in_.preformatted) {
        const int widest = pieceWidth(0, len) + leftPx;
        // For preformatted text the whole text on one line is the widest width, and the narrowest
        // is capped at 500 px.
        return {std::min(500, widest), widest};
    }
    int textPx = 0;
    int widestWordPx = 0;
    int wordPx = 0;
    std::size_t run = 0;
    for (int i = 0; i < len; ++i) {
        while (run + 1 < in_.runs.size() && in_.runs[run + 1].start <= i)
            ++run;
        const auto c = static_cast<unsigned char>(in_.text[i]);
        // Spaces and image placeholders end a word; image widths are added from the images list
        // below, not from their placeholder glyphs.
        if (c == ' ' || c == kImageChar) {
            widestWordPx = std::max(widestWordPx, wordPx);
            wordPx = 0;
            if (c == ' ') textPx += in_.runs[run].font->advancePx(c);
            continue;
        }
        const int w = in_.runs[run].font->advancePx(c);
        textPx += w;
        wordPx += w;
    }
    widestWordPx = std::max(widestWordPx, wordPx);
    int imagesPx = 0;
    for (const InlineImage& image : in_.images) {
        imagesPx += image.widthPx;
        widestWordPx = std::max(widestWordPx, image.widthPx);
    }
    return {widestWordPx + leftPx, textPx + imagesPx + leftPx};
}

int ParagraphLayout::widestNeedPx() const {
    int widest = 0;
    // charX at line.count is the line's right end, including indent and gaps.
    for (const LineBox& line : lines_)
        widest = std::max(widest, charX(line, line.count));
    for (const InlineImage& image : in_.images)
        widest = std::max(widest, twipsToPx(in_.leftIndentTwips) + image.widthPx);
    return widest;
}

bool ParagraphLayout::isJustifiedSpace(const LineBox& line, int k) const {
    const int i = line.first + k;
    // Skips the first character and trailing spaces, matching the count in completeLine.
    return line.gapPx != 0 && k > 0 && i < line.textEnd && in_.text[i] == ' ';
}

// Walks the line from its start (no table of edges: a line may hold
// millions of characters) to the character whose right edge passes x.
ParagraphLayout::CharSpan ParagraphLayout::charUnderX(const LineBox& line, int xPx) const {
    int widthPx = 0, spaces = 0;
    // Rounds the running gap total rather than each gap, so the edges agree with charX.
    const auto edge = [&] {
        return line.indentPx + widthPx + static_cast<int>(std::lround(spaces * line.gapPx));
    };
    int left = edge();
    for (int k = 0; k < line.count; ++k) {
        widthPx += charWidth(line.first + k);
        if (isJustifiedSpace(line, k)) ++spaces;
        const int right = edge();
        // Example: with indent 10 and characters 6 px wide, x = 13 hits character 0 and gives {0,
        // 10, 16}.
        if (right > xPx) return {k, left, right};
        left = right;
    }
    // Past the line end it gives count, with both edges at the end.
    return {line.count, left, left};
}

int ParagraphLayout::charX(const LineBox& line, int k) const {
    int spaces = 0;
    // Scans the line up to k; its cost grows with k.
    for (int j = 0; j < k; ++j) {
        if (isJustifiedSpace(line, j)) ++spaces;
    }
    return line.indentPx + pieceWidth(line.first, line.first + k) +
           static_cast<int>(std::lround(spaces * line.gapPx));
}

const LineBox* ParagraphLayout::lineAtY(int yPx) const {
    for (const LineBox& line : lines_) {
        // Returns the first line whose bottom lies below y; a y below the last line gives null.
        if (yPx < line.topPx + line.totalHeightPx()) return &line;
    }
    return nullptr;
}

int ParagraphLayout::indexAt(int xPx, int yPx) const {
    const LineBox* line = lineAtY(yPx);
    if (!line) return -1;
    if (xPx < line->indentPx) return line->first;
    const CharSpan at = charUnderX(*line, xPx);
    // Clicking on the right half of a character places the index after it: in span 10..16 the
    // midpoint is 13, so x = 14 gives index + 1.
    const bool rightHalf = at.index < line->count && xPx > (at.leftPx + at.rightPx) / 2;
    return line->first + at.index + (rightHalf ? 1 : 0);
}

std::string_view ParagraphLayout::linkAt(int xPx, int yPx) const {
    const LineBox* line = lineAtY(yPx);
    if (!line || xPx < line->indentPx) return {};
    const CharSpan at = charUnderX(*line, xPx);
    // Past the end of the line there is no link.
    if (at.index >= line->count) return {};
    return runAt(line->first + at.index).linkTarget;
}

bool ParagraphLayout::pointOf(int index, int& xPx, int& yPx) const {
    // index may equal length(), which places the caret after the last character.
    if (index < 0 || index > length() || lines_.empty()) return false;
    const LineBox* line = lineAtIndex(index);
    xPx = charX(*line, index - line->first);
    yPx = line->topPx;
    return true;
}

} // namespace kvelo::layout
