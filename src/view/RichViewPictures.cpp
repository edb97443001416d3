/*
 * Turns catalogue document bodies into editor pictures and caches them by name.
 * RichPictureFromBody detects the format and decodes the body through PictureFromBody. It keeps
 * the original bytes for PNG, JPEG, BMP, EMF and WMF, and re-encodes any other graphic format as
 * PNG. TPictureCache::Resolve trims the name and reads it as a decimal document id. It fetches
 * that document's body from the catalogue once and stores the result under the trimmed name, an
 * empty result included, so later lookups of the same name skip the catalogue.
 */
#include "RichViewPictures.h"

#include "GraphicFrame.h"
#include "bases/BodyKind.h"
#include "bases/KveloBase.h"
#include "platform/Streams.h"
#include "rtfengine/model/Image.h"

#include <QBuffer>
#include <QImage>
#include <limits>

namespace kvelo {
namespace {

// The editor keeps these kinds as they are; other pictures (GIF) are kept as PNG.
std::optional<TPictureKind> keptKindOf(const std::string& kind) {
    // The strings are the extensions shFormatFromStream returns; a kind listed here is stored with
    // its original bytes, and any other kind gets nothing and is stored as PNG.
    if (kind == ".png") return TPictureKind::Png;
    if (kind == ".jpg") return TPictureKind::Jpeg;
    if (kind == ".bmp") return TPictureKind::Dib;
    if (kind == ".emf") return TPictureKind::Emf;
    if (kind == ".wmf") return TPictureKind::Wmf;
    return std::nullopt;
}

// Encodes the decoded image as PNG into a byte array through an in-memory QBuffer opened for
// writing.
QByteArray pngOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

std::string readAll(TStream& stream) {
    stream.SetPosition(0);
    // Rewinds first so the whole stream is read from any position, clamps a negative Size to 0,
    // and shrinks the string to the count Read returns, so a short read leaves no trailing zero
    // bytes.
    std::string bytes(static_cast<size_t>(std::max<int64_t>(0, stream.Size())), '\0');
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    return bytes;
}

} // namespace

std::optional<richedit::TRichPicture> RichPictureFromBody(const std::string& bytes) {
    TByteViewStream view(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const std::string kind = shFormatFromStream(&view);
    // Bodies that are not a graphic format return nothing before any decoding is tried.
    if (!IsGraphicFormat(kind)) return std::nullopt;
    const QImage image = PictureFromBody(bytes);
    // A recognised format that still fails to decode also yields nothing.
    if (image.isNull()) return std::nullopt;
    richedit::TRichPicture picture;
    const std::optional<TPictureKind> kept = keptKindOf(kind);
    // A GIF body has no kept kind, so its decoded image is re-encoded and Kind becomes Png; a JPEG
    // keeps its bytes and Kind is Jpeg.
    picture.Bytes = kept ? QByteArray::fromStdString(bytes) : pngOf(image);
    picture.Kind = static_cast<int>(kept.value_or(TPictureKind::Png));
    // The size is the decoded image's pixel size, whatever bytes are stored.
    picture.Width = image.width();
    picture.Height = image.height();
    return picture;
}

QString TrimmedPictureName(const QString& name) {
    qsizetype first = 0;
    qsizetype last = name.size();
    // Every code unit at or below 0x20 counts, that is space and the C0 controls: "\t 00123\n"
    // becomes "00123".
    const auto blankOrControl = [](QChar c) { return c.unicode() <= 0x20; };
    while (first < last && blankOrControl(name[first]))
        ++first;
    while (last > first && blankOrControl(name[last - 1]))
        --last;
    return name.mid(first, last - first);
}

int32_t PictureDocId(const QString& trimmedName) {
    if (trimmedName.isEmpty()) return 0;
    int64_t id = 0;
    for (QChar c : trimmedName) {
        // Any non-digit, a sign or inner space included, makes the name not an id.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
        id = id * 10 + (c.unicode() - '0');
        // The 64-bit accumulator catches overflow before it wraps: "2147483648" exceeds INT32_MAX
        // and gives 0. Each step starts at or below INT32_MAX, so the accumulator itself cannot
        // overflow.
        if (id > std::numeric_limits<int32_t>::max()) return 0;
    }
    // Leading zeros drop out: "00123" gives 123. "0" and "000" give 0, which Resolve treats as not
    // an id.
    return static_cast<int32_t>(id);
}

bool TPictureCache::Resolve(const QString& name, QByteArray& bytes, int& kind) {
    const QString key = TrimmedPictureName(name);
    // A name of blanks only trims to empty and is neither looked up nor stored.
    if (key.isEmpty()) return false;
    auto found = pictures_.find(key);
    if (found == pictures_.end()) {
        const int32_t id = PictureDocId(key);
        // Names that are not ids are returned as not found without an entry, so Contains and Count
        // only ever see id names.
        if (id <= 0) return false;
        // The fetch result is stored even when empty, so the catalogue is asked for a missing
        // picture only once until Clear.
        found = pictures_.insert(key, fetch(id));
    }
    // A stored empty entry means the id was tried and gave no picture.
    if (!*found) return false;
    bytes = (*found)->Bytes;
    kind = (*found)->Kind;
    return true;
}

std::optional<richedit::TRichPicture> TPictureCache::fetch(int32_t docId) {
    // Without a catalogue, or when SelectDoc fails, nothing is found; GetDocStream is only called
    // after a successful SelectDoc.
    if (!catalogue_ || !catalogue_->SelectDoc(docId)) return std::nullopt;
    const std::unique_ptr<TStream> body = catalogue_->GetDocStream();
    return body ? RichPictureFromBody(readAll(*body)) : std::nullopt;
}

} // namespace kvelo
