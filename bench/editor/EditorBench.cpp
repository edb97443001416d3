// The editor frame on a 1 MB RTF document: opening it to the first painted
// screen and to the whole layout, one keystroke to its repaint while editing,
// saving it in the native format, and the memory it takes above the empty
// frame (resident set). The frame is the program's own (the frame factory's
// RichView class); runs on the offscreen platform.
#include "platform/Cp1251.h"
#include "platform/Streams.h"
#include "richedit/RtfBridge.h"
#include "view/Viewer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>

namespace kvelo {
namespace {

// One paragraph of about 100 characters of legal prose with bold and a link.
std::string paragraph(int i) {
    return "\\pard\\qj\\fi567{\\b Статья " + std::to_string(i) +
           ".} Налоговые органы вправе требовать от налогоплательщика документы "
           "(см. {\\field{\\*\\fldinst HYPERLINK \"1002\"}{\\fldrslt \\cf2\\ul кодекс}}).\\par\n";
}

// RTF in code page 1251, about `bytes` long.
std::string rtfOfSize(size_t bytes) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Times New Roman;}}"
                      "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}\\f0\\fs24\n";
    for (int i = 1; rtf.size() < bytes; ++i)
        rtf += cp1251::fromUtf8(paragraph(i));
    return rtf + "}";
}

const std::string& megabyteRtf() {
    static const std::string rtf = rtfOfSize(1 << 20);
    return rtf;
}

// Resident memory of this process in bytes.
double residentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// An editor frame shown at a usual window size.
struct ShownFrame {
    std::unique_ptr<TViewerFrame> frame =
        DefaultFrameFactory().CreateFrame(FrameClass::RichView, nullptr);
    QTextEdit* editor = qobject_cast<QTextEdit*>(frame->Viewer().GetControl());
    ShownFrame() {
        frame->resize(900, 700);
        frame->show();
        QApplication::processEvents();
    }
    void load(const std::string& body) {
        TByteViewStream stream(reinterpret_cast<const uint8_t*>(body.data()), body.size());
        frame->Viewer().LoadDocument("1", stream);
    }
    // Lays out what is not laid out yet.
    void layOutWhole() {
        benchmark::DoNotOptimize(editor->document()->documentLayout()->documentSize());
    }
};

// Notes when the first paint of `target` ended.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* target, const QElapsedTimer& clock) : target_(target), clock_(clock) {
        target->installEventFilter(this);
    }
    qint64 atNs = -1;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object != target_ || event->type() != QEvent::Paint || atNs >= 0 || inside_)
            return false;
        inside_ = true;
        QCoreApplication::sendEvent(target_, event);
        inside_ = false;
        atNs = clock_.nsecsElapsed();
        return true;
    }

private:
    QWidget* target_;
    const QElapsedTimer& clock_;
    bool inside_ = false;
};

// CPU time of this process in milliseconds: on a shared machine the wall
// time also holds the waits for a core.
double cpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

bool ready(benchmark::State& state, const ShownFrame& shown) {
    if (shown.editor) return true;
    state.SkipWithError("the editor frame has no QTextEdit control");
    return false;
}

// Memory first, while the process holds nothing else of size.
void BM_Memory1MbRtfDocument(benchmark::State& state) {
    megabyteRtf(); // the body itself is not the frame's
    for (auto _ : state) {
        const double before = residentBytes();
        ShownFrame shown;
        if (!ready(state, shown)) return;
        shown.load(megabyteRtf());
        shown.layOutWhole();
        shown.editor->viewport()->repaint();
        state.counters["rss_delta_mb"] = (residentBytes() - before) / (1 << 20);
    }
}
BENCHMARK(BM_Memory1MbRtfDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

// Manual time: load to the end of the first paint; "whole_layout_ms" to the
// end of the whole layout.
void BM_Open1MbRtfToFirstScreen(benchmark::State& state) {
    for (auto _ : state) {
        ShownFrame shown;
        if (!ready(state, shown)) return;
        QElapsedTimer clock;
        FirstPaint first(shown.editor->viewport(), clock);
        const double cpuStart = cpuMs();
        clock.start();
        shown.load(megabyteRtf());
        shown.editor->viewport()->repaint();
        const qint64 firstNs = first.atNs;
        const double firstCpu = cpuMs() - cpuStart;
        shown.layOutWhole();
        state.SetIterationTime(static_cast<double>(firstNs) / 1e9);
        state.counters["whole_layout_ms"] = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.counters["first_screen_cpu_ms"] = firstCpu;
        state.counters["whole_layout_cpu_ms"] = cpuMs() - cpuStart;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * megabyteRtf().size()));
}
BENCHMARK(BM_Open1MbRtfToFirstScreen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One character typed in the middle of the document, to its repaint.
void BM_KeystrokeToRepaintIn1MbDocument(benchmark::State& state) {
    ShownFrame shown;
    if (!ready(state, shown)) return;
    shown.load(megabyteRtf());
    shown.layOutWhole();
    if (IEditableViewer* editable = shown.frame->Editable()) editable->SetReadOnly(false);
    QTextCursor middle(
        shown.editor->document()->findBlockByNumber(shown.editor->document()->blockCount() / 2));
    shown.editor->setTextCursor(middle);
    shown.editor->ensureCursorVisible();
    shown.editor->setFocus();
    QApplication::processEvents();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(shown.editor, &press);
        shown.editor->viewport()->repaint();
    }
    state.counters["blocks"] = shown.editor->document()->blockCount();
}
BENCHMARK(BM_KeystrokeToRepaintIn1MbDocument)->Unit(benchmark::kMillisecond)->Iterations(200);

// The share of the RTF bridge in opening: RTF into a document that nothing
// lays out or shows.
void BM_Read1MbRtfIntoDocument(benchmark::State& state) {
    const QByteArray rtf = QByteArray::fromStdString(megabyteRtf());
    for (auto _ : state) {
        QTextDocument document;
        richedit::ReadRtf(rtf, document);
        benchmark::DoNotOptimize(document.blockCount());
    }
}
BENCHMARK(BM_Read1MbRtfIntoDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Save1MbDocumentNative(benchmark::State& state) {
    ShownFrame shown;
    if (!ready(state, shown)) return;
    shown.load(megabyteRtf());
    size_t written = 0;
    for (auto _ : state) {
        TMemoryStream native;
        shown.frame->Viewer().SaveToStream(native, true, false, false);
        written = native.Bytes().size();
    }
    state.counters["native_kb"] = static_cast<double>(written) / 1024;
}
BENCHMARK(BM_Save1MbDocumentNative)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace kvelo

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
