// Documents as ODT: the package holds the text, the pictures and the fonts
// of the RTF it was made from.
#include "view/OdtExport.h"
#include "rtfengine/reader/RtfReader.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <zlib.h>

using namespace kvelo;

namespace {

// Reads `width` bytes at `at` as a little-endian unsigned number, as zip headers store them: the
// loop starts at the highest byte and shifts each lower one in, so bytes 0x34 0x12 with width 2
// give 0x1234.
uint32_t le(const QByteArray& bytes, qsizetype at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// Inflates one zip entry: the negative window size tells zlib the data is raw deflate with no zlib
// header, as zip stores it, and the output is sized in advance to the uncompressed size from the
// directory and filled by a single Z_FINISH call.
std::string inflateRaw(const char* data, uint32_t size, uint32_t expected) {
    std::string out(expected, '\0');
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = size;
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = expected;
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return out;
}

// The entries of a zip package by name, read through the central directory.
std::map<std::string, std::string> unzip(const QByteArray& zip) {
    std::map<std::string, std::string> entries;
    // The end-of-central-directory record is looked for from the back by its signature; from it,
    // offset 16 gives where the directory starts and offset 10 how many entries it lists.
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0) return entries;
    qsizetype at = le(zip, end + 16, 4);
    for (uint32_t n = le(zip, end + 10, 2); n > 0; --n) {
        const uint32_t method = le(zip, at + 10, 2), packed = le(zip, at + 20, 4),
                       size = le(zip, at + 24, 4), nameLength = le(zip, at + 28, 2),
                       extra = le(zip, at + 30, 2), comment = le(zip, at + 32, 2),
                       local = le(zip, at + 42, 4);
        const std::string name = zip.mid(at + 46, nameLength).toStdString();
        // Entry data starts after the 30-byte local header and that header's own name and extra
        // fields, whose lengths are read from the local header, not from the directory entry.
        const qsizetype data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
        // Method 0 means stored and is copied as is; every other method is inflated as deflate.
        entries[name] = method == 0 ? zip.mid(data, size).toStdString()
                                    : inflateRaw(zip.constData() + data, packed, size);
        at += 46 + nameLength + extra + comment;
    }
    return entries;
}

// RTF picture data is written as hex text, so the encoded 4 x 3 PNG is returned hex-encoded.
QByteArray pngHex() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex();
}

TEST(OdtExport, ThePackageHoldsTheTextPicturesAndFonts) {
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Courier New;}}"
        "{\\*\\bkmkstart bm_a}{\\*\\bkmkend bm_a}\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 "
        "{\\b bold}\\par {\\pict\\pngblip\\picw4\\pich3 " +
        pngHex() + "}\\par}";
    const QByteArray odt = RtfToOdt(rtf);

    const auto entries = unzip(odt);
    ASSERT_TRUE(entries.count("content.xml"));
    EXPECT_EQ(entries.at("mimetype"), "application/vnd.oasis.opendocument.text");
    const std::string& content = entries.at("content.xml");
    EXPECT_NE(content.find("Привет"), std::string::npos);
    EXPECT_NE(content.find("Courier New"), std::string::npos);
    // The picture must become a package entry rather than an object replacement character left in
    // the text.
    EXPECT_EQ(content.find("\xEF\xBF\xBC"), std::string::npos) << "no object characters left";
    size_t pictures = 0;
    // Counts entries under Pictures/ whose bytes decode as an image; the one pngblip must give
    // exactly one.
    for (const auto& [name, bytes] : entries)
        if (name.rfind("Pictures/", 0) == 0 &&
            !QImage::fromData(QByteArray::fromStdString(bytes)).isNull())
            ++pictures;
    EXPECT_EQ(pictures, 1u);
}

TEST(OdtExport, UnreadableRtfIsRefused) {
    // Unbalanced braces must make the export throw instead of returning a package.
    EXPECT_THROW(RtfToOdt("{\\rtf1 {{{"), ERtfError);
}

} // namespace
