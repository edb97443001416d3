// Playback of every metafile picture of the corpus documents at its display
// size, at 100 % and 400 % zoom in a view of at most 1600 x 1200 pixels. Reported per picture: the
// median and the worst of the pictures' times (budget: median under 20 ms, worst under 200 ms).
#include "CorpusPictures.h"

#include "metafile/Metafile.h"

#include "platform/Streams.h"
#include "rtfengine/viewer/RtfViewer.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using kvelo::metafile::testing::CorpusPicture;

const std::vector<CorpusPicture>& pictures() {
    static const std::vector<CorpusPicture> all =
        kvelo::metafile::testing::corpusMetafiles(KVELO_CORPUS_DIR);
    return all;
}

QSize displaySize(const CorpusPicture& picture) {
    const auto info = kvelo::metafile::metafileInfo(picture.bytes->data(), picture.bytes->size());
    QSizeF size(picture.widthPx, picture.heightPx);
    if (size.isEmpty()) size = info.sizePx96();
    if (size.isEmpty()) size = QSizeF(200, 200);
    return QSize(std::clamp(qRound(size.width()), 16, 1000),
                 std::clamp(qRound(size.height()), 16, 1000));
}

// The view a zoomed picture is painted into: only this much of it is visible.
constexpr int kViewWidthPx = 1600;
constexpr int kViewHeightPx = 1200;

// Paints the picture as a zoomed view does: scaled, clipped to the view.
double playMs(const CorpusPicture& picture, double zoom) {
    const QSize size = displaySize(picture);
    const QSize zoomed = size * zoom;
    QImage image(std::min(zoomed.width(), kViewWidthPx), std::min(zoomed.height(), kViewHeightPx),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const auto start = std::chrono::steady_clock::now();
    QPainter painter(&image);
    painter.scale(zoom, zoom);
    kvelo::metafile::playMetafile(picture.bytes->data(), picture.bytes->size(), painter,
                                  QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_PlayCorpusMetafiles(benchmark::State& state) {
    const double zoom = state.range(0) / 100.0;
    if (pictures().empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    std::vector<std::vector<double>> samples(pictures().size());
    for (auto _ : state)
        for (std::size_t i = 0; i < pictures().size(); ++i)
            samples[i].push_back(playMs(pictures()[i], zoom));
    std::vector<double> sorted; // each picture's median time
    for (std::vector<double>& times : samples) {
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        sorted.push_back(times[times.size() / 2]);
    }
    std::sort(sorted.begin(), sorted.end());
    state.counters["pictures"] = static_cast<double>(sorted.size());
    state.counters["median_ms"] = sorted[sorted.size() / 2];
    state.counters["worst_ms"] = sorted.back();
}
BENCHMARK(BM_PlayCorpusMetafiles)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// Scrolling a document screen by screen in a 1000 x 800 viewer, each frame
// painted: a real document with 40 metafile pictures (a scientific paper's
// charts) against generated text of the same length with no pictures. The
// time per frame should be of the same order.
std::string metafileDocument() {
    QFile file(QStringLiteral(KVELO_CORPUS_DIR "/rtf/files/rjs-wmf.rtf"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

std::string textDocument(std::size_t bytes) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    for (int paragraph = 0; rtf.size() < bytes; ++paragraph)
        rtf += "Paragraph " + std::to_string(paragraph) +
               " of plain text that fills the lines of the screen as a letter does.\\par\n";
    return rtf + "}";
}

void BM_ScrollFrame(benchmark::State& state) {
    const std::string metafiles = metafileDocument();
    if (metafiles.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    const std::string rtf = state.range(0) ? metafiles : textDocument(metafiles.size());
    kvelo::TRtfViewer viewer;
    viewer.resize(1000, 800);
    kvelo::TByteViewStream body(reinterpret_cast<const uint8_t*>(rtf.data()),
                                rtf.size());
    viewer.LoadFromStream(body);
    QScrollBar& bar = *viewer.verticalScrollBar();
    QImage screen(viewer.viewport()->size(), QImage::Format_RGB32);
    int frames = 0;
    for (auto _ : state) {
        const int next = bar.value() + bar.pageStep();
        bar.setValue(next > bar.maximum() ? 0 : next);
        viewer.viewport()->render(&screen);
        ++frames;
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_ScrollFrame)->ArgName("metafiles")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
