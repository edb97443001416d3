// Device-independent bitmaps as metafiles carry them: a BITMAPINFOHEADER or
// BITMAPCOREHEADER, a colour table and the pixel rows (bottom-up unless the
// height is negative), uncompressed, RLE4/RLE8, bit fields, JPEG or PNG.
#pragma once

#include "metafile/ByteView.h"

#include <QImage>

namespace kvelo::metafile {

// Largest picture a DIB may decode to, so lying headers cannot exhaust memory.
constexpr long long kMaxDibPixels = 16LL * 1024 * 1024;

// `info` holds the header and colour table, `bits` the pixel data. The alpha
// byte of 32-bit pixels is kept only when asked (GDI ignores it except in
// AlphaBlend). Null when the data does not decode.
QImage decodeDib(ByteView info, ByteView bits, bool keepAlpha = false);
// Header, colour table and bits one after the other, as a WMF record holds them.
QImage decodePackedDib(ByteView packed, bool keepAlpha = false);

} // namespace kvelo::metafile
