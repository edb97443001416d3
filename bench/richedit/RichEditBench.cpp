// Native format speed on a 1 MB document: paragraphs of mixed formatting,
// links, a table every 50 paragraphs, a few pictures and checkpoints.
// Budget: saving under 100 ms.
#include "richedit/NativeFormat.h"
#include "richedit/RichDocument.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace kvelo::richedit;

// 1 << 20 is 1,048,576 characters; Fill checks this only before each paragraph, so the finished
// document overshoots it by up to one paragraph with its table, picture or checkpoint.
constexpr int kDocumentChars = 1 << 20;

// Bold when i is a multiple of 3, italic for multiples of 5, and tagged for multiples of 7, so i =
// 0 gets all three, i = 21 is bold and tagged, and i = 35 is italic and tagged with
// "url=1035#A_5".
QTextCharFormat Styled(int i) {
    QTextCharFormat format;
    if (i % 3 == 0) format.setFontWeight(QFont::Bold);
    if (i % 5 == 0) format.setFontItalic(true);
    if (i % 7 == 0) SetItemTag(format, QStringLiteral("url=%1#A_%2").arg(1000 + i).arg(i % 10));
    return format;
}

void AddTable(QTextCursor& cursor, int i) {
    QTextTable* table = cursor.insertTable(4, 3);
    // Cell index 0..11 maps to row cell / 3 and column cell % 3, so cell 7 lands in row 2, column
    // 1; each cell is written through its own cursor, which leaves the caller's cursor where it
    // was.
    for (int cell = 0; cell < 12; ++cell)
        table->cellAt(cell / 3, cell % 3)
            .firstCursorPosition()
            .insertText(QStringLiteral("Ячейка %1 таблицы %2").arg(cell).arg(i));
    // Moves the caller's cursor just past the table so the following text goes after it rather
    // than into the last cell.
    cursor.setPosition(table->lastPosition() + 1);
}

// About kDocumentChars characters of text.
void Fill(QTextDocument& document) {
    QTextCursor cursor(&document);
    TRichPicture picture;
    picture.Bytes = QByteArray(20000, 'p');
    const QString words =
        QStringLiteral("Статья устанавливает порядок применения настоящего закона и иных актов, ");
    // Paragraph i writes six runs styled with i..i+5, so formatting shifts from one paragraph to
    // the next; tables come at i = 0, 50, 100, pictures at 0, 200, 400 and checkpoints at
    // multiples of 20, all three at i = 0.
    for (int i = 0; document.characterCount() < kDocumentChars; ++i) {
        for (int run = 0; run < 6; ++run)
            cursor.insertText(words, Styled(i + run));
        if (i % 50 == 0) AddTable(cursor, i);
        if (i % 200 == 0) InsertPicture(cursor, picture);
        if (i % 20 == 0) InsertCheckpoint(cursor, QStringLiteral("bm_A_%1").arg(i));
        cursor.insertBlock();
    }
}

// Filled on the first call only; later calls, including both benchmarks, share the same static
// document.
const QTextDocument& Document() {
    static QTextDocument document;
    if (document.isEmpty()) Fill(document);
    return document;
}

void BM_SaveNative(benchmark::State& state) {
    const QTextDocument& document = Document();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray body = WriteNative(document);
        bytes = body.size();
        benchmark::DoNotOptimize(body.constData());
    }
    // Reports the size of the last body written, while throughput is counted in document
    // characters, not output bytes.
    state.counters["body_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(state.iterations() * document.characterCount());
}

void BM_LoadNative(benchmark::State& state) {
    // The body is written once outside the timed loop; each iteration reads it into a new
    // QTextDocument, so building and destroying that document is timed too.
    const QByteArray body = WriteNative(Document());
    for (auto _ : state) {
        QTextDocument document;
        ReadNative(body, document);
        benchmark::DoNotOptimize(document.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * Document().characterCount());
}

BENCHMARK(BM_SaveNative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNative)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Overwrite flag 0 keeps a platform the caller already set; offscreen lets the benchmark run
    // without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
