// Windows metafiles (WMF, with or without the placeable header, and EMF):
// recognising them and playing their drawing records onto a QPainter.
#pragma once

#include <QRectF>
#include <QSizeF>

#include <cstddef>
#include <cstdint>

class QPainter;

namespace kvelo::metafile {

enum class MetafileKind { None, Wmf, Emf };

struct MetafileInfo {
    MetafileKind kind = MetafileKind::None;
    // The picture's frame in 0.01 mm; empty when the file does not say (a WMF
    // without the placeable header: the document gives its size).
    QSizeF sizeHimetric;

    bool isMetafile() const { return kind != MetafileKind::None; }
    // The frame in pixels of a 96 dpi screen; empty when unknown.
    QSizeF sizePx96() const { return sizeHimetric * (96.0 / 2540.0); }
};

MetafileInfo metafileInfo(const std::uint8_t* bytes, std::size_t size);

// Draws the metafile stretched onto `target` (painter coordinates) as vectors
// and clipped to it; the painter's state is restored afterwards. Returns false
// when the bytes are not a metafile (nothing is drawn). Damaged records are
// skipped; playback stops at the end of the data or after a bounded number of
// records, so hostile input costs bounded time and memory.
bool playMetafile(const std::uint8_t* bytes, std::size_t size, QPainter& painter,
                  const QRectF& target);

} // namespace kvelo::metafile
