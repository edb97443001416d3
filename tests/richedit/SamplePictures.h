// Pictures whose best stored form is known: one colour compresses best as
// PNG, a grainy photograph as JPEG.
#pragma once

#include "richedit/RichDocument.h"
#include "rtfengine/model/Image.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace kvelo::richedit::samples {

// Saves the image in the named Qt format into an in-memory buffer and returns the bytes written.
inline QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One flat colour over the whole area: the picture whose pixels repeat most.
inline QImage OneColour(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

// Smooth shading with grain.
inline QImage Photograph() {
    QImage image(240, 180, QImage::Format_RGB32);
    // A fixed seed makes every call produce the same pixels.
    quint32 seed = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            // Bits 16 and up of the linear congruential state, taken mod 24 and shifted down by
            // 12, give grain from -12 to 11.
            const int grain = int((seed >> 16) % 24) - 12;
            // Clamping keeps each shaded value plus its grain inside 0..255.
            const auto channel = [&](double v) { return std::clamp(int(v) + grain, 0, 255); };
            image.setPixel(x, y,
                           qRgb(channel(128 + 100 * std::sin(x / 23.0)),
                                channel(128 + 90 * std::cos(y / 17.0)), channel((x + y) / 2.0)));
        }
    return image;
}

// Stores BMP-encoded bytes under the Dib kind, with the optional name.
inline TRichPicture BmpPicture(const QImage& image, const QString& name = {}) {
    TRichPicture picture;
    picture.Bytes = Encoded(image, "BMP");
    picture.Kind = static_cast<int>(TPictureKind::Dib);
    picture.Name = name;
    return picture;
}

} // namespace kvelo::richedit::samples
