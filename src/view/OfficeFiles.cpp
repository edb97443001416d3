/*
 * Produces the bytes and files handed to office programs. A view's document is saved as RTF; a
 * picture window saves its raw picture, whose kind is then sniffed, and PictureAsRtf wraps such a
 * picture in a one-paragraph RTF document. TOfficeFiles writes numbered files into its folder and
 * keeps a working RTF document. Fragments are appended to it by parsing both, joining them and
 * writing the result.
 */
#include "OfficeFiles.h"

#include "FrmView.h"
#include "bases/BodyKind.h"
#include "platform/Streams.h"
#include "rtfengine/reader/RtfReader.h"
#include "rtfengine/writer/RtfWriter.h"

#include <QBuffer>
#include <QImage>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace kvelo {
namespace {

constexpr size_t kPlaceableHeaderBytes = 22;
constexpr int32_t kTwipsPerPixel = 15; // at 96 pixels per inch

// Two bytes, little-endian and sign-extended: FE FF gives -2.
int32_t le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int16_t>(b[at] | (b[at + 1] << 8));
}

// A WMF's records without the placeable header, sized from the header's
// bounds; an EMF as it is (it carries its own frame).
TImageObj metafileImage(const std::vector<uint8_t>& bytes, bool emf) {
    TImageObj image;
    image.Kind = emf ? TPictureKind::Emf : TPictureKind::Wmf;
    image.MetafileMappingMode = 8; // MM_ANISOTROPIC: the picture fills its goal size
    // A placeable WMF starts with the four-byte mark and must be longer than its 22-byte header;
    // only then is the header stripped.
    const bool placeable = !emf && bytes.size() > kPlaceableHeaderBytes && bytes[0] == 0xD7 &&
                           bytes[1] == 0xCD && bytes[2] == 0xC6 && bytes[3] == 0x9A;
    auto records = std::make_shared<std::vector<uint8_t>>(
        bytes.begin() + (placeable ? kPlaceableHeaderBytes : 0), bytes.end());
    // The goal size comes from the header box: 2880 units at 1440 per inch give 2880 twips and a
    // PicW of 2880 * 127 / 72 = 5080 (50.8 mm). Without the header, or with zero or fewer units
    // per inch, the sizes stay unset.
    if (placeable && le16(bytes, 14) > 0) {
        const int32_t unitsPerInch = le16(bytes, 14);
        image.PicWGoalTwips = std::abs(le16(bytes, 10) - le16(bytes, 6)) * 1440 / unitsPerInch;
        image.PicHGoalTwips = std::abs(le16(bytes, 12) - le16(bytes, 8)) * 1440 / unitsPerInch;
        image.PicW = image.PicWGoalTwips * 127 / 72; // 0.01 mm
        image.PicH = image.PicHGoalTwips * 127 / 72;
    }
    image.Bytes = std::move(records);
    return image;
}

// PNG and JPEG as they are, other bitmaps converted to PNG.
TImageObj bitmapImage(const std::vector<uint8_t>& bytes, const std::string& extension) {
    QImage picture;
    // Unreadable bytes throw before any image is made.
    if (!picture.loadFromData(bytes.data(), static_cast<int>(bytes.size())))
        throw std::runtime_error("unreadable picture");
    TImageObj image;
    image.PicW = picture.width();
    image.PicH = picture.height();
    // 15 twips per pixel: a bitmap 100 px wide gets 1500 twips.
    image.PicWGoalTwips = picture.width() * kTwipsPerPixel;
    image.PicHGoalTwips = picture.height() * kTwipsPerPixel;
    // Only the exact extensions ".png" and ".jpg" keep their bytes; everything else Qt decodes is
    // re-encoded as PNG.
    if (extension == ".png" || extension == ".jpg") {
        image.Kind = extension == ".png" ? TPictureKind::Png : TPictureKind::Jpeg;
        image.Bytes = std::make_shared<std::vector<uint8_t>>(bytes);
        return image;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    image.Kind = TPictureKind::Png;
    image.Bytes = std::make_shared<std::vector<uint8_t>>(png.begin(), png.end());
    return image;
}

} // namespace

std::vector<uint8_t> PictureAsRtf(const TOfficeDocument& picture) {
    const bool metafile = picture.extension == ".wmf" || picture.extension == ".emf";
    TImageObj image = metafile ? metafileImage(picture.bytes, picture.extension == ".emf")
                               : bitmapImage(picture.bytes, picture.extension);
    TSectionList document;
    auto paragraph = std::make_unique<TSection>(0, TAlignment::Left, TSharedText(), TMyFont{});
    paragraph->AddImage(std::move(image));
    document.Add(std::move(paragraph));
    const std::string rtf = WriteRtfString(document, true, false);
    return {rtf.begin(), rtf.end()};
}

TOfficeDocument DocumentForOffice(TFrmView& view, bool selectionOnly) {
    TMemoryStream stream;
    // Native save; a picture frame writes its raw bytes here whatever the flags.
    view.DocViewer().SaveToStream(stream, true, selectionOnly, false);
    TOfficeDocument document{stream.TakeBytes(), ".rtf"};
    if (view.Frame().Class() == FrameClass::Graphic) {
        TByteViewStream picture(document.bytes.data(), document.bytes.size());
        const std::string kind = shFormatFromStream(&picture);
        // A picture frame's bytes that are not a known graphic format get ".bin". PictureAsRtf
        // then takes them as a bitmap and throws unless Qt decodes them.
        document.extension = IsGraphicFormat(kind) ? kind : ".bin";
    }
    return document;
}

std::vector<uint8_t> DocumentAsRtf(TFrmView& view, bool selectionOnly) {
    TOfficeDocument document = DocumentForOffice(view, selectionOnly);
    // RTF passes through as it is; a picture is wrapped, which may throw.
    return document.extension == ".rtf" ? std::move(document.bytes) : PictureAsRtf(document);
}

std::string ExtensionOfSourceType(std::string_view sourceType) {
    std::string extension = ".";
    for (const char c : sourceType)
        if (std::isalnum(static_cast<unsigned char>(c)) && (c & 0x80) == 0) extension += c;
    // A lone dot (nothing kept) or more than 8 kept characters gives ".bin".
    if (extension.size() == 1 || extension.size() > 9) return ".bin";
    return extension;
}

std::string TOfficeFiles::WriteNew(std::string_view stem, std::string_view extension,
                                   const std::vector<uint8_t>& bytes, bool readOnly) {
    // The counter is raised first, so the first file of a run is "<stem>-1".
    const std::string path =
        folder_ + std::string(stem) + '-' + std::to_string(++count_) + std::string(extension);
    WriteFileAtomic(path, bytes.data(), bytes.size());
    // Only the owner's read bit is left on the file.
    if (readOnly) ::chmod(path.c_str(), S_IRUSR);
    return path;
}

std::string TOfficeFiles::AppendToWorkingDocument(const std::vector<uint8_t>& fragment) {
    TSectionList addition;
    // The fragment is parsed before the working document is read, so an unreadable fragment throws
    // with the file untouched.
    RtfParseBytes(addition, fragment.data(), fragment.size());
    TSectionList document;
    const std::string path = WorkingDocumentPath();
    // On the first call there is no file yet, so the fragment is joined to an empty document.
    if (std::filesystem::exists(path)) {
        const std::vector<uint8_t> old = ReadWholeFile(path);
        RtfParseBytes(document, old.data(), old.size());
    }
    AppendDocument(document, addition);
    const std::string rtf = WriteRtfString(document, true, false);
    WriteFileAtomic(path, rtf.data(), rtf.size());
    return path;
}

} // namespace kvelo
