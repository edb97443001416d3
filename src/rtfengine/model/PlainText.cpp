/*
 * Builds plain text from the document model in three forms: the whole document, the selected text
 * and the clipboard text. Whole-document text recurses through cells: AppendCellText writes each
 * paragraph through AppendParagraphText and then a newline, and it passes tables to
 * AppendTableText, which calls AppendCellText again for each cell and flattens that cell to one
 * line. The selection forms read the document's SelFirst and SelLast against each paragraph's
 * FirstIndex. ForEachSelectedPiece and SelectedPart clip with the same rule, so SelectedText,
 * SelectedLength and the clipboard text agree on which paragraphs the selection touches. Image
 * placeholder characters are dropped in every form.
 */
#include "rtfengine/model/PlainText.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace kvelo {

namespace {

// Paragraph text without image placeholders and without the empty-paragraph filler.
void AppendParagraphText(const TSection& para, std::string& out) {
    if (para.IsEmptyFiller()) return;
    std::string_view rest = para.Text;
    // Each pass copies the text before the next placeholder and skips the placeholder itself, so
    // "a", placeholder, "b" appends "ab".
    for (size_t image; (image = rest.find(kImageChar)) != std::string_view::npos;) {
        out.append(rest.substr(0, image));
        rest.remove_prefix(image + 1);
    }
    out.append(rest);
}

// Declared ahead because table text and cell text call each other for nested tables.
void AppendCellText(const TCell& cell, std::string& out);

void AppendTableText(const TRtfTable& table, std::string& out) {
    for (const auto& row : table.Rows) {
        bool first = true;
        for (const auto& cell : row->Cells) {
            // A spanned cell's placeholders are skipped, so a cell spanning two columns gives one
            // tab-separated field, not two.
            if (cell.IsPlaceholder()) continue;
            if (!first) out.push_back('\t');
            first = false;
            std::string text;
            AppendCellText(cell.Content, text);
            // A cell's paragraphs each end in a newline; those become spaces so the row stays one
            // line, and trailing spaces are trimmed: paragraphs "a" and "b" give "a\nb\n", then "a
            // b ", then "a b".
            std::replace(text.begin(), text.end(), '\n', ' ');
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            out += text;
        }
        out.push_back('\n');
    }
}

void AppendCellText(const TCell& cell, std::string& out) {
    for (const auto& block : cell.Blocks) {
        if (block->IsParagraph()) {
            AppendParagraphText(static_cast<const TSection&>(*block), out);
            out.push_back('\n');
        } else if (block->Kind() == TBlockKind::Table) {
            AppendTableText(static_cast<const TRtfTable&>(*block), out);
        }
    }
}

// The range is clipped to the paragraph: SelFirst 10, SelLast 25 and a paragraph at FirstIndex 20
// of length 8 give from 0 and to 5. An empty paragraph yields from >= to and is passed to f only
// when its FirstIndex lies in [SelFirst, SelLast).
template <class F> void ForEachSelectedPiece(const TSectionList& doc, F&& f) {
    if (!doc.HasSelection()) return;
    ForEachBlockDeep(doc, [&](const TSectionBase& block) {
        if (!block.IsParagraph()) return;
        const auto& para = static_cast<const TSection&>(block);
        const int32_t from = std::max(doc.SelFirst - para.FirstIndex, 0);
        const int32_t to = std::min(doc.SelLast - para.FirstIndex, para.Length());
        if (from >= to && !(para.Length() == 0 && doc.SelFirst <= para.FirstIndex &&
                            para.FirstIndex < doc.SelLast))
            return;
        f(para, from, std::max(from, to));
    });
}

// The selected characters of a paragraph, or nullopt when the selection does
// not touch it (an empty paragraph is touched when the selection covers it).
std::optional<std::string> SelectedPart(const TSectionList& doc, const TSection& para) {
    // Uses the same clipping rule as ForEachSelectedPiece, so both functions treat the same
    // paragraphs as touched.
    const int32_t from = std::max(doc.SelFirst - para.FirstIndex, 0);
    const int32_t to = std::min(doc.SelLast - para.FirstIndex, para.Length());
    const bool coveredEmpty =
        para.Length() == 0 && doc.SelFirst <= para.FirstIndex && para.FirstIndex < doc.SelLast;
    if (from >= to && !coveredEmpty) return std::nullopt;
    std::string text;
    for (int32_t i = from; i < to; ++i)
        if (para.Text[static_cast<size_t>(i)] != kImageChar)
            text.push_back(para.Text[static_cast<size_t>(i)]);
    return text;
}

// Collects into out_, and Of moves out_ away when it returns, so one object serves one call.
class ClipboardText {
public:
    explicit ClipboardText(const TSectionList& doc) : doc_(doc) {}

    std::string Of(const TCell& cell) {
        for (const auto& block : cell.Blocks)
            AddBlock(*block);
        return std::move(out_);
    }

private:
    // Only blocks directly in the cell come here; tables nested inside table cells are flattened
    // by CellText through ForEachBlockDeep.
    void AddBlock(const TSectionBase& block) {
        if (block.IsParagraph()) {
            if (auto part = SelectedPart(doc_, static_cast<const TSection&>(block)))
                out_ += *part + "\r\n";
        } else if (block.Kind() == TBlockKind::Table) {
            for (const auto& row : static_cast<const TRtfTable&>(block).Rows)
                AddRow(*row);
        }
    }

    // Untouched cells add no field and no tab, so a selection over the 2nd and 3rd cells of a row
    // gives "b\tc\r\n". A row with no touched cell adds nothing.
    void AddRow(const TCellList& row) {
        std::string line;
        bool touched = false;
        for (const auto& cell : row.Cells) {
            if (cell.IsPlaceholder()) continue;
            std::optional<std::string> text = CellText(cell.Content);
            if (!text) continue;
            if (touched) line.push_back('\t');
            line += *text;
            touched = true;
        }
        if (touched) out_ += line + "\r\n";
    }

    // The selected text of a cell on one line, or nullopt when untouched.
    std::optional<std::string> CellText(const TCell& content) {
        std::string text;
        bool touched = false;
        ForEachBlockDeep(content, [&](const TSectionBase& block) {
            if (!block.IsParagraph()) return;
            const auto& para = static_cast<const TSection&>(block);
            auto part = SelectedPart(doc_, para);
            if (!part) return;
            // An empty-filler paragraph still counts as touched, so a cell holding only empty
            // paragraphs keeps its column, with empty text.
            if (touched) text.push_back(' ');
            touched = true;
            if (!para.IsEmptyFiller()) text += *part;
        });
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        if (!touched) return std::nullopt;
        return text;
    }

    const TSectionList& doc_;
    std::string out_;
};

} // namespace

std::string SelectedClipboardText(const TSectionList& document) {
    // Returns at once when there is no selection, without walking the document.
    if (!document.HasSelection()) return {};
    return ClipboardText(document).Of(document);
}

std::string DocumentText(const TCell& document) {
    std::string out;
    AppendCellText(document, out);
    return out;
}

std::string DocumentTextUtf8(const TCell& document) {
    return cp1251::toUtf8(DocumentText(document));
}

std::string SelectedText(const TSectionList& document) {
    std::string out;
    ForEachSelectedPiece(document, [&](const TSection& para, int32_t from, int32_t to) {
        for (int32_t i = from; i < to; ++i)
            if (para.Text[static_cast<size_t>(i)] != kImageChar)
                out.push_back(para.Text[static_cast<size_t>(i)]);
        // CR LF follows every touched paragraph, the last and empty ones included.
        out += "\r\n";
    });
    return out;
}

int32_t SelectedLength(const TSectionList& document) {
    int32_t count = 0;
    ForEachSelectedPiece(document, [&](const TSection& para, int32_t from, int32_t to) {
        // Counts over the same clipped range as SelectedText but adds no line ends, so the count
        // is lower than the length of SelectedText.
        count +=
            static_cast<int32_t>(std::count_if(para.Text.begin() + from, para.Text.begin() + to,
                                               [](char c) { return c != kImageChar; }));
    });
    return count;
}

} // namespace kvelo
