// The two record players. Each reads its format's records through ByteView
// and drives a Canvas; the limits below bound what hostile input can cost.
#pragma once

#include "metafile/ByteView.h"
#include "metafile/Metafile.h"

#include <QString>

class QPainter;

namespace kvelo::metafile {

constexpr long kMaxRecords = 1000000;
constexpr std::uint32_t kMaxHandles = 65535;

MetafileInfo wmfInfo(ByteView bytes);
MetafileInfo emfInfo(ByteView bytes);
bool playWmf(ByteView bytes, QPainter& painter, const QRectF& target);
bool playEmf(ByteView bytes, QPainter& painter, const QRectF& target);

// 8-bit text of a font with this character set (code page 1251 unless the
// font is a symbol font).
QString decodeText(ByteView bytes, int charset);

} // namespace kvelo::metafile
