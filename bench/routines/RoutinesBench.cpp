// Link and bookmark routines over a document of about 1 MB of text: 20,000
// paragraphs of three runs (plain, bold, a link) and a bookmark every 100
// paragraphs. The caret queries run on every caret move of the editor.
#include "richedit/RichDocument.h"
#include "richedit/Routines.h"

#include <QApplication>
#include <QTextDocument>
#include <QTextEdit>
#include <benchmark/benchmark.h>

namespace kvelo::richedit {
namespace {

constexpr int kParagraphs = 20000;

void Fill(QTextDocument& document) {
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat link;
    SetItemTag(link, QStringLiteral("url=12345#A_1"));
    QTextCursor cursor(&document);
    for (int i = 0; i < kParagraphs; ++i) {
        if (i % 100 == 0) InsertCheckpoint(cursor, QStringLiteral("bm_P%1").arg(i));
        cursor.insertText(QStringLiteral("Words of an ordinary paragraph, "), QTextCharFormat());
        cursor.insertText(QStringLiteral("a bold part, "), bold);
        cursor.insertText(QStringLiteral("and a link"), link);
        cursor.insertBlock();
    }
}

// One editor with the long document, made once.
QTextEdit& LongDocumentEditor() {
    static QTextEdit* editor = [] {
        auto* made = new QTextEdit;
        made->setUndoRedoEnabled(false);
        Fill(*made->document());
        made->setUndoRedoEnabled(true);
        return made;
    }();
    return *editor;
}

void PutCaretInTheMiddle(QTextEdit& editor) {
    QTextCursor cursor(editor.document());
    cursor.setPosition(editor.document()->characterCount() / 2);
    editor.setTextCursor(cursor);
}

void BM_CurrentHyperLink(benchmark::State& state) {
    QTextEdit& editor = LongDocumentEditor();
    PutCaretInTheMiddle(editor);
    for (auto _ : state)
        benchmark::DoNotOptimize(RV_GetCurrentHyperLink(editor));
}
BENCHMARK(BM_CurrentHyperLink)->Unit(benchmark::kMicrosecond);

void BM_GetBookmarks(benchmark::State& state) {
    QTextEdit& editor = LongDocumentEditor();
    for (auto _ : state)
        benchmark::DoNotOptimize(RV_GetBookmarks(*editor.document()));
}
BENCHMARK(BM_GetBookmarks)->Unit(benchmark::kMillisecond);

void BM_FindLastBookmark(benchmark::State& state) {
    QTextEdit& editor = LongDocumentEditor();
    const QString last = QStringLiteral("P%1").arg(kParagraphs - 100);
    for (auto _ : state)
        benchmark::DoNotOptimize(RV_FindBookmarkByName(*editor.document(), last));
}
BENCHMARK(BM_FindLastBookmark)->Unit(benchmark::kMillisecond);

// A link set on a word in the middle and taken back: one conversion and one undo.
void BM_SetHyperLinkAndUndo(benchmark::State& state) {
    QTextEdit& editor = LongDocumentEditor();
    for (auto _ : state) {
        PutCaretInTheMiddle(editor);
        QTextCursor word = editor.textCursor();
        word.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 4);
        editor.setTextCursor(word);
        RV_SetHyperLink(editor, QStringLiteral("777"));
        editor.document()->undo();
    }
}
BENCHMARK(BM_SetHyperLinkAndUndo)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kvelo::richedit

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
