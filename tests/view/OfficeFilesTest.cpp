// The files of the office commands: new files under our own names, the
// working document that selections are added to, and extensions made from a
// base's source type.
#include "view/OfficeFiles.h"
#include "platform/Streams.h"
#include "rtfengine/reader/RtfReader.h"

#include <QBuffer>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kvelo;

namespace {

// Copies the characters one by one into bytes, the form the file functions take and return.
std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// Casts entry `i` to a paragraph section; the tests only index documents they built from
// paragraphs.
const TSection& paragraph(const TSectionList& document, size_t i) {
    return static_cast<const TSection&>(document[i]);
}

class OfficeFilesTest : public ::testing::Test {
protected:
    std::string folder;
    void SetUp() override {
        // mkdtemp replaces the six X characters with a unique suffix and creates the folder, so
        // every test gets a folder of its own.
        char pattern[] = "/tmp/kvelo-office-XXXXXX";
        // The trailing slash lets expected paths be built as folder plus file name.
        folder = std::string(::mkdtemp(pattern)) + "/";
    }
    // Removes the folder with everything written in it, so no test sees another's files or
    // numbers.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Parses RTF bytes into a fresh section list so a written file can be checked paragraph by
    // paragraph.
    static std::unique_ptr<TSectionList> read(const std::vector<uint8_t>& bytes) {
        auto document = std::make_unique<TSectionList>();
        RtfParseBytes(*document, bytes.data(), bytes.size());
        return document;
    }
};

// The counter is kept per TOfficeFiles and not per stem: the second file gets 2 even though its
// stem differs from the first's.
TEST_F(OfficeFilesTest, NewFilesAreNumberedUnderTheirStemAndHoldTheBytes) {
    TOfficeFiles files(folder);
    const std::string first = files.WriteNew("document", ".rtf", bytesOf("{\\rtf1 a}"));
    const std::string second = files.WriteNew("table", ".xls", bytesOf("XLS"));
    EXPECT_EQ(first, folder + "document-1.rtf");
    EXPECT_EQ(second, folder + "table-2.xls");
    EXPECT_EQ(ReadWholeFile(second), bytesOf("XLS"));
    // Without the read-only flag a new file stays writable by its owner.
    EXPECT_EQ(::access(first.c_str(), W_OK), 0);
}

TEST_F(OfficeFilesTest, APreviewCopyIsReadOnly) {
    TOfficeFiles files(folder);
    // The final true asks for a read-only copy.
    const std::string path = files.WriteNew("preview", ".rtf", bytesOf("{\\rtf1 a}"), true);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Only the owner's read bit may remain: mode 0400, with no write or execute bit for anyone.
    EXPECT_EQ(info.st_mode & 0777, static_cast<mode_t>(S_IRUSR));
}

// Plain concatenation would give a file whose second part is never read, and
// the second font table would be lost: "\f0" would name the first document's face.
TEST_F(OfficeFilesTest, TheWorkingDocumentJoinsTheBodiesWithTheirFontsAndBookmarks) {
    TOfficeFiles files(folder);
    files.AppendToWorkingDocument(
        bytesOf("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 First\\par}"));
    files.AppendToWorkingDocument(
        bytesOf("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Courier New;}}{\\*\\bkmkstart bm_two}"
                "{\\*\\bkmkend bm_two}\\f0 Second\\par}"));
    const std::string path = files.AppendToWorkingDocument(
        bytesOf("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 Third\\par}"));
    // Every append returns the same working path rather than a new numbered file.
    EXPECT_EQ(path, files.WorkingDocumentPath());

    const auto read = OfficeFilesTest::read(ReadWholeFile(path));
    const TSectionList& document = *read;
    // Three fragments must give exactly three paragraphs, each fragment's text once.
    ASSERT_EQ(document.Count(), 3u);
    const char* const texts[] = {"First", "Second", "Third"};
    const char* const faces[] = {"Arial", "Courier New", "Arial"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(paragraph(document, i).Text, texts[i]);
        // Each paragraph must keep the face its own font table gave \f0, although all three
        // fragments use the same number.
        EXPECT_EQ(paragraph(document, i).Fonts[0].Font.Name.str(), faces[i]) << texts[i];
    }
    // Arial appears in two fragments but the joined table holds it once: faces are merged, not
    // appended per fragment.
    EXPECT_EQ(document.FontTable.Count(), 2u) << "one entry per face";
    // The bookmark written as bm_two is found under the name two and points to the second
    // paragraph, the one its fragment brought.
    EXPECT_EQ(document.Bookmarks.Find("two"), &document[1]);
}

// A fragment is parsed before anything is written, so a failed parse throws ERtfError and the
// earlier content stays byte for byte.
TEST_F(OfficeFilesTest, AnUnreadableFragmentLeavesTheWorkingDocumentAsItWas) {
    TOfficeFiles files(folder);
    const std::string path = files.AppendToWorkingDocument(bytesOf("{\\rtf1 Kept\\par}"));
    const std::vector<uint8_t> before = ReadWholeFile(path);
    EXPECT_THROW(files.AppendToWorkingDocument(bytesOf("{\\rtf1 {{{ broken")), ERtfError);
    EXPECT_EQ(ReadWholeFile(path), before);
}

// Encodes the image in the named format through an in-memory buffer and returns the bytes.
std::vector<uint8_t> encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return {bytes.begin(), bytes.end()};
}

// A placeable header (2 x 1 inches), then a WMF header and its end record.
const std::vector<uint8_t> kPlaceableWmf = {0xD7, 0xCD, 0xC6, 0x9A, 0,  0, 0, 0, 0, 0, 0x40, 0x0B,
                                            0xA0, 0x05, 0xA0, 0x05, 0,  0, 0, 0, 0, 0, 1,    0,
                                            9,    0,    0,    3,    12, 0, 0, 0, 0, 0, 3,    0,
                                            0,    0,    0,    0,    3,  0, 0, 0, 0, 0};
// Skips the 22-byte placeable header, leaving the WMF header and end record that the document is
// expected to keep.
const std::vector<uint8_t> kWmfRecords(kPlaceableWmf.begin() + 22, kPlaceableWmf.end());

TEST(OfficePictures, APictureBecomesADocumentOfOneParagraphThatHoldsIt) {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The same 3 x 2 red image serves the PNG and BMP cases, so both must give the same size.
    const std::vector<uint8_t> png = encoded(image, "PNG");
    const struct {
        const char* extension;
        std::vector<uint8_t> bytes;
        TPictureKind kind;
        const std::vector<uint8_t>* kept; // the bytes the document holds; null: converted
        int32_t widthTwips, heightTwips;
    } cases[] = {
        {".png", png, TPictureKind::Png, &png, 45, 30},
        {".bmp", encoded(image, "BMP"), TPictureKind::Png, nullptr, 45, 30},
        {".wmf", kPlaceableWmf, TPictureKind::Wmf, &kWmfRecords, 2880, 1440},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> rtf = PictureAsRtf({c.bytes, c.extension});
        auto document = std::make_unique<TSectionList>();
        RtfParseBytes(*document, rtf.data(), rtf.size());
        // The generated RTF must parse back to exactly one paragraph holding exactly one picture.
        ASSERT_EQ(document->Count(), 1u) << c.extension;
        const TSection& holder = static_cast<const TSection&>((*document)[0]);
        ASSERT_EQ(holder.Images.size(), 1u) << c.extension;
        const TImageObj& picture = holder.Images[0];
        EXPECT_EQ(picture.Kind, c.kind) << c.extension;
        if (c.kept) {
            EXPECT_EQ(*picture.Bytes, *c.kept) << c.extension;
        } else {
            // A converted picture is checked by decoding it, since its bytes need not match any
            // given encoding.
            const QImage decoded =
                QImage::fromData(picture.Bytes->data(), int(picture.ByteCount()));
            EXPECT_EQ(decoded.size(), QSize(3, 2)) << c.extension;
        }
        EXPECT_EQ(picture.PicWGoalTwips, c.widthTwips) << c.extension;
        EXPECT_EQ(picture.PicHGoalTwips, c.heightTwips) << c.extension;
    }
    // An extension with no known picture format throws instead of giving a document.
    EXPECT_THROW(PictureAsRtf({{1, 2, 3}, ".gif"}), std::runtime_error);
}

// Only ASCII letters and digits are kept, in their case: "a b;c" gives ".abc" and "../../x" gives
// ".x", so no path part survives.
TEST(OfficeExtensions, ASourceTypeBecomesAnExtensionOfLettersAndDigitsOnly) {
    const struct {
        const char* sourceType;
        const char* extension;
    } cases[] = {
        {"xls", ".xls"},
        {"XLSX", ".XLSX"},
        {"../../x", ".x"},
        {"a b;c", ".abc"},
        {"", ".bin"},
        {"..", ".bin"},
        {"\xF2\xE0\xE1", ".bin"}, // code page 1251
                                  // letters
        {"abcdefghi", ".bin"},    // longer than any extension we write
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtensionOfSourceType(c.sourceType), c.extension) << c.sourceType;
}

} // namespace
