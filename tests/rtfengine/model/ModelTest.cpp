/*
 * Checks the document model without a reader or layout. It covers paragraphs (TSection) with their
 * font runs, links and image placeholders; TSharedText and run arrays that stay shared until one
 * copy changes; and block lists that keep the first block inline. It also covers document-wide
 * character numbering, plain and selected text, deep clones that carry bookmarks over,
 * case-insensitive bookmark names, and table grid completion with span placeholders. FontOfSize,
 * Paragraph and TableOf build the inputs, and TextsOf and RunStarts flatten the results for
 * comparison.
 */
#include "rtfengine/model/Model.h"

#include <gtest/gtest.h>

#include <functional>

namespace kvelo {
namespace {

// Only the size is set, so two results compare equal exactly when their sizes match. The test at
// 495 relies on this.
TMyFont FontOfSize(int halfPoints) {
    TMyFont f;
    f.SizeHalfPoints = halfPoints;
    return f;
}

std::unique_ptr<TSection> Paragraph(const std::string& text) {
    auto p = std::make_unique<TSection>(0, TAlignment::Left, "", FontOfSize(24));
    p->AppendText(text);
    return p;
}

// ChangeFont before any text replaces the first run; after text, it opens a run at the current
// length. The runs end up starting at 0, 3 ("de", link), 5 ("f", link, size 20) and 6 (after
// EndLink). Index 4 is in run 1, index 6 in run 3, and run 1 is 5 − 3 = 2 long.
TEST(SectionRuns, FontChangesAtTheEndOpenNewRunsOrReplaceAnEmptyOne) {
    TSection p(0, TAlignment::Left, "", FontOfSize(24));
    p.ChangeFont(FontOfSize(30)); // nothing written yet: the first run takes it
    ASSERT_EQ(p.Fonts.size(), 1u);
    EXPECT_EQ(p.Fonts[0].Font.SizeHalfPoints, 30);
    p.AppendText("abc");
    p.StartLink("doc.rtf", FontOfSize(30));
    p.AppendText("de");
    p.ChangeFont(FontOfSize(20)); // keeps the link
    p.AppendText("f");
    p.EndLink(FontOfSize(20));
    p.AppendText("g");
    ASSERT_EQ(p.Fonts.size(), 4u);
    EXPECT_EQ(p.Fonts[1].Start, 3);
    EXPECT_EQ(p.Fonts[1].LinkTarget, "doc.rtf");
    EXPECT_EQ(p.Fonts[2].LinkTarget, "doc.rtf");
    EXPECT_EQ(p.Fonts[3].LinkTarget, "");
    EXPECT_EQ(p.RunIndexAt(0), 0u);
    EXPECT_EQ(p.RunIndexAt(4), 1u);
    EXPECT_EQ(p.RunIndexAt(6), 3u);
    EXPECT_EQ(p.RunLength(1), 2);
}

// Runs start at 0 (size 24), 4 (30) and 8 (36). ApplyRun over [2, 10) keeps 0–1 at 24, covers 2–9
// with the new font and link, and resumes size 36 at 10. The size-30 run at 4 lies wholly inside
// the range and disappears.
TEST(SectionRuns, ApplyRunSplitsAtBothEndsAndRemovesInnerRuns) {
    TSection p(0, TAlignment::Left, "", FontOfSize(24));
    p.AppendText("aaaa");
    p.ChangeFont(FontOfSize(30));
    p.AppendText("bbbb");
    p.ChangeFont(FontOfSize(36));
    p.AppendText("cccc");
    p.ApplyRun(2, 10, FontOfSize(50), "x");
    ASSERT_EQ(p.Fonts.size(), 3u);
    EXPECT_EQ(p.Fonts[0].Start, 0);
    EXPECT_EQ(p.Fonts[1].Start, 2);
    EXPECT_EQ(p.Fonts[1].Font.SizeHalfPoints, 50);
    EXPECT_EQ(p.Fonts[1].LinkTarget, "x");
    EXPECT_EQ(p.Fonts[2].Start, 10);
    EXPECT_EQ(p.Fonts[2].Font.SizeHalfPoints, 36);
}

// Runs split from one another share their names and link targets: changing
// one run's text must leave the others as they were.
TEST(SharedText, CopiesShareTheTextAndAssignmentsChangeOnlyTheirOwnCopy) {
    // Second is copied from first and then moved into third. Third gets a new link and an empty
    // name, and the moved-from second is assigned from first again. First must keep its link and
    // name throughout.
    TFontObj first{0, FontOfSize(24), "doc.rtf"};
    first.Font.Name = "Arial";
    TFontObj second = first;
    TFontObj third = std::move(second);
    third.LinkTarget = "other.rtf";
    third.Font.Name = TSharedText();
    second = first;
    EXPECT_EQ(first.LinkTarget, "doc.rtf");
    EXPECT_EQ(first.Font.Name, std::string("Arial"));
    EXPECT_EQ(second.LinkTarget.str(), "doc.rtf");
    EXPECT_EQ(third.LinkTarget, "other.rtf");
    EXPECT_TRUE(third.Font.Name.empty());
    EXPECT_EQ(third.Font.Name, "");
    EXPECT_NE(first.Font, third.Font);
    EXPECT_EQ(first.Font, second.Font);
    // Equality goes by text, not by shared storage.
    EXPECT_EQ(TSharedText("a"), TSharedText(std::string("a"))); // equal text, two copies
    EXPECT_TRUE(TSharedText("").empty());
}

TEST(SectionText, KeepsLongTextAndImagesAtTheirPlaceholders) {
    TSection p(0, TAlignment::Left, "", FontOfSize(24));
    // 50000 characters then the image placeholder give a length of 50001. The image sits at index
    // 50000 and nowhere before it.
    p.AppendText(std::string(50000, 'x'));
    TImageObj image;
    image.Bytes = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2});
    p.AddImage(image);
    EXPECT_EQ(p.Length(), 50001);
    EXPECT_EQ(p.Text.back(), kImageChar);
    ASSERT_NE(p.ImageAt(50000), nullptr);
    EXPECT_EQ(p.ImageAt(49999), nullptr);
}

// Cell right boundaries grow by 1000 twips per cell in each row, so the third cell ends at 3000.
// The grid test at 592 depends on this.
std::unique_ptr<TRtfTable> TableOf(const std::vector<std::vector<std::string>>& rows) {
    auto table = std::make_unique<TRtfTable>();
    for (const auto& texts : rows) {
        auto row = std::make_unique<TCellList>();
        int32_t right = 0;
        for (const auto& text : texts) {
            TCellObj cell;
            cell.RightBoundaryTwips = right += 1000;
            cell.Content.Add(Paragraph(text));
            row->Cells.push_back(std::move(cell));
        }
        table->Rows.push_back(std::move(row));
    }
    return table;
}

// The static_cast assumes every block is a TSection, which holds for blocks built by Paragraph.
std::string TextsOf(const TBlockList& blocks) {
    std::string texts;
    for (const auto& block : blocks)
        texts += static_cast<const TSection&>(*block).Text;
    return texts;
}

// A cell keeps its first block inline and moves to an array from the second
// on: every step across that border must keep the blocks and their order.
TEST(BlockList, KeepsOrderAcrossTheInlineBlockAndTheArray) {
    // Lengths 0, 1, 2 and 5 cover an empty list, the inline block alone, the first array entry and
    // a longer array.
    for (const std::string texts : {"", "a", "ab", "abcde"}) {
        SCOPED_TRACE(texts);
        TCell cell;
        for (char c : texts)
            cell.Add(Paragraph(std::string(1, c)));
        ASSERT_EQ(cell.Count(), texts.size());
        EXPECT_EQ(TextsOf(cell.Blocks), texts);
        std::string reversed;
        for (auto it = cell.Blocks.rbegin(); it != cell.Blocks.rend(); ++it)
            reversed += static_cast<const TSection&>(**it).Text;
        EXPECT_EQ(reversed, std::string(texts.rbegin(), texts.rend()));

        // Move-constructing must leave the source cell empty. Move-assigning back must restore the
        // same order.
        TBlockList moved(std::move(cell.Blocks));
        EXPECT_TRUE(cell.Empty());
        EXPECT_EQ(TextsOf(moved), texts);
        cell.Blocks = std::move(moved);
        EXPECT_EQ(TextsOf(cell.Blocks), texts);
        cell.Add(Paragraph("z")); // the list still grows after the moves
        EXPECT_EQ(TextsOf(cell.Blocks), texts + "z");

        // Each block holds one character, so erasing index i from the joined text predicts the
        // text after Delete(i). Deleting at 0, the middle and the end crosses the inline/array
        // border.
        for (int step = 0; step < 3 && !cell.Empty(); ++step) { // first, middle, last
            const size_t i = step == 0 ? 0 : step == 1 ? cell.Count() / 2 : cell.Count() - 1;
            std::string expected = TextsOf(cell.Blocks);
            expected.erase(i, 1);
            cell.Delete(i);
            EXPECT_EQ(TextsOf(cell.Blocks), expected);
        }
        cell.Clear();
        EXPECT_TRUE(cell.Empty());
        cell.Add(Paragraph("y"));
        EXPECT_EQ(TextsOf(cell.Blocks), "y");
    }
}

std::vector<int32_t> RunStarts(const TSection& p) {
    std::vector<int32_t> starts;
    for (const TFontObj& run : p.Fonts)
        starts.push_back(run.Start);
    return starts;
}

// The first run of a paragraph is inline too: clones and splits of one, two
// and three runs keep every run.
TEST(SectionRuns, ClonesAndSplitsKeepRunsWhetherInlineOrNot) {
    // Each run covers "abcd", so the starts are 0, 4 and 8. Runs after the first get sizes 22 and
    // 24.
    for (int runs = 1; runs <= 3; ++runs) {
        SCOPED_TRACE(runs);
        TSection p(0, TAlignment::Left, "", FontOfSize(20));
        std::vector<int32_t> starts;
        for (int r = 0; r < runs; ++r) {
            starts.push_back(4 * r);
            if (r > 0) p.ChangeFont(FontOfSize(20 + 2 * r));
            p.AppendText("abcd");
        }
        auto copy = p.Clone();
        const auto& clone = static_cast<const TSection&>(*copy);
        EXPECT_EQ(RunStarts(clone), starts);
        EXPECT_EQ(clone.Fonts.back().Font.SizeHalfPoints, 20 + 2 * (runs - 1));

        // [1, 2) inside run 0 gives starts 0, 1, 2, then the old 4 and 8. The piece from 2 goes
        // back to size 20 with no link.
        p.ApplyRun(1, 2, FontOfSize(50), "x"); // splits the first run in three
        starts.insert(starts.begin() + 1, {1, 2});
        EXPECT_EQ(RunStarts(p), starts);
        EXPECT_EQ(p.Fonts[1].LinkTarget, "x");
        EXPECT_EQ(p.Fonts[2].Font.SizeHalfPoints, 20);
        EXPECT_EQ(RunStarts(clone).size(), size_t(runs)); // the clone kept its own runs
    }
}

// Copies of a paragraph's runs share one array until either is changed: every
// way of changing one must leave the other as it was.
TEST(SectionRuns, SharedRunsAreCopiedBeforeAChange) {
    // Each entry changes `changed` in a different way while it shares its run array with `kept`.
    // `kept` must still hold its single size-20 run at 0 with no link afterwards.
    const std::vector<std::pair<const char*, std::function<void(TSection&)>>> changes{
        {"ChangeFont on an empty paragraph", [](TSection& p) { p.ChangeFont(FontOfSize(40)); }},
        {"ChangeFont at the end",
         [](TSection& p) {
             p.AppendText("cd");
             p.ChangeFont(FontOfSize(40));
         }},
        {"ApplyRun", [](TSection& p) { p.ApplyRun(0, 1, FontOfSize(40), "x"); }},
        {"a run changed in place", [](TSection& p) { p.Fonts[0].Font = FontOfSize(40); }},
        {"erase", [](TSection& p) { p.Fonts.erase(p.Fonts.begin()); }},
        {"clear", [](TSection& p) { p.Fonts.clear(); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        TSection kept(0, TAlignment::Left, "", FontOfSize(20));
        TSection changed(0, TAlignment::Left, "", FontOfSize(20));
        kept.AppendText("ab");
        changed.AppendText("ab");
        // Both paragraphs hold the same single run, so ShareIfEqual makes them share one array.
        changed.Fonts.ShareIfEqual(kept.Fonts);
        ASSERT_TRUE(changed.Fonts.SharesArrayWith(kept.Fonts));
        change(changed);
        EXPECT_FALSE(changed.Fonts.SharesArrayWith(kept.Fonts));
        ASSERT_EQ(kept.Fonts.size(), 1u);
        EXPECT_EQ(kept.Fonts[0].Start, 0);
        EXPECT_EQ(kept.Fonts[0].Font, FontOfSize(20));
        EXPECT_TRUE(kept.Fonts[0].LinkTarget.empty());
    }
    TSection a(0, TAlignment::Left, "", FontOfSize(20));
    TSection b(0, TAlignment::Left, "", FontOfSize(22));
    b.Fonts.ShareIfEqual(a.Fonts);
    EXPECT_FALSE(b.Fonts.SharesArrayWith(a.Fonts)); // different runs stay apart
    EXPECT_EQ(b.Fonts[0].Font, FontOfSize(22));
}

// "abc" takes 0–2, and the table starts at 3 with six cell characters ("de", "f", "gh", "i"). Row
// 1's first cell starts at 3 + 2 + 1 = 6. The horizontal line adds no index, so "j" is at 9 and
// the next free index is 10.
TEST(Document, AddNumbersCharactersThroughTablesAndAnnouncesBlocks) {
    TSectionList doc;
    std::vector<TBlockKind> announced;
    doc.OnBlockAdded = [&](TSectionBase& b) { announced.push_back(b.Kind()); };
    doc.Add(Paragraph("abc"));
    doc.Add(TableOf({{"de", "f"}, {"gh", "i"}}));
    doc.Add(std::make_unique<THorzLine>());
    doc.Add(Paragraph("j"));
    EXPECT_EQ(announced, (std::vector<TBlockKind>{TBlockKind::Section, TBlockKind::Table,
                                                  TBlockKind::HorzLine, TBlockKind::Section}));
    const auto& table = static_cast<const TRtfTable&>(doc[1]);
    EXPECT_EQ(table.FirstIndex, 3);
    EXPECT_EQ(table.Length(), 6);
    EXPECT_EQ(table.Rows[1]->Cells[0].Content[0].FirstIndex, 6);
    EXPECT_EQ(doc[3].FirstIndex, 9);
    EXPECT_EQ(doc.NextIndex(), 10);
}

TEST(Document, TextOfParagraphsAndTableRows) {
    TSectionList doc;
    doc.Add(Paragraph("one"));
    doc.Add(Paragraph("  ")); // filler of an empty paragraph
    doc.Add(TableOf({{"a", "b"}, {"c", "d"}}));
    doc.Add(Paragraph(std::string("x") + kImageChar + "y"));
    // Paragraphs end with "\n", the two-space filler becomes an empty line, cells are joined by
    // tabs and rows by newlines, and the image placeholder is dropped.
    EXPECT_EQ(DocumentText(doc), "one\n\na\tb\nc\td\nxy\n");
    doc.Add(Paragraph("\xCF\xF0\xE8"));
    // The last seven bytes are the converted paragraph plus its newline, checked byte for byte.
    EXPECT_EQ(DocumentTextUtf8(doc).substr(DocumentTextUtf8(doc).size() - 7),
              "\xD0\x9F\xD1\x80\xD0\xB8\n");
}

TEST(Document, SelectedTextGivesEveryTouchedParagraphACrLf) {
    TSectionList doc;
    doc.Add(Paragraph("hello"));
    doc.Add(Paragraph(std::string("wo") + kImageChar + "rld"));
    doc.SelFirst = 3;
    doc.SelLast = 9;
    EXPECT_EQ(SelectedText(doc), "lo\r\nwor\r\n");
    EXPECT_EQ(SelectedLength(doc), 5);
    doc.SelFirst = doc.SelLast = 2;
    EXPECT_EQ(SelectedText(doc), "");
}

// The copy's bookmarks must point at the copied blocks, including a paragraph inside a table cell,
// and be found in any letter case. Appending to the copy leaves the original text unchanged.
TEST(Document, CloneIsDeepAndBookmarksFollowTheCopiedBlocks) {
    TSectionList doc;
    doc.FontTable.Add("0");
    doc.Add(Paragraph("first"));
    doc.Add(TableOf({{"cell"}}));
    const auto& table = static_cast<const TRtfTable&>(doc[1]);
    doc.Bookmarks.Add("Top", &doc[0]);
    doc.Bookmarks.Add("In cell", &table.Rows[0]->Cells[0].Content[0]);
    auto copy = doc.Clone();
    ASSERT_EQ(copy->Count(), 2u);
    EXPECT_EQ(copy->Bookmarks.Find("top"), &(*copy)[0]);
    const auto& copiedTable = static_cast<const TRtfTable&>((*copy)[1]);
    EXPECT_EQ(copy->Bookmarks.Find("IN CELL"), &copiedTable.Rows[0]->Cells[0].Content[0]);
    EXPECT_EQ(copy->FontTable.Count(), 1u);
    static_cast<TSection&>((*copy)[0]).AppendText("!");
    EXPECT_EQ(static_cast<const TSection&>(doc[0]).Text, "first");
}

// A name differing only in case is refused and the first target kept. Case folding also covers the
// non-ASCII bytes of the third name.
TEST(BookmarkList, IgnoresCaseAndKeepsTheFirstOfEqualNames) {
    TSectionList doc;
    doc.Add(Paragraph("a"));
    doc.Add(Paragraph("b"));
    TBookmarkList list;
    EXPECT_TRUE(list.Add("Part 2", &doc[0]));
    EXPECT_FALSE(list.Add("PART 2", &doc[1]));
    EXPECT_TRUE(list.Add("\xC3\xEB\xE0\xE2\xE0", &doc[1])); // "Глава"
    EXPECT_EQ(list.Find("part 2"), &doc[0]);
    EXPECT_EQ(list.Find("\xE3\xcb\xc0\xc2\xc0"), &doc[1]); // other case
    EXPECT_EQ(list.NamesOf(&doc[0]), std::vector<std::string>{"Part 2"});
    EXPECT_EQ(list.Find("missing"), nullptr);
}

// The span in row 0 adds a placeholder with boundary 0. The row span of 5 is cut to rows 1–2,
// giving row 2 a placeholder in column 2 that copies the 3000-twip boundary. Row 2 then has four
// cells, so the grid has four columns.
TEST(TableGrid, SpansGetPlaceholdersAndTooWideTablesAreOnlyMeasured) {
    auto table = TableOf({{"wide", "x"}, {"a", "b", "c"}, {"d", "e", "f"}});
    (*table->Rows[0])[0].ColSpan = 2;
    (*table->Rows[1])[2].RowSpan = 5; // cut to the rows left
    table->CompleteGrid();
    EXPECT_TRUE(table->GridComplete);
    EXPECT_EQ(table->ColumnCount, 4);
    ASSERT_EQ(table->Rows[0]->Count(), 3u);
    EXPECT_TRUE((*table->Rows[0])[1].IsPlaceholder());
    EXPECT_EQ((*table->Rows[0])[1].RightBoundaryTwips, 0);
    EXPECT_EQ((*table->Rows[1])[2].RowSpan, 2);
    ASSERT_EQ(table->Rows[2]->Count(), 4u);
    EXPECT_TRUE((*table->Rows[2])[2].IsRowSpanPlaceholder());
    EXPECT_EQ((*table->Rows[2])[2].RightBoundaryTwips, 3000);
    // "wide", "x", "abc" and "def" add up to 4 + 1 + 3 + 3; placeholders add no characters.
    EXPECT_EQ(table->Length(), 4 + 1 + 3 + 3);

    auto wide = TableOf({std::vector<std::string>(51, "c")});
    wide->CompleteGrid();
    // 51 columns is past the limit, so CompleteGrid only counts them and leaves the grid
    // incomplete.
    EXPECT_TRUE(wide->TooManyColumns());
    EXPECT_FALSE(wide->GridComplete);
}

} // namespace
} // namespace kvelo
