/*
 * Decodes device-independent bitmaps into QImage. readHeader turns either the 12-byte core header
 * or an info header of 40 or more bytes into a DibHeader, and readColourTable then reads the
 * palette from the offset readHeader worked out. decodeDib routes by compression: embedded JPEG or
 * PNG goes to Qt's own loader, run-length data to decodeRle, and plain or bit-field pixels to
 * decodeRows. decodePackedDib finds where the bits start after the header and table, then hands
 * both views to decodeDib. A rejected header gives a null QImage, as does row data shorter than
 * the stated size.
 */
#include "metafile/Dib.h"

#include <algorithm>
#include <vector>

namespace kvelo::metafile {
namespace {

// Values of the header's compression field; decodeDib rejects any value outside this set.
constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiJpeg = 4,
                        kBiPng = 5;

// Header fields in one layout for both header kinds; height is kept positive and its sign is
// recorded in topDown.
struct DibHeader {
    int width = 0;
    int height = 0; // positive
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t headerBytes = 0;
    // After readHeader this is zero above 8 bits per pixel; for 1 to 8 bits it is the header's
    // value when that lies in 1..256, else 2^bitCount.
    std::uint32_t colourCount = 0;
    int colourEntryBytes = 4; // 3 in a core header
    std::uint32_t masks[3] = {0, 0, 0};
    std::size_t tableOffset = 0; // colour table start, after header and masks
};

// The size field at offset 0 picks the layout. Fails on short data, a header smaller than 40 bytes
// that is not 12, an INT32_MIN height, a width or height that is not positive, or more than
// kMaxDibPixels pixels.
bool readHeader(ByteView info, DibHeader& h) {
    h.headerBytes = info.u32(0);
    // Core headers use 16-bit unsigned sizes, carry no compression or colour count, and use 3-byte
    // colour entries.
    if (h.headerBytes == 12) { // BITMAPCOREHEADER
        if (!info.has(0, 12)) return false;
        h.width = info.u16(4);
        h.height = info.u16(6);
        h.bitCount = info.u16(10);
        h.colourEntryBytes = 3;
    } else {
        if (h.headerBytes < 40 || !info.has(0, 40)) return false;
        h.width = info.i32(4);
        const std::int32_t height = info.i32(8);
        // INT32_MIN has no positive int32 counterpart, so it is refused before the sign is taken.
        if (height == INT32_MIN) return false;
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        h.bitCount = info.u16(14);
        h.compression = info.u32(16);
        h.colourCount = info.u32(32);
    }
    h.tableOffset = h.headerBytes;
    // The three masks at 40, 44 and 48 follow a 40-byte header directly; in larger headers those
    // offsets lie inside the header, so only the 40-byte case pushes the table back 12 bytes.
    if (h.compression == kBiBitfields) {
        for (int i = 0; i < 3; ++i)
            h.masks[i] = info.u32(40 + 4 * i);
        if (h.headerBytes == 40) h.tableOffset += 12;
    }
    // For example, an 8-bit header with count 0 gets 256 entries, and a 4-bit header claiming 300
    // gets 16.
    if (h.bitCount <= 8 && h.bitCount > 0 && (h.colourCount == 0 || h.colourCount > 256u))
        h.colourCount = 1u << h.bitCount;
    if (h.bitCount > 8) h.colourCount = 0;
    // The product is taken in long long so that 65535 × 65535 cannot wrap before the limit check.
    return h.width > 0 && h.height > 0 &&
           static_cast<long long>(h.width) * h.height <= kMaxDibPixels;
}

// Entries are stored blue, green, red. An empty table gets one black entry, so pixelAt's clamp to
// size() - 1 always has a target.
QVector<QRgb> readColourTable(ByteView info, const DibHeader& h) {
    QVector<QRgb> table;
    for (std::uint32_t i = 0; i < h.colourCount; ++i) {
        const std::size_t at = h.tableOffset + i * h.colourEntryBytes;
        table.push_back(qRgb(info.u8(at + 2), info.u8(at + 1), info.u8(at)));
    }
    if (table.isEmpty()) table.push_back(qRgb(0, 0, 0));
    return table;
}

// Counts trailing zero bits, e.g. 0x3E0 gives 5; a zero mask gives 0.
int maskShift(std::uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales a masked field to 0..255. With mask 0x7C00 the shift is 10 and max is 31, so a field of
// 31 gives 255 and a field of 16 gives 16 × 255 / 31 = 131.
int maskChannel(std::uint32_t pixel, std::uint32_t mask) {
    if (!mask) return 0;
    const std::uint32_t max = mask >> maskShift(mask);
    return static_cast<int>(((pixel & mask) >> maskShift(mask)) * 255u / max);
}

QRgb pixelAt(ByteView row, int x, const DibHeader& h, const QVector<QRgb>& table, bool keepAlpha) {
    auto indexed = [&](std::uint32_t index) {
        // Indexes past the table clamp to its last entry.
        return table[static_cast<int>(std::min<std::uint32_t>(index, table.size() - 1))];
    };
    switch (h.bitCount) {
    case 1:
        // 1-bit pixels are read most significant bit first: x = 10 reads byte 1 shifted right by
        // 5.
        return indexed((row.u8(x / 8) >> (7 - x % 8)) & 1);
    case 4:
        // In 4-bit data the high nibble holds the even pixel.
        return indexed((row.u8(x / 2) >> (x % 2 ? 0 : 4)) & 15);
    case 8:
        return indexed(row.u8(x));
    case 16: {
        const std::uint32_t v = row.u16(2 * x);
        if (h.compression == kBiBitfields)
            return qRgb(maskChannel(v, h.masks[0]), maskChannel(v, h.masks[1]),
                        maskChannel(v, h.masks[2]));
        // Without masks, 16-bit pixels are 5-5-5, so 0x7FFF is white.
        return qRgb(maskChannel(v, 0x7C00), maskChannel(v, 0x3E0), maskChannel(v, 0x1F));
    }
    case 24:
        return qRgb(row.u8(3 * x + 2), row.u8(3 * x + 1), row.u8(3 * x));
    case 32: {
        const std::uint32_t v = row.u32(4 * x);
        if (h.compression == kBiBitfields)
            return qRgb(maskChannel(v, h.masks[0]), maskChannel(v, h.masks[1]),
                        maskChannel(v, h.masks[2]));
        // Little-endian B, G, R, A bytes put red in bits 16..23; alpha is kept only on request.
        return keepAlpha ? qRgba(v >> 16 & 255, v >> 8 & 255, v & 255, v >> 24)
                         : qRgb(v >> 16 & 255, v >> 8 & 255, v & 255);
    }
    default:
        // decodeDib filters out other depths before decodeRows ever reaches here.
        return qRgb(0, 0, 0);
    }
}

QImage decodeRows(ByteView bits, const DibHeader& h, const QVector<QRgb>& table, bool keepAlpha) {
    // Rows are padded to 32 bits: width 3 at 24 bits is 72 bits, so (72 + 31) / 32 × 4 = 12 bytes.
    const std::size_t stride = (static_cast<std::size_t>(h.width) * h.bitCount + 31) / 32 * 4;
    // Short data is a damaged picture; refusing it also keeps the allocation
    // bounded by the input.
    if (stride * h.height > bits.size()) return {};
    QImage image(h.width, h.height, keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h.height; ++y) {
        const ByteView row = bits.sub(stride * y, stride);
        // Stored rows run bottom-up unless topDown, so row 0 lands on the last scanline.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(h.topDown ? y : h.height - 1 - y));
        for (int x = 0; x < h.width; ++x)
            line[x] = pixelAt(row, x, h, table, keepAlpha);
    }
    return image;
}

// RLE8/RLE4: runs and absolute runs of indexes, escapes for end of line,
// end of bitmap and deltas. Pixels not written stay the first colour.
QImage decodeRle(ByteView bits, const DibHeader& h, const QVector<QRgb>& table) {
    // Top-down run-length data is refused.
    if (h.topDown) return {};
    const bool four = h.compression == kBiRle4;
    // Each two bytes yield at most 255 pixels.
    if (static_cast<long long>(h.width) * h.height >
        static_cast<long long>(bits.size()) * 128 + 256)
        return {};
    // Starts at index 0, so unwritten pixels take the first table colour; the check above and
    // kMaxDibPixels bound its size.
    std::vector<std::uint8_t> indexes(static_cast<std::size_t>(h.width) * h.height, 0);
    int x = 0, y = 0;
    // Writes flipped because rows arrive bottom-up. Pixels past the width or height are dropped,
    // but x still advances.
    auto put = [&](int index) {
        if (x < h.width && y < h.height)
            indexes[static_cast<std::size_t>(h.height - 1 - y) * h.width + x] =
                static_cast<std::uint8_t>(index);
        ++x;
    };
    std::size_t at = 0;
    while (at + 1 < bits.size() && y < h.height) {
        const int count = bits.u8(at), value = bits.u8(at + 1);
        at += 2;
        // An encoded run repeats the value; in RLE4 the nibbles alternate high first, so count 5
        // with 0x12 gives 1, 2, 1, 2, 1.
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? (i % 2 ? value & 15 : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            // A delta moves right and up by the next two unsigned bytes.
            x += bits.u8(at);
            y += bits.u8(at + 1);
            at += 2;
        } else {
            // An absolute run of value indexes; RLE4 packs two per byte.
            const int bytes = four ? (value + 1) / 2 : value;
            for (int i = 0; i < value; ++i) {
                const int b = bits.u8(at + (four ? i / 2 : i));
                put(four ? (i % 2 ? b & 15 : b >> 4) : b);
            }
            // Runs are padded to 16 bits: a 3-byte run consumes 4 bytes.
            at += (bytes + 1) / 2 * 2;
        }
    }
    QImage image(h.width, h.height, QImage::Format_RGB32);
    for (int row = 0; row < h.height; ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int col = 0; col < h.width; ++col) {
            const int index = indexes[static_cast<std::size_t>(row) * h.width + col];
            // Clamped like pixelAt, in case an index exceeds the table.
            line[col] = table[std::min(index, static_cast<int>(table.size()) - 1)];
        }
    }
    return image;
}

} // namespace

// JPEG and PNG payloads go whole to QImage::fromData, which needs the size as an int.
QImage decodeDib(ByteView info, ByteView bits, bool keepAlpha) {
    DibHeader h;
    if (!readHeader(info, h)) return {};
    if (h.compression == kBiJpeg || h.compression == kBiPng) {
        if (bits.size() > static_cast<std::size_t>(INT32_MAX)) return {};
        return QImage::fromData(bits.data(), static_cast<int>(bits.size()));
    }
    // The table is read before the dispatch because both RLE and row decoding use it.
    const QVector<QRgb> table = readColourTable(info, h);
    if (h.compression == kBiRle8 || h.compression == kBiRle4) return decodeRle(bits, h, table);
    if (h.compression != kBiRgb && h.compression != kBiBitfields) return {};
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 16 &&
        h.bitCount != 24 && h.bitCount != 32)
        return {};
    return decodeRows(bits, h, table, keepAlpha);
}

QImage decodePackedDib(ByteView packed, bool keepAlpha) {
    DibHeader h;
    if (!readHeader(packed, h)) return {};
    // The bits follow the header, any masks and colourCount entries.
    const std::size_t bitsOffset = h.tableOffset + h.colourCount * h.colourEntryBytes;
    // A zero-length check that only asks whether the offset lies inside the data.
    if (!packed.has(bitsOffset, 0)) return {};
    return decodeDib(packed, packed.sub(bitsOffset, packed.size() - bitsOffset), keepAlpha);
}

} // namespace kvelo::metafile
