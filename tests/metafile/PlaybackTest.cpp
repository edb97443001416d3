// Small metafiles built record by record, played onto a 100 x 100 image and
// checked at a few pixels.
#include "MetafileBuilder.h"

#include "metafile/Metafile.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

namespace kvelo::metafile {
namespace {

using namespace testing;

constexpr QRgb kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
               kBlack = 0xFF000000;

// Each case draws onto a fresh opaque-white 100 x 100 image with the picture stretched over all of
// it, so picture coordinates map straight to the checked pixels.
QImage render(const Bytes& bytes) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    playMetafile(bytes.data(), bytes.size(), painter, QRectF(0, 0, 100, 100));
    painter.end();
    return image;
}

// WMF helpers: parameters in file order (reversed against the GDI call).
WmfBuilder& solidBrushNoPen(WmfBuilder& w, std::uint32_t colour) {
    // The colour is split into two words, low 16 bits first. Red 255 gives words 255 and 0, and
    // blue 255 gives 0 and 255.
    w.record(0x02FC, {0, static_cast<int>(colour & 0xFFFF), static_cast<int>(colour >> 16), 0});
    w.record(0x02FA, {5, 0, 0, 0, 0});
    // The two objects just created are then referenced as 0 and 1, in creation order.
    return w.record(0x012D, {0}).record(0x012D, {1});
}
// Origin 0,0 and extent 100 x 100, so one logical unit is one pixel.
WmfBuilder& window100(WmfBuilder& w) {
    return w.record(0x020B, {0, 0}).record(0x020C, {100, 100});
}
WmfBuilder& rectangle(WmfBuilder& w, int l, int t, int r, int b) {
    // Corners are stored as bottom, right, top, left.
    return w.record(0x041B, {b, r, t, l});
}
Bytes rop(std::uint32_t value) {
    Bytes b;
    put32(b, value);
    return b;
}
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes words(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values)
        put16(b, v);
    return b;
}
Bytes ints(std::initializer_list<std::int64_t> values) {
    Bytes b;
    for (std::int64_t v : values)
        put32(b, v);
    return b;
}
std::uint32_t floatBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Red and green make the top row, blue and white the bottom row. dib24 stores the bottom row
// first, so a correct reader must flip them back.
const Bytes kQuadrants = dib24(2, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}});

// A 1-bit DIB of 8 x 2: top row set bits (colour 1), bottom row clear (colour 0).
Bytes dib1(std::uint32_t colour0, std::uint32_t colour1) {
    Bytes b = ints({40, 8, 2});
    put16(b, 1);
    put16(b, 1);
    for (std::int64_t v : {0, 0, 0, 0, 2, 0})
        put32(b, v);
    put32(b, colour0); // RGBQUAD: blue, green, red, 0
    put32(b, colour1);
    // Each 8-pixel row of one-bit pixels takes one byte, padded to four. 0xFF in the first byte
    // sets all eight pixels of the top row.
    for (std::int64_t v : {0x00000000, 0x000000FF})
        put32(b, v); // bottom row first
    return b;
}

// An RLE8 DIB of 4 x 2: bottom row colour 1, top row colour 0.
Bytes dibRle8(std::uint32_t colour0, std::uint32_t colour1) {
    Bytes b = ints({40, 4, 2});
    put16(b, 1);
    put16(b, 8);
    // Compression 1 marks the bits as RLE8, with two palette entries after the 40-byte header.
    for (std::int64_t v : {1, 0, 0, 0, 2, 0})
        put32(b, v);
    put32(b, colour0); // RGBQUAD: blue, green, red, 0
    put32(b, colour1);
    // Read as pairs: four pixels of index 1, end of line, four pixels of index 0, end of bitmap.
    // The first line decoded is the bottom one.
    for (int v : {4, 1, 0, 0, 4, 0, 0, 1})
        b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

// A black cross-hatched square over the whole picture, gaps transparent.
Bytes hatchedEmf() {
    EmfBuilder e(1000, 1000);
    e.record(39, {1, 2, rgb(0, 0, 0), 4}).record(37, {1}).record(37, {0x80000008});
    e.record(18, {1});
    return e.record(43, {0, 0, 100, 100}).finish();
}

struct PixelCase {
    std::string name;
    Bytes metafile;
    std::vector<std::pair<QPoint, QRgb>> expected;
};

std::vector<PixelCase> pixelCases() {
    std::vector<PixelCase> cases;
    {
        // The placeable box spans 1000 x 1000 units, so the 500-unit rectangle fills the top-left
        // quarter: (25,25) red and (75,75) white.
        WmfBuilder w(1000, 0, 0, 1000, 1000); // placeable box, no window record
        rectangle(solidBrushNoPen(w, rgb(255, 0, 0)), 0, 0, 500, 500);
        cases.push_back({"wmf_placeable_box", w.finish(), {{{25, 25}, kRed}, {{75, 75}, kWhite}}});
    }
    {
        WmfBuilder w;
        // Origin 100,100 and extent 200 x 200 halve every coordinate after the shift. The
        // rectangle's x of 200..300 becomes pixels 50..100 and its y of 100..200 becomes 0..50,
        // the top-right quarter.
        w.record(0x020B, {100, 100}).record(0x020C, {200, 200});
        rectangle(solidBrushNoPen(w, rgb(255, 0, 0)), 200, 100, 300, 200);
        cases.push_back({"wmf_window_origin_and_extent",
                         w.finish(),
                         {{{75, 25}, kRed}, {{25, 25}, kWhite}, {{75, 75}, kWhite}}});
    }
    {
        WmfBuilder w;
        solidBrushNoPen(window100(w), rgb(0, 255, 0)).record(0x0418, {100, 100, 0, 0});
        cases.push_back({"wmf_ellipse", w.finish(), {{{50, 50}, kGreen}, {{3, 3}, kWhite}}});
    }
    {
        WmfBuilder w;
        // Three points (0,0), (100,0) and (0,100) make a triangle over the top-left half, leaving
        // (80,80) outside it.
        solidBrushNoPen(window100(w), rgb(0, 0, 255)).record(0x0324, {3, 0, 0, 100, 0, 0, 100});
        cases.push_back({"wmf_polygon", w.finish(), {{{20, 20}, kBlue}, {{80, 80}, kWhite}}});
    }
    {
        WmfBuilder w;
        // A 2 x 2 source at 0,0 is stretched onto a 100 x 100 destination (words in file order),
        // so each DIB pixel becomes a 50 x 50 quarter.
        window100(w).raw(
            0x0F43,
            concat(concat(rop(0xCC0020), words({0, 2, 2, 0, 0, 100, 100, 0, 0})), kQuadrants));
        cases.push_back(
            {"wmf_stretchdib_rows_bottom_up",
             w.finish(),
             {{{25, 25}, kRed}, {{75, 25}, kGreen}, {{25, 75}, kBlue}, {{75, 75}, kWhite}}});
    }
    {
        WmfBuilder w;
        // The 8 x 2 source covers the whole picture. The set bits of its top row give colour 1,
        // red, in the top half, and the clear bits give colour 0, black, below.
        window100(w).raw(0x0B41, concat(concat(rop(0xCC0020), words({2, 8, 0, 0, 100, 100, 0, 0})),
                                        dib1(0x000000, 0xFF0000)));
        cases.push_back(
            {"wmf_dibstretchblt_1bit", w.finish(), {{{50, 25}, kRed}, {{50, 75}, kBlack}}});
    }
    {
        WmfBuilder w;
        window100(w).raw(0x0B41, concat(concat(rop(0xCC0020), words({2, 4, 0, 0, 100, 100, 0, 0})),
                                        dibRle8(0x000000, 0x0000FF)));
        cases.push_back({"wmf_rle8", w.finish(), {{{50, 25}, kBlack}, {{50, 75}, kBlue}}});
    }
    {
        WmfBuilder w;
        // The clip, stored as bottom 50, right 100, top 0, left 0, keeps only the top half, so the
        // full-picture rectangle paints red only above y 50.
        window100(w).record(0x0416, {50, 100, 0, 0});
        rectangle(solidBrushNoPen(w, rgb(255, 0, 0)), 0, 0, 100, 100);
        cases.push_back({"wmf_intersect_clip", w.finish(), {{{50, 25}, kRed}, {{50, 75}, kWhite}}});
    }
    {
        WmfBuilder w;
        // The clip is set between a save and a restore of -1. The restore must bring back the
        // unclipped state, so the lower half turns red too.
        window100(w).record(0x001E, {}).record(0x0416, {50, 100, 0, 0}).record(0x0127, {-1});
        rectangle(solidBrushNoPen(w, rgb(255, 0, 0)), 0, 0, 100, 100);
        cases.push_back({"wmf_restore_dc_drops_clip", w.finish(), {{{50, 75}, kRed}}});
    }
    {
        WmfBuilder w;
        // Taking left 0..50 over the full height out of the clip leaves only the right half for
        // the rectangle.
        window100(w).record(0x0415, {100, 50, 0, 0});
        rectangle(solidBrushNoPen(w, rgb(255, 0, 0)), 0, 0, 100, 100);
        cases.push_back({"wmf_exclude_clip", w.finish(), {{{25, 50}, kWhite}, {{75, 50}, kRed}}});
    }
    {
        WmfBuilder w;
        // The destination is stored as height 50, width 100, top 0, left 0, so only the top half
        // turns black.
        window100(w).raw(0x061D, concat(rop(0x000042), words({50, 100, 0, 0})));
        cases.push_back(
            {"wmf_patblt_blackness", w.finish(), {{{50, 25}, kBlack}, {{50, 75}, kWhite}}});
    }
    // The quadrants are combined with a blue square. Masking gives red AND blue = black and white
    // AND blue = blue. Merging gives red OR blue = magenta 0xFFFF00FF and white OR blue = white.
    for (const auto& [name, code, topLeft] : {std::tuple{"wmf_srcand_masks", 0x8800C6u, kBlack},
                                              {"wmf_srcpaint_merges", 0xEE0086u, 0xFFFF00FF}}) {
        WmfBuilder w; // a blue square, then the quadrants combined with it
        rectangle(solidBrushNoPen(window100(w), rgb(0, 0, 255)), 0, 0, 100, 100);
        w.raw(0x0B41, concat(concat(rop(code), words({2, 2, 0, 0, 100, 100, 0, 0})), kQuadrants));
        cases.push_back({name,
                         w.finish(),
                         {{{25, 25}, topLeft}, {{75, 75}, code == 0x8800C6u ? kBlue : kWhite}}});
    }
    {
        // A frame of 1000 hundredths of a millimetre is 10 mm, and at 10 pixels per mm that is 100
        // reference pixels, so a rectangle to 50,50 covers the top-left quarter.
        EmfBuilder e(1000, 1000); // 10 mm = 100 reference pixels
        e.record(39, {1, 0, rgb(255, 0, 0), 0}).record(37, {1}).record(37, {0x80000008});
        e.record(43, {0, 0, 50, 50});
        cases.push_back({"emf_frame_maps_reference_device",
                         e.finish(),
                         {{{25, 25}, kRed}, {{75, 75}, kWhite}}});
    }
    {
        EmfBuilder e(1000, 1000);
        e.record(39, {1, 0, rgb(255, 0, 0), 0}).record(37, {1}).record(37, {0x80000008});
        // The expected pixels require 1000 logical units across the picture, so the 500-unit-wide
        // rectangle covers only the left half.
        e.record(17, {8}).record(9, {1000, 1000}).record(11, {100, 100});
        e.record(43, {0, 0, 500, 1000});
        cases.push_back({"emf_anisotropic", e.finish(), {{{25, 50}, kRed}, {{75, 50}, kWhite}}});
    }
    {
        EmfBuilder e(1000, 1000);
        e.record(39, {1, 0, rgb(255, 0, 0), 0}).record(37, {1}).record(37, {0x80000008});
        e.record(59, {}).record(27, {0, 0});
        // Each of the two 32-bit values packs two 16-bit coordinates, low half first, giving
        // (100,0) and (0,100). With the start point 0,0 they outline a triangle over the top-left
        // half.
        e.record(89, {0, 0, 100, 100, 2, 100, 100 << 16});
        e.record(60, {}).record(62, {0, 0, 100, 100});
        cases.push_back({"emf_path_fill", e.finish(), {{{20, 20}, kRed}, {{80, 80}, kWhite}}});
    }
    {
        EmfBuilder e(1000, 1000);
        e.record(39, {1, 0, rgb(255, 0, 0), 0}).record(37, {1}).record(37, {0x80000008});
        // Scaling by 0.5 on both axes shrinks the 100-pixel rectangle to the top-left quarter.
        e.record(35, {floatBits(0.5f), 0, 0, floatBits(0.5f), 0, 0});
        e.record(43, {0, 0, 100, 100});
        cases.push_back(
            {"emf_world_transform", e.finish(), {{{25, 25}, kRed}, {{75, 75}, kWhite}}});
    }
    {
        EmfBuilder e(1000, 1000);
        // A comment record whose data begin with "EMF+". Playback must step over it and still fill
        // the whole picture blue from the records that follow.
        e.raw(70, concat(ints({12}), {'E', 'M', 'F', '+', 1, 0, 0, 0, 0, 0, 0, 0}));
        e.record(39, {1, 0, rgb(0, 0, 255), 0}).record(37, {1}).record(37, {0x80000008});
        e.record(43, {0, 0, 100, 100});
        cases.push_back({"emf_plus_comment_skipped", e.finish(), {{{50, 50}, kBlue}}});
    }
    {
        EmfBuilder e(1000, 1000);
        // An 8-byte record header plus 18 values is 80 bytes, where the 40-byte DIB header starts.
        // Its bits start at 120 and take 16 bytes: two rows of 2 x 3 bytes, each padded to 8.
        e.raw(81, concat(concat(ints({0, 0, 100, 100, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0,
                                      0xCC0020, 100, 100}),
                                {}),
                         kQuadrants));
        cases.push_back(
            {"emf_stretchdibits",
             e.finish(),
             {{{25, 25}, kRed}, {{75, 25}, kGreen}, {{25, 75}, kBlue}, {{75, 75}, kWhite}}});
    }
    {
        EmfBuilder e(1000, 1000);
        // Region data with one rectangle, (0,0)-(50,100), used both as the bounds and as the
        // single rectangle, so fills are kept to the left half.
        e.record(75, {48, 5, 32, 1, 1, 16, 0, 0, 50, 100, 0, 0, 50, 100});
        e.record(39, {1, 0, rgb(255, 0, 0), 0}).record(37, {1}).record(37, {0x80000008});
        e.record(43, {0, 0, 100, 100});
        cases.push_back({"emf_clip_region", e.finish(), {{{25, 50}, kRed}, {{75, 50}, kWhite}}});
    }
    return cases;
}

TEST(MetafilePlayback, DrawsExpectedPixels) {
    for (const PixelCase& c : pixelCases()) {
        SCOPED_TRACE(c.name);
        const QImage image = render(c.metafile);
        for (const auto& [point, colour] : c.expected)
            EXPECT_EQ(image.pixel(point), colour) << "at " << point.x() << "," << point.y();
    }
}

TEST(MetafilePlayback, HatchedBrushIsNeitherSolidNorEmpty) {
    const QImage image = render(hatchedEmf());
    int black = 0, white = 0;
    // Only the inner 80 x 80 = 6400 pixels are counted. At least 200 dark and 2000 light pixels
    // rule out both a solid fill and no fill.
    for (int y = 10; y < 90; ++y)
        for (int x = 10; x < 90; ++x)
            (qGray(image.pixel(x, y)) < 128 ? black : white)++;
    EXPECT_GT(black, 200);
    EXPECT_GT(white, 2000);
}

TEST(MetafilePlayback, GradientRunsFromColourToColour) {
    EmfBuilder e(1000, 1000);                   // red at the left edge to blue at the right
    e.record(118, {0, 0, 100, 100, 2, 1, 0,     // bounds, vertices, items, horizontal
                   0, 0, 0xFF00, 0,             // x, y, red | green << 16, blue | alpha << 16
                   100, 100, 0, 0xFF00, 0, 1}); // the second vertex, the rectangle
    const QImage image = render(e.finish());
    // 0xFF00 in a 16-bit channel is full intensity, so halfway across each of red and blue should
    // be near 128.
    const QColor left = image.pixelColor(1, 50), middle = image.pixelColor(50, 50),
                 right = image.pixelColor(98, 50);
    EXPECT_GT(left.red(), 240);
    EXPECT_LT(left.blue(), 15);
    EXPECT_NEAR(middle.red(), 128, 8);
    EXPECT_NEAR(middle.blue(), 128, 8);
    EXPECT_GT(right.blue(), 240);
    EXPECT_LT(right.red(), 15);
}

TEST(MetafilePlayback, TextInCodePage1251Draws) {
    WmfBuilder w;
    window100(w);
    // A height of -60 logical units gives large glyphs. Character set byte 204 goes with code page
    // 1251 for the byte 0xC6 drawn below.
    Bytes font = words({static_cast<std::uint16_t>(-60), 0, 0, 0, 400});
    for (int v : {0, 0, 0, 204, 0, 0, 0, 0})
        font.push_back(static_cast<std::uint8_t>(v));
    for (char c : std::string("Arial"))
        font.push_back(static_cast<std::uint8_t>(c));
    font.push_back(0);
    w.raw(0x02FB, font).record(0x012D, {0});
    w.raw(0x0A32, concat(words({20, 20, 1, 0}), {0xC6, 0}));
    const QImage image = render(w.finish());
    int ink = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    // More than 100 dark pixels show the glyph was drawn rather than dropped.
    EXPECT_GT(ink, 100);
    EXPECT_EQ(image.pixel(5, 5), kWhite); // left of and above the reference point
}

TEST(MetafileInfo, KindAndFrame) {
    // 1440 units per inch over a 1440 x 720 box is one inch by half an inch, that is 2540 x 1270
    // hundredths of a millimetre.
    const Bytes placeable = WmfBuilder(1440, 0, 0, 1440, 720).finish();
    const MetafileInfo wmf = metafileInfo(placeable.data(), placeable.size());
    EXPECT_EQ(wmf.kind, MetafileKind::Wmf);
    EXPECT_NEAR(wmf.sizeHimetric.width(), 2540, 0.5);
    EXPECT_NEAR(wmf.sizeHimetric.height(), 1270, 0.5);

    const Bytes bare = WmfBuilder().finish();
    // Without a placeable header there is no size, but the kind is still recognised.
    const MetafileInfo noSize = metafileInfo(bare.data(), bare.size());
    EXPECT_EQ(noSize.kind, MetafileKind::Wmf);
    EXPECT_TRUE(noSize.sizeHimetric.isEmpty());

    const Bytes emfBytes = EmfBuilder(2000, 1000).finish();
    const MetafileInfo emf = metafileInfo(emfBytes.data(), emfBytes.size());
    EXPECT_EQ(emf.kind, MetafileKind::Emf);
    // An EMF frame is already in hundredths of a millimetre, so it comes back unchanged.
    EXPECT_EQ(emf.sizeHimetric, QSizeF(2000, 1000));

    // A PNG signature is neither kind, and playback refuses it by returning false.
    const Bytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    EXPECT_FALSE(metafileInfo(png.data(), png.size()).isMetafile());
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    EXPECT_FALSE(playMetafile(png.data(), png.size(), painter, QRectF(0, 0, 10, 10)));
}

TEST(MetafilePlayback, LeavesPainterStateAsFound) {
    WmfBuilder w;
    window100(w).record(0x0416, {50, 100, 0, 0});
    const Bytes bytes = w.finish();
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The painter arrives already translated. Playback adds its own clip, and afterwards the
    // painter must have exactly this transform and no clip.
    painter.translate(3, 4);
    playMetafile(bytes.data(), bytes.size(), painter, QRectF(0, 0, 50, 50));
    EXPECT_EQ(painter.transform(), QTransform::fromTranslate(3, 4));
    EXPECT_FALSE(painter.hasClipping());
}

} // namespace
} // namespace kvelo::metafile
