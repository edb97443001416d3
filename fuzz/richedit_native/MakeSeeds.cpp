// Writes seed inputs for fuzz_richedit_native into a folder: small documents
// with styled text, lists, a table with spans and a nested table, pictures
// carried and named, checkpoints and frames, each stored and deflated.
//   fuzz_richedit_native_seeds OUT_DIR
#include "FuzzInput.h"
#include "richedit/NativeFormat.h"
#include "richedit/RichDocument.h"

#include <QFile>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

using namespace kvelo::richedit;

// A bold red Arial run carrying an item tag, then a second paragraph holding Cyrillic text. That
// paragraph is right-aligned, with a page break before it, one centred tab stop and a border
// colour.
void Styled(QTextCursor& cursor) {
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontFamilies({QStringLiteral("Arial")});
    bold.setForeground(Qt::red);
    SetItemTag(bold, QStringLiteral("url=12345#A_1"));
    cursor.insertText(QStringLiteral("Title"), bold);
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignRight);
    block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    block.setTabPositions({QTextOption::Tab(30, QTextOption::CenterTab)});
    block.setProperty(ParaBorderColor, QColor(Qt::blue));
    cursor.insertBlock(block);
    cursor.insertText(QStringLiteral("текст"));
}

void Listed(QTextCursor& cursor) {
    // insertBlock keeps the current block format, so the second item joins the same decimal list.
    cursor.insertList(QTextListFormat::ListDecimal);
    cursor.insertText(QStringLiteral("one"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("two"));
}

void Tabled(QTextCursor& cursor) {
    QTextTableFormat format;
    format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 50),
                                      QTextLength(QTextLength::FixedLength, 80)});
    QTextTable* table = cursor.insertTable(2, 2, format);
    // Merges the whole first row into one cell spanning both columns; the second row keeps its two
    // cells.
    table->mergeCells(0, 0, 1, 2);
    QTextCursor cell = table->cellAt(1, 1).firstCursorPosition();
    InsertCheckpoint(cell, QStringLiteral("bm_Cell"));
    cell = table->cellAt(1, 0).firstCursorPosition();
    // Cell (1,0) gets a 1 by 1 table nested inside the outer one.
    cell.insertTable(1, 1);
}

void Pictured(QTextCursor& cursor) {
    TRichPicture carried;
    // Only a PNG signature, eight bytes with no image after them. The same picture is inserted
    // twice.
    carried.Bytes = QByteArray("\x89PNG\r\n\x1a\n", 8);
    carried.Width = 10;
    InsertPicture(cursor, carried);
    InsertPicture(cursor, carried);
    // An external picture given only a name.
    TRichPicture named;
    named.External = true;
    named.Name = QStringLiteral("00123");
    InsertPicture(cursor, named);
    cursor.insertFrame(QTextFrameFormat())->firstCursorPosition().insertText(QStringLiteral("x"));
}

void Save(const std::string& folder, const std::string& name, const QByteArray& bytes) {
    QFile file(QString::fromStdString(folder + "/" + name));
    // Any failure to open the file or to write every byte ends the program with status 1.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = kvelo::fuzz::SeedFolder(argc, argv);
    if (folder.empty()) return 2;
    // Set before QGuiApplication is built, so the offscreen platform runs without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const std::pair<const char*, std::function<void(QTextCursor&)>> documents[] = {
        {"empty", [](QTextCursor&) {}}, {"styled", Styled}, {"listed", Listed}, {"tabled", Tabled},
        {"pictured", Pictured},
    };
    for (const auto& [name, build] : documents) {
        QTextDocument document;
        QTextCursor cursor(&document);
        build(cursor);
        // Each document is written once without compression as .stored and once with the default
        // compression as .deflated.
        Save(folder, std::string(name) + ".stored",
             WriteNative(document, TNativeCompression::None));
        Save(folder, std::string(name) + ".deflated", WriteNative(document));
    }
    return 0;
}
