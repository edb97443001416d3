// libFuzzer target: arbitrary bytes played as a metafile as they are, and
// as the records of a WMF and of an EMF (after a valid header), onto a small
// image. Playback must return without a sanitizer finding or a timeout.
#include "QtFuzzStart.h"
#include "metafile/Metafile.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kWmfHeader = {1, 0, 9, 0, 0, 3, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};

Bytes emfHeader() {
    Bytes h(88, 0);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, 1);
    put(4, 88);
    put(16, 100);
    put(20, 100);
    put(32, 1000);
    put(36, 1000);
    put(40, 0x464D4520);
    put(56, 64);
    put(72, 1000);
    put(76, 1000);
    put(80, 100);
    put(84, 100);
    return h;
}

void play(const Bytes& bytes) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    kvelo::metafile::playMetafile(bytes.data(), bytes.size(), painter, QRectF(0, 0, 64, 64));
    kvelo::metafile::metafileInfo(bytes.data(), bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, data + size);
    play(input);
    for (Bytes withHeader : {kWmfHeader, emfHeader()}) {
        withHeader.insert(withHeader.end(), input.begin(), input.end());
        play(withHeader);
    }
    return 0;
}
