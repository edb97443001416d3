/*
 * Implements the model's blocks and the cell that lists them. A paragraph holds its text bytes,
 * font runs sorted by start (each running to the next run's start or the text's end) and images
 * sorted by the index of their kImageChar. Runs are set at the text's end while text is appended
 * (SetFontFromEnd) or over a range (ApplyRun, through SplitRunAt). Clones are built with a default
 * run and then take all fields through CopySectionTo or CopyBaseTo. TCell appends blocks, deletes
 * them by position and clones them block by block.
 */
#include "rtfengine/model/Blocks.h"

#include "rtfengine/model/Document.h"

#include <algorithm>
#include <utility>

namespace kvelo {

void TSectionBase::CopyBaseTo(TSectionBase& other) const {
    // Only the fields every block shares are copied; the kind is set by the copy's constructor.
    other.FirstIndex = FirstIndex;
    other.HasPreFormattedSwitch = HasPreFormattedSwitch;
}

TSection::TSection(int32_t leftIndentTwips, TAlignment alignment, const TSharedText& linkTarget,
                   const TMyFont& font)
    : TSection(TBlockKind::Section, leftIndentTwips, alignment, linkTarget, font) {}

TSection::TSection(TBlockKind kind, int32_t leftIndentTwips, TAlignment alignment,
                   const TSharedText& linkTarget, const TMyFont& font)
    : TSectionBase(kind), LeftIndentTwips(leftIndentTwips), Alignment(alignment) {
    // Every paragraph starts with one run at 0; SetFontFromEnd and ChangeFont read Fonts.back()
    // and rely on it.
    Fonts.push_back(TFontObj{0, font, linkTarget});
}

void TSection::CopySectionTo(TSection& other) const {
    CopyBaseTo(other);
    other.Text = Text;
    other.Fonts = Fonts;
    other.Images = Images;
    other.FirstLineIndentTwips = FirstLineIndentTwips;
    other.LeftIndentTwips = LeftIndentTwips;
    other.RightIndentTwips = RightIndentTwips;
    other.Alignment = Alignment;
}

std::unique_ptr<TSectionBase> TSection::Clone() const {
    auto copy =
        std::make_unique<TSection>(LeftIndentTwips, Alignment, TSharedText(), ParagraphFont());
    CopySectionTo(*copy);
    return copy;
}

void TSection::AppendText(std::string_view text) {
    Text.append(text.data(), text.size());
}

void TSection::SetFontFromEnd(const TMyFont& font, const TSharedText& linkTarget) {
    const int32_t end = Length();
    // A last run that starts at the text's end is still empty, so it is changed in place and no
    // zero-length run is left. Example: length 12 with a last run at 12 is overwritten; a last run
    // at 5 gets a new run at 12.
    if (std::as_const(Fonts).back().Start == end) {
        TFontObj& last = Fonts.back();
        last.Font = font;
        last.LinkTarget = linkTarget;
        return;
    }
    Fonts.push_back(TFontObj{end, font, linkTarget});
}

void TSection::ChangeFont(const TMyFont& font) {
    // Keeps the current link target, so a font change inside a link stays in the link.
    const TSharedText link = Fonts.back().LinkTarget;
    SetFontFromEnd(font, link);
}

void TSection::StartLink(const TSharedText& target, const TMyFont& font) {
    SetFontFromEnd(font, target);
}

void TSection::EndLink(const TMyFont& font) {
    SetFontFromEnd(font, TSharedText());
}

TImageObj& TSection::AddImage(TImageObj image) {
    // The image's index is the text length before its kImageChar is pushed, so it names that
    // character; appending at the end keeps Images sorted, as ImageAt's binary search needs.
    image.TextIndex = Length();
    Images.push_back(std::move(image));
    Text.push_back(kImageChar);
    return Images.back();
}

const TMyFont& TSection::ParagraphFont() const {
    static const TMyFont kDefault;
    return Fonts.empty() ? kDefault : Fonts.front().Font;
}

size_t TSection::RunIndexAt(int32_t index) const {
    // upper_bound finds the first run starting after index; the run before it holds index.
    // Example: starts 0, 5, 9 and index 7 give run 1. An index before every start gives 0.
    auto after = std::upper_bound(Fonts.begin(), Fonts.end(), index,
                                  [](int32_t i, const TFontObj& run) { return i < run.Start; });
    return after == Fonts.begin() ? 0 : static_cast<size_t>(after - Fonts.begin()) - 1;
}

int32_t TSection::RunLength(size_t i) const {
    // Example: starts 0 and 5 with 12 bytes of text give run 1 a length of 7.
    const int32_t end = i + 1 < Fonts.size() ? Fonts[i + 1].Start : Length();
    return std::max(0, end - Fonts[i].Start);
}

const TImageObj* TSection::ImageAt(int32_t index) const {
    auto it = std::lower_bound(Images.begin(), Images.end(), index,
                               [](const TImageObj& img, int32_t i) { return img.TextIndex < i; });
    // Only an image at exactly `index` counts.
    return it != Images.end() && it->TextIndex == index ? &*it : nullptr;
}

size_t TSection::SplitRunAt(int32_t index) {
    const size_t i = RunIndexAt(index);
    // Returns the run that starts at `index`, inserting a copy of the run holding it when none
    // does. Example: starts 0, 5 split at 7 become 0, 5, 7 and return 2.
    if (Fonts[i].Start == index) return i;
    TFontObj tail = Fonts[i];
    tail.Start = index;
    Fonts.insert(Fonts.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
    return i + 1;
}

void TSection::ApplyRun(int32_t first, int32_t last, const TMyFont& font,
                        const TSharedText& linkTarget) {
    // Both ends are clamped into the text; an empty range changes nothing.
    first = std::clamp(first, 0, Length());
    last = std::clamp(last, first, Length());
    if (first == last) return;
    const size_t from = SplitRunAt(first);
    // Splitting at `last` inserts after `from`, so `from` stays valid. Example: starts 0, 5, 9 in
    // 12 bytes and the range 3 to 10 split to 0, 3, 5, 9, 10; the runs between are erased, leaving
    // 0, 3, 10 with run 1 set.
    size_t to = last < Length() ? SplitRunAt(last) : Fonts.size();
    Fonts.erase(Fonts.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                Fonts.begin() + static_cast<std::ptrdiff_t>(to));
    Fonts[from].Font = font;
    Fonts[from].LinkTarget = linkTarget;
}

TPreFormated::TPreFormated(int32_t leftIndentTwips, TAlignment alignment,
                           const TSharedText& linkTarget, const TMyFont& font)
    : TSection(TBlockKind::PreFormated, leftIndentTwips, alignment, linkTarget, font) {}

std::unique_ptr<TSectionBase> TPreFormated::Clone() const {
    auto copy =
        std::make_unique<TPreFormated>(LeftIndentTwips, Alignment, TSharedText(), ParagraphFont());
    CopySectionTo(*copy);
    return copy;
}

std::unique_ptr<TSectionBase> THorzLine::Clone() const {
    auto copy = std::make_unique<THorzLine>();
    CopyBaseTo(*copy);
    return copy;
}

std::unique_ptr<TSectionBase> TPage::Clone() const {
    auto copy = std::make_unique<TPage>();
    CopyBaseTo(*copy);
    return copy;
}

TSectionBase& TCell::Add(std::unique_ptr<TSectionBase> block) {
    // A cell flagged as the document is taken to be a TSectionList and adds through it.
    if (isDocument_) return static_cast<TSectionList&>(*this).Add(std::move(block));
    return Append(std::move(block));
}

TSectionBase& TCell::Append(std::unique_ptr<TSectionBase> block) {
    if (block->Kind() == TBlockKind::PreFormated) {
        auto& para = static_cast<TSection&>(*block);
        // An empty pre-formatted block gets one space, so it never has zero length.
        if (para.Text.empty()) para.AppendText(" ");
    }
    Blocks.push_back(std::move(block));
    return *Blocks.back();
}

void TCell::Delete(size_t i) {
    // An index past the end is ignored.
    if (i < Blocks.size()) Blocks.erase(Blocks.begin() + static_cast<std::ptrdiff_t>(i));
}

int32_t TCell::TotalLength() const {
    int32_t total = 0;
    for (const auto& block : Blocks)
        total += block->Length();
    return total;
}

void TCell::CloneInto(TCell& other) const {
    other.HasBackground = HasBackground;
    other.Background = Background;
    // Cloned blocks are appended after any blocks `other` already holds.
    other.Blocks.reserve(other.Blocks.size() + Blocks.size());
    for (const auto& block : Blocks)
        other.Blocks.push_back(block->Clone());
}

} // namespace kvelo
