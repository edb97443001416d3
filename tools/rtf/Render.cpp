// kvelo-rtf render: lays an RTF file out at a width and paints it into one
// PNG, offscreen (no display needed). A picture file (WMF, EMF, BMP, PNG,
// JPEG, GIF) is drawn at that width instead, keeping its proportions.
#include "Commands.h"

#include "metafile/Metafile.h"

#include "rtfengine/layout/DocumentLayout.h"
#include "rtfengine/layout/FontCache.h"
#include "rtfengine/model/Document.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace kvelo::rtftool {
namespace {

// The viewer's default margins around the text (px).
constexpr int kMarginWidthPx = 10;
// Applied on both sides: left and right take the width, top and bottom take the height.
constexpr int kMarginHeightPx = 5;
// Renders taller than this are cut (memory stays bounded).
constexpr int kDefaultMaxHeightPx = 30000;

// A widthPx of 0 means that --width was not given, and parseArgs rejects it.
struct RenderArgs {
    std::string input;
    std::string output;
    int widthPx = 0;
    int fontSizePt = 12;
    int maxHeightPx = kDefaultMaxHeightPx;
};

// Accepts only a whole decimal number from 1 to 100000: "12px" fails because end stops at 'p', and
// the empty string is refused explicitly.
std::optional<int> parseInt(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > 100000) return std::nullopt;
    return static_cast<int>(value);
}

// Options may come in any order. A value option is consumed only when a word follows it; otherwise
// it falls through to the input test and fails because it starts with '-'. A second plain word is
// rejected, since only one input is taken.
std::optional<RenderArgs> parseArgs(const std::vector<std::string>& argv) {
    RenderArgs args;
    const int argc = static_cast<int>(argv.size());
    for (int i = 0; i < argc; ++i) {
        const std::string& arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--width" && hasValue) {
            const auto width = parseInt(argv[++i]);
            if (!width) return std::nullopt;
            args.widthPx = *width;
        } else if (arg == "--font-size" && hasValue) {
            const auto size = parseInt(argv[++i]);
            if (!size) return std::nullopt;
            args.fontSizePt = *size;
        } else if (arg == "--max-height" && hasValue) {
            const auto height = parseInt(argv[++i]);
            if (!height) return std::nullopt;
            args.maxHeightPx = *height;
        } else if (arg == "-o" && hasValue) {
            args.output = argv[++i];
        } else if (args.input.empty() && !arg.empty() && (arg == "-" || arg[0] != '-')) {
            args.input = arg;
        } else {
            return std::nullopt;
        }
    }
    // The width must exceed both margins so the text column is at least 1 px: --width 20 is
    // rejected, and --width 21 leaves 1 px.
    if (args.input.empty() || args.output.empty() || args.widthPx <= 2 * kMarginWidthPx)
        return std::nullopt;
    return args;
}

QColor toQColor(TColor c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keeps the picture's proportions: width 800 with a 4000×3000 size gives lround(800*3000/4000) =
// 600, clamped to the range 1..maxHeightPx.
int heightForWidth(int widthPx, QSizeF size, int maxHeightPx) {
    if (size.isEmpty()) return widthPx; // a metafile that does not say its size
    return std::clamp(static_cast<int>(std::lround(widthPx * size.height() / size.width())), 1,
                      maxHeightPx);
}

// The picture drawn at the width, metafiles as vectors; null when the bytes
// are not a picture (an RTF or text document).
QImage renderPicture(const std::string& bytes, const RenderArgs& args) {
    // Bytes starting with "{\rtf" are never tried as a picture, and inputs beyond INT32_MAX are
    // refused because QImage::fromData takes an int length.
    if (bytes.rfind("{\\rtf", 0) == 0 || bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return {};
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // Metafiles are tested first and played as vectors onto a white canvas of the target size, so
    // they are drawn at the output resolution rather than scaled from a bitmap.
    const metafile::MetafileInfo info = metafile::metafileInfo(data, bytes.size());
    if (info.isMetafile()) {
        const int heightPx = heightForWidth(args.widthPx, info.sizeHimetric, args.maxHeightPx);
        QImage image(args.widthPx, heightPx, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        metafile::playMetafile(data, bytes.size(), painter, QRectF(image.rect()));
        return image;
    }
    // A null result here sends render on to parse the bytes as RTF.
    const QImage picture = QImage::fromData(data, static_cast<int>(bytes.size()));
    if (picture.isNull()) return {};
    const int heightPx = heightForWidth(args.widthPx, picture.size(), args.maxHeightPx);
    return picture.scaled(args.widthPx, heightPx, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

bool savePng(const QImage& image, const std::string& path) {
    if (image.save(QString::fromStdString(path), "PNG")) return true;
    std::cerr << "kvelo-rtf: cannot write " << path << "\n";
    return false;
}

int render(const RenderArgs& args) {
    // Standard input can be read only once, and that happens in LoadDocument, so piped input is
    // always parsed as RTF and is never tried as a picture.
    if (args.input != "-") {
        const QImage picture = renderPicture(readFile(args.input), args);
        if (!picture.isNull()) return savePng(picture, args.output) ? 0 : 1;
    }
    TSectionList doc;
    // Set before loading, so the setting is in place while the document is read.
    doc.Settings.DefFontSize = args.fontSizePt;
    // A load that fails after reading something still renders what was read, with a note on
    // stderr; only a failure that leaves the document empty exits with 1.
    if (!LoadDocument(args.input, doc)) {
        if (doc.Empty()) return 1;
        std::cerr << "kvelo-rtf: showing what was read\n";
    }
    layout::FontCache fonts;
    layout::DocumentLayout layout(doc, fonts);
    layout.setBlockErrorHandler([](const std::string& message) {
        std::cerr << "kvelo-rtf: block left out: " << message << "\n";
    });
    // Text is laid out between the side margins: --width 800 gives a 780 px column.
    layout.relayout(args.widthPx - 2 * kMarginWidthPx);

    // The layout height plus the top and bottom margins, cut to maxHeightPx; the max(1, …) below
    // keeps the image non-empty.
    const int heightPx = std::min(layout.heightPx() + 2 * kMarginHeightPx, args.maxHeightPx);
    QImage image(args.widthPx, std::max(1, heightPx), QImage::Format_RGB32);
    image.fill(toQColor(doc.Settings.BackgroundColor));
    QPainter painter(&image);
    layout.paint(painter, image.rect(), {kMarginWidthPx, kMarginHeightPx});
    // Ends the painting before the image is saved.
    painter.end();
    return savePng(image, args.output) ? 0 : 1;
}

constexpr const char* kUsage =
    "FILE --width PIXELS -o OUT.png [--font-size N] [--max-height PIXELS]";

int RenderCommand(const std::vector<std::string>& argv) {
    const auto args = parseArgs(argv);
    if (!args) {
        std::cerr << "usage: kvelo-rtf render " << kUsage << "\n";
        return 2;
    }
    // Fonts and layout need a QGuiApplication. The offscreen platform avoids needing a display
    // unless the environment names another, and app stays alive until render returns.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char programName[] = "kvelo-rtf";
    char* qtArgv[] = {programName, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    return render(*args);
}

} // namespace

void RegisterRenderCommand() {
    RegisterCommand({"render", kUsage,
                     "lay out at a width and paint to a PNG (or draw a picture file at that width)",
                     RenderCommand});
}

} // namespace kvelo::rtftool
