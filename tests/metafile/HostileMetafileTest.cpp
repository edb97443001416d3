// Damaged and hostile metafiles: playback returns without crashing, without
// unbounded memory, and within the bounded record count.
#include "MetafileBuilder.h"

#include "metafile/Metafile.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace kvelo::metafile {
namespace {

using namespace testing;

// Plays the bytes onto a small white image and then reads their info, ignoring both results, so a
// case passes just by returning.
void play(const Bytes& bytes) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    playMetafile(bytes.data(), bytes.size(), painter, QRectF(0, 0, 64, 64));
    metafileInfo(bytes.data(), bytes.size());
}

// Takes the bytes by value, so the shared base file stays intact for the other cases. `at` must
// point at a 32-bit size field inside the buffer, because set32 does no bounds check.
Bytes withRecordSize(Bytes bytes, std::size_t at, std::uint32_t size) {
    set32(bytes, at, size);
    return bytes;
}

// The DIB header claims 0x7FFFFFFF by 0x7FFFFFFF pixels at 32 bits each, and no pixel data follows
// it. An allocation sized from the header alone would be roughly 2^64 bytes.
Bytes hugeDibWmf() {
    Bytes dib;
    for (std::int64_t v : {40, 0x7FFFFFFF, 0x7FFFFFFF})
        put32(dib, v);
    put16(dib, 1);
    put16(dib, 32);
    for (int i = 0; i < 6; ++i)
        put32(dib, 0);
    Bytes params;
    put32(params, 0xCC0020);
    for (int v : {0, 2, 2, 0, 0, 10, 10, 0, 0})
        put16(params, v);
    params.insert(params.end(), dib.begin(), dib.end());
    return WmfBuilder().raw(0x0F43, params).finish();
}

// An RLE-compressed 8-bit DIB of 4000 x 4000 whose data are 2000 pairs of (255, 1). At 255 pixels
// per pair that encodes 510000 pixels, a small share of the 16 million the header claims.
Bytes rleBombWmf() {
    Bytes dib;
    for (std::int64_t v : {40, 4000, 4000})
        put32(dib, v);
    put16(dib, 1);
    put16(dib, 8);
    for (std::int64_t v : {1, 0, 0, 0, 0, 0})
        put32(dib, v);
    for (int i = 0; i < 2000; ++i) {
        dib.push_back(255);
        dib.push_back(1);
    }
    Bytes params;
    put32(params, 0xCC0020);
    for (int v : {4000, 4000, 0, 0, 100, 100, 0, 0})
        put16(params, v);
    params.insert(params.end(), dib.begin(), dib.end());
    return WmfBuilder().record(0x020C, {100, 100}).raw(0x0B41, params).finish();
}

std::vector<std::pair<std::string, Bytes>> hostileCases() {
    std::vector<std::pair<std::string, Bytes>> cases;
    // The base WMF has no placeable header, so its first record's 32-bit size field sits right
    // after the 18-byte header, at offset 18.
    const Bytes wmf =
        WmfBuilder().record(0x020C, {100, 100}).record(0x041B, {50, 50, 0, 0}).finish();
    cases.push_back({"empty", {}});
    cases.push_back({"wmf header only", Bytes(wmf.begin(), wmf.begin() + 18)});
    cases.push_back({"wmf record size beyond the end", withRecordSize(wmf, 18, 0xFFFFFFFF)});
    // With a size of zero, a reader that advances by the record size would stay on the same record
    // forever.
    cases.push_back({"wmf zero-size record", withRecordSize(wmf, 18, 0)});
    {
        WmfBuilder w;
        // 70000 object creations exceed the 65535 values a 16-bit index can hold. Index 65534 is
        // then used on both sides of another record that takes it.
        for (int i = 0; i < 70000; ++i)
            w.record(0x02FC, {0, 0, 0, 0});
        w.record(0x012D, {65534}).record(0x01F0, {65534}).record(0x012D, {65534});
        cases.push_back({"wmf more objects than handles", w.finish()});
    }
    {
        WmfBuilder w;
        // Parameters at the 16-bit extremes 32767 and -32768 against a 1 x 1 extent, so mapped
        // coordinates land far outside the image.
        w.record(0x020C, {1, 1}).record(0x0418, {32767, 32767, -32768, -32768});
        w.record(0x02FA, {1, 0, 0, 0, 0})
            .record(0x012D, {0})
            .record(0x0325, {2, -32768, -32768, 32767, 32767});
        cases.push_back({"wmf huge extents, dashed pen", w.finish()});
    }
    {
        WmfBuilder w; // 100 crossing polygons reaching far outside the picture
        Bytes params;
        put16(params, 100);
        for (int i = 0; i < 100; ++i)
            put16(params, 10);
        // A fixed linear congruential generator keeps the 1000 points the same on every run.
        // Casting bits from 8 and 16 upward to int16 spreads them over the whole signed 16-bit
        // range.
        std::uint32_t seed = 1;
        for (int i = 0; i < 1000; ++i) {
            seed = seed * 1103515245 + 12345;
            put16(params, static_cast<std::int16_t>(seed >> 8));
            put16(params, static_cast<std::int16_t>(seed >> 16));
        }
        w.record(0x020C, {1, 1}).raw(0x0538, params);
        cases.push_back({"wmf complex polygons of huge extent", w.finish()});
    }
    {
        WmfBuilder w;
        // All-zero extents leave nothing to divide by when logical units are scaled to the target.
        w.record(0x020C, {0, 0}).record(0x0410, {0, 0, 0, 0}).record(0x041B, {50, 50, 0, 0});
        cases.push_back({"wmf zero extents", w.finish()});
    }
    cases.push_back({"wmf dib with huge sides", hugeDibWmf()});
    cases.push_back({"wmf rle with huge sides and little data", rleBombWmf()});
    // Each count claims far more points or characters than the few words in its record hold.
    cases.push_back(
        {"wmf polygon count past the record", WmfBuilder().record(0x0324, {30000, 1, 2}).finish()});
    cases.push_back({"wmf polypolygon counts past the record",
                     WmfBuilder().record(0x0538, {3, 30000, 30000, 30000}).finish()});
    cases.push_back({"wmf text count past the record",
                     WmfBuilder().record(0x0A32, {0, 0, 30000, 6, 0, 0, 1, 1}).finish()});
    {
        WmfBuilder w;
        w.record(0x020C, {100, 100});
        // 3000 rectangles of shifting size, each cutting the clip region further.
        for (int i = 0; i < 3000; ++i)
            w.record(0x0415, {i % 100 + 1, i % 97 + 1, i % 100, i % 97});
        w.record(0x041B, {50, 50, 0, 0});
        cases.push_back({"wmf many clip rectangles", w.finish()});
    }
    {
        WmfBuilder w;
        // 20000 saves, then restores of 1, -30000 and 30000, which reach past the saved depth in
        // both directions.
        for (int i = 0; i < 20000; ++i)
            w.record(0x001E, {});
        w.record(0x0127, {1}).record(0x0127, {-30000}).record(0x0127, {30000});
        cases.push_back({"wmf deep save and wild restores", w.finish()});
    }
    const Bytes emf = EmfBuilder(1000, 1000).record(43, {0, 0, 10, 10}).finish();
    // The EMF header is 88 bytes, so the first record's type sits at 88 and its size at 92.
    cases.push_back({"emf header only", Bytes(emf.begin(), emf.begin() + 88)});
    cases.push_back({"emf record size beyond the end", withRecordSize(emf, 92, 0xFFFFFFF0)});
    cases.push_back({"emf zero-size record", withRecordSize(emf, 92, 0)});
    {
        EmfBuilder e(1000, 1000);
        // Indexes counting down from 0xFFFFFFFF lie far beyond the 64 handles the builder's header
        // declares.
        for (std::int64_t i = 0; i < 20000; ++i)
            e.record(39, {0xFFFFFFFF - i, 0, 0, 0});
        e.record(37, {0xFFFFFFFF}).record(37, {0x80000099});
        cases.push_back({"emf object indexes past the handle count", e.finish()});
    }
    {
        EmfBuilder e(1000, 1000);
        e.record(35, {0x7F7FFFFF, 0, 0, 0x7F7FFFFF, 0x7FC00000, 0}); // huge and NaN
        e.record(42, {0, 0, 100, 100})
            .record(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 76, 0, 0, 0, 0, 0, 0, 'A'});
        cases.push_back({"emf huge and NaN world transform", e.finish()});
    }
    // 0x40000000 times any element size of 4 bytes or more is at least 2^32, so a byte size
    // computed in 32 bits wraps to a small value.
    cases.push_back({"emf poly count past the record",
                     EmfBuilder(10, 10).record(4, {0, 0, 0, 0, 0x40000000, 1, 2}).finish()});
    cases.push_back(
        {"emf polypoly counts past the record",
         EmfBuilder(10, 10).record(8, {0, 0, 0, 0, 0x40000000, 0x40000000, 1}).finish()});
    // Offsets near 0x7FFFFFFF overflow a signed 32-bit sum as soon as they are added to the
    // record's start.
    cases.push_back({"emf text offsets past the record",
                     EmfBuilder(10, 10)
                         .record(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0x7FFFFFFF, 0x7FFFFFF0, 0, 0, 0, 0,
                                      0, 0x7FFFFFF0})
                         .finish()});
    cases.push_back({"emf bitmap offsets past the record",
                     EmfBuilder(10, 10)
                         .record(81, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0x7FFFFFF0, 40, 0xFFFFFFF0, 16,
                                      0, 0xCC0020, 10, 10})
                         .finish()});
    // This differs from the clip-region playback case only in the rectangle count, here
    // 0x10000000. At 16 bytes per rectangle that is 2^32, which wraps to zero in 32 bits.
    cases.push_back(
        {"emf region count past the record",
         EmfBuilder(10, 10).record(75, {48, 5, 32, 1, 0x10000000, 16, 0, 0, 5, 5}).finish()});
    {
        EmfBuilder e(1000, 1000);
        // 2000 paths are begun, each given a start point and one line, and none is ended before
        // the next begins.
        for (int i = 0; i < 2000; ++i)
            e.record(59, {}).record(27, {i, i}).record(54, {i + 5, 0});
        e.record(63, {0, 0, 0, 0}).record(67, {1});
        cases.push_back({"emf unbalanced paths", e.finish()});
    }
    return cases;
}

TEST(HostileMetafiles, ReturnWithoutCrashing) {
    for (const auto& [name, bytes] : hostileCases()) {
        SCOPED_TRACE(name);
        play(bytes);
    }
}

} // namespace
} // namespace kvelo::metafile
