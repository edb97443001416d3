/*
 * Encodes and decodes the primitives of the native document format: varints and zigzag signed
 * varints, little-endian doubles, length-prefixed byte runs, tag-length-payload records, and typed
 * property values made of a one-byte kind and a sized payload. TByteWriter appends to one growing
 * buffer. TByteReader walks a pointer and a count of bytes left, and checks each read against that
 * count before consuming anything, throwing TNativeFormatError on failure. Property maps go
 * through EncodeProperties and DecodeProperties. These share a TBlobTable on writing and a list of
 * blobs on reading, so byte values are written once and referred to by index.
 */
#include "richedit/NativeCodec.h"

#include "richedit/NativeFormat.h"

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QStringList>
#include <QTextFormat>
#include <QTextOption>

#include <cmath>
#include <cstring>

namespace kvelo::richedit::native {
namespace {

// Limit on nested List values. Top-level values start at depth 0 and a List met at this depth
// fails, so at most eight levels of List can sit inside one another.
constexpr int kMaxValueDepth = 8;

// Every decoding failure in this file goes through here, so callers see one exception type with a
// common prefix.
[[noreturn]] void Fail(const char* what) {
    throw TNativeFormatError(std::string("damaged document: ") + what);
}

} // namespace

// Seven bits per byte, least significant first, with the high bit set on every byte but the last.
// For 300 the loop writes 0xAC (the low seven bits 0x2C plus 0x80), shifts to 2 and exits, and
// then 0x02 is written. A 64-bit value takes at most ten bytes.
void TByteWriter::Varint(std::uint64_t value) {
    while (value >= 0x80) {
        U8(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    U8(static_cast<std::uint8_t>(value));
}

// Zigzag mapping, so small negative numbers stay short. The value shifted left is XORed with its
// sign spread over all bits, giving 0→0, -1→1, 1→2 and -2→3.
void TByteWriter::SignedVarint(std::int64_t value) {
    Varint((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
}

// The bit pattern is written least significant byte first, independent of the host's byte order.
void TByteWriter::Double(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        U8(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void TByteWriter::Sized(const QByteArray& bytes) {
    Varint(static_cast<std::uint64_t>(bytes.size()));
    bytes_.append(bytes);
}

// The payload is length-prefixed, so a reader that does not know the tag can skip it whole.
void TByteWriter::Record(std::uint64_t tag, const QByteArray& payload) {
    Varint(tag);
    Sized(payload);
}

// This is the one place where a byte is consumed, and it fails instead of reading past the end.
std::uint8_t TByteReader::U8() {
    if (left_ == 0) Fail("unexpected end");
    --left_;
    return static_cast<std::uint8_t>(*data_++);
}

// At the tenth byte (shift 63) only bit 63 is left to fill, so a byte above 1 would overflow and
// is rejected.
std::uint64_t TByteReader::Varint() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const std::uint8_t byte = U8();
        if (shift == 63 && byte > 1) Fail("number too large");
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return value;
    }
    Fail("number too long");
}

// Undoes the zigzag mapping. The low bit selects the sign, and ~(raw & 1) + 1 is all ones when
// that bit is set and zero otherwise. For raw 3 this gives 1 ^ all ones = -2.
std::int64_t TByteReader::SignedVarint() {
    const std::uint64_t raw = Varint();
    return static_cast<std::int64_t>((raw >> 1) ^ (~(raw & 1) + 1));
}

// The comparison is made on the 64-bit value before narrowing, so a huge varint cannot wrap into
// range.
std::size_t TByteReader::Index(std::size_t limit, const char* what) {
    const std::uint64_t value = Varint();
    if (value >= limit) Fail(what);
    return static_cast<std::size_t>(value);
}

// Mirror of TByteWriter::Double. NaN and infinities are rejected, so decoded doubles are always
// finite.
double TByteReader::Double() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(U8()) << (8 * i);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) Fail("number not finite");
    return value;
}

// The returned reader points into the same bytes and this reader skips past them, so a nested
// payload cannot be read beyond its own length.
TByteReader TByteReader::Take(std::size_t count) {
    if (count > left_) Fail("length beyond the end");
    TByteReader part(data_, count);
    data_ += count;
    left_ -= count;
    return part;
}

// The length is at most left_, so the later cast to size_t cannot truncate it.
std::uint64_t TByteReader::LengthPrefix() {
    const std::uint64_t length = Varint();
    if (length > left_) Fail("length beyond the end");
    return length;
}

// Deduplicates by content. Adding equal bytes again returns the index given the first time, so
// indices run densely from 0 in the order first seen.
std::size_t TBlobTable::Add(const QByteArray& bytes) {
    const auto found = index_.constFind(bytes);
    if (found != index_.constEnd()) return *found;
    blobs_.append(bytes);
    index_.insert(bytes, static_cast<std::size_t>(blobs_.size() - 1));
    return static_cast<std::size_t>(blobs_.size() - 1);
}

namespace {

// Brush and pen styles the format keeps; patterns made of pictures or
// gradients are stored as solid.
Qt::BrushStyle StoredBrushStyle(int style) {
    // Applied on writing and again on reading, so a stored byte outside the range also decodes as
    // solid rather than as an undefined style.
    return style >= Qt::NoBrush && style <= Qt::DiagCrossPattern ? Qt::BrushStyle(style)
                                                                 : Qt::SolidPattern;
}

// Same rule for pens: any number outside NoPen..DashDotDotLine, whether written or read, becomes
// SolidLine.
Qt::PenStyle StoredPenStyle(int style) {
    return style >= Qt::NoPen && style <= Qt::DashDotDotLine ? Qt::PenStyle(style) : Qt::SolidLine;
}

// Caps and joins are stored as positions in these tables, not as Qt's enum values, so the order is
// part of the format.
constexpr Qt::PenCapStyle kCaps[] = {Qt::FlatCap, Qt::SquareCap, Qt::RoundCap};
constexpr Qt::PenJoinStyle kJoins[] = {Qt::MiterJoin, Qt::BevelJoin, Qt::RoundJoin,
                                       Qt::SvgMiterJoin};

// A value not found in the table is stored as code 0 and reads back as the table's first entry.
template <typename T, std::size_t N> std::uint8_t CodeOf(const T (&table)[N], T value) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == value) return static_cast<std::uint8_t>(i);
    return 0;
}

// An unknown code read from a document falls back to the first entry instead of failing.
template <typename T, std::size_t N> T ValueOf(const T (&table)[N], std::uint8_t code) {
    return code < N ? table[code] : table[0];
}

// An invalid color is the single byte 0. A valid one is 1 followed by four 16-bit channels, low
// byte first, nine bytes in all.
void WriteColor(TByteWriter& out, const QColor& color) {
    out.U8(color.isValid() ? 1 : 0);
    if (!color.isValid()) return;
    const QRgba64 rgba = color.rgba64();
    for (const quint16 part : {rgba.red(), rgba.green(), rgba.blue(), rgba.alpha()}) {
        out.U8(static_cast<std::uint8_t>(part));
        out.U8(static_cast<std::uint8_t>(part >> 8));
    }
}

// The second byte read for each channel becomes the high half, matching WriteColor's low-then-high
// order.
QColor ReadColor(TByteReader& in) {
    if (in.U8() == 0) return QColor();
    quint16 parts[4];
    for (quint16& part : parts) {
        part = in.U8();
        part = static_cast<quint16>(part | (in.U8() << 8));
    }
    return QColor(QRgba64::fromRgba64(parts[0], parts[1], parts[2], parts[3]));
}

void WriteBrush(TByteWriter& out, const QBrush& brush) {
    out.U8(static_cast<std::uint8_t>(StoredBrushStyle(brush.style())));
    WriteColor(out, brush.color());
}

QBrush ReadBrush(TByteReader& in) {
    const Qt::BrushStyle style = StoredBrushStyle(in.U8());
    return QBrush(ReadColor(in), style);
}

// rawValue keeps the number as given, for example 50 for a 50% length, rather than a value
// resolved against a width.
void WriteLength(TByteWriter& out, const QTextLength& length) {
    out.U8(static_cast<std::uint8_t>(length.type()));
    out.Double(length.rawValue());
}

// Types above PercentageLength have no QTextLength meaning, so they fail rather than being
// clamped.
QTextLength ReadLength(TByteReader& in) {
    const std::uint8_t type = in.U8();
    if (type > QTextLength::PercentageLength) Fail("unknown length type");
    return QTextLength(QTextLength::Type(type), in.Double());
}

void WriteString(TByteWriter& out, const QString& text) {
    out.Sized(text.toUtf8());
}

QString ReadString(TByteReader& in) {
    return QString::fromUtf8(in.Sized().ToByteArray());
}

// Declared ahead because EncodeValue and WriteValue call each other for List items.
bool WriteValue(TByteWriter& out, const QVariant& value, TBlobTable& blobs);

// The kind and payload of `value`; false when the format has no kind for it.
bool EncodeValue(const QVariant& value, TValueKind& kind, TByteWriter& out, TBlobTable& blobs) {
    // Writes only the payload; WriteValue adds the kind byte and the length. The Qt text types
    // checked after the switch have no constant metatype ids, so they cannot be case labels.
    const int type = value.typeId();
    switch (type) {
    case QMetaType::Bool:
        kind = value.toBool() ? TValueKind::True : TValueKind::False;
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // All integer widths share one kind and pass through toLongLong. Decoding returns int for
        // anything in 32-bit range, so the original width is not kept.
        kind = TValueKind::Int;
        out.SignedVarint(value.toLongLong());
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        kind = TValueKind::Double;
        out.Double(value.toDouble());
        return true;
    case QMetaType::QString:
        kind = TValueKind::String;
        // No length of its own: the Sized in WriteValue already bounds the payload, and
        // DecodeValue reads the whole payload as the string.
        out.Bytes(value.toString().toUtf8());
        return true;
    case QMetaType::QByteArray:
        kind = TValueKind::Blob;
        // Only the blob table index is written here; the bytes themselves go out as a BlobTag
        // record of the body.
        out.Varint(blobs.Add(value.toByteArray()));
        return true;
    case QMetaType::QColor:
        kind = TValueKind::Color;
        WriteColor(out, value.value<QColor>());
        return true;
    case QMetaType::QBrush:
        kind = TValueKind::Brush;
        WriteBrush(out, value.value<QBrush>());
        return true;
    case QMetaType::QPen: {
        kind = TValueKind::Pen;
        const QPen pen = value.value<QPen>();
        out.U8(static_cast<std::uint8_t>(StoredPenStyle(pen.style())));
        out.U8(CodeOf(kCaps, pen.capStyle()));
        out.U8(CodeOf(kJoins, pen.joinStyle()));
        out.Double(pen.widthF());
        WriteBrush(out, pen.brush());
        return true;
    }
    case QMetaType::QStringList:
        kind = TValueKind::StringList;
        out.Varint(static_cast<std::uint64_t>(value.toStringList().size()));
        for (const QString& text : value.toStringList())
            WriteString(out, text);
        return true;
    case QMetaType::QVariantList:
        kind = TValueKind::List;
        out.Varint(static_cast<std::uint64_t>(value.toList().size()));
        for (const QVariant& item : value.toList())
            if (!WriteValue(out, item, blobs)) WriteValue(out, QVariant(false), blobs);
        return true;
    default:
        break;
    }
    if (type == QMetaType::fromType<QTextLength>().id()) {
        kind = TValueKind::Length;
        WriteLength(out, value.value<QTextLength>());
        return true;
    }
    if (type == QMetaType::fromType<QList<QTextLength>>().id()) {
        kind = TValueKind::LengthList;
        const auto lengths = value.value<QList<QTextLength>>();
        out.Varint(static_cast<std::uint64_t>(lengths.size()));
        for (const QTextLength& length : lengths)
            WriteLength(out, length);
        return true;
    }
    if (type == QMetaType::fromType<QTextOption::Tab>().id()) {
        kind = TValueKind::Tab;
        const auto tab = value.value<QTextOption::Tab>();
        out.Double(tab.position);
        out.U8(static_cast<std::uint8_t>(tab.type));
        // The delimiter is one UTF-16 unit, so its value is below 0x10000, which DecodeValue
        // enforces.
        out.Varint(tab.delimiter.unicode());
        return true;
    }
    // Reached for every other type; callers then leave the value out.
    return false;
}

bool WriteValue(TByteWriter& out, const QVariant& value, TBlobTable& blobs) {
    TValueKind kind = TValueKind::False;
    // The payload is built in its own writer first, so its length can be written ahead of it.
    TByteWriter payload;
    if (!EncodeValue(value, kind, payload, blobs)) return false;
    out.U8(static_cast<std::uint8_t>(kind));
    out.Sized(payload.Data());
    return true;
}

// Counts are checked against the bytes left: every item takes at least one.
std::size_t ReadCount(TByteReader& in) {
    // A count of n needs at least n bytes. With 3 bytes left, 3 passes and 4 fails, which keeps a
    // crafted count from making the list below allocate far more than the input holds.
    return in.Index(in.Left() + 1, "count beyond the end");
}

QVariant ReadValue(TByteReader& in, const QList<QByteArray>& blobs, int depth);

// `in` is a reader bounded to this value's payload. Bytes a kind does not read are ignored, and
// nothing can overrun into the next value.
QVariant DecodeValue(TValueKind kind, TByteReader in, const QList<QByteArray>& blobs, int depth) {
    switch (kind) {
    case TValueKind::False:
        return QVariant(false);
    case TValueKind::True:
        return QVariant(true);
    case TValueKind::Int: {
        const std::int64_t value = in.SignedVarint();
        // Values that fit in 32 bits come back as int and larger ones as qlonglong: 5 gives int,
        // 5000000000 gives qlonglong.
        if (value >= INT32_MIN && value <= INT32_MAX) return QVariant(static_cast<int>(value));
        return QVariant(static_cast<qlonglong>(value));
    }
    case TValueKind::Double:
        return QVariant(in.Double());
    case TValueKind::String:
        return QVariant(QString::fromUtf8(in.ToByteArray()));
    case TValueKind::Blob:
        // The index must name a blob read earlier, which is why the body writes blob records
        // before format records.
        return QVariant(blobs[static_cast<qsizetype>(
            in.Index(static_cast<std::size_t>(blobs.size()), "no such picture"))]);
    case TValueKind::Color:
        return QVariant(ReadColor(in));
    case TValueKind::Brush:
        return QVariant(ReadBrush(in));
    case TValueKind::Pen: {
        const Qt::PenStyle style = StoredPenStyle(in.U8());
        const Qt::PenCapStyle cap = ValueOf(kCaps, in.U8());
        const Qt::PenJoinStyle join = ValueOf(kJoins, in.U8());
        const double width = in.Double();
        return QVariant(QPen(ReadBrush(in), width, style, cap, join));
    }
    case TValueKind::Length:
        return QVariant::fromValue(ReadLength(in));
    case TValueKind::LengthList: {
        QList<QTextLength> lengths(static_cast<qsizetype>(ReadCount(in)));
        for (QTextLength& length : lengths)
            length = ReadLength(in);
        return QVariant::fromValue(lengths);
    }
    case TValueKind::StringList: {
        QStringList texts(static_cast<qsizetype>(ReadCount(in)));
        for (QString& text : texts)
            text = ReadString(in);
        return QVariant(texts);
    }
    case TValueKind::Tab: {
        QTextOption::Tab tab;
        tab.position = in.Double();
        const std::uint8_t type = in.U8();
        if (type > QTextOption::DelimiterTab) Fail("unknown tab type");
        tab.type = QTextOption::TabType(type);
        tab.delimiter = QChar(static_cast<char16_t>(in.Index(0x10000, "bad tab delimiter")));
        return QVariant::fromValue(tab);
    }
    case TValueKind::List: {
        // Checked only for List, the one kind that nests; depth grows by one per level.
        if (depth >= kMaxValueDepth) Fail("values nested too deep");
        QVariantList items(static_cast<qsizetype>(ReadCount(in)));
        for (QVariant& item : items)
            item = ReadValue(in, blobs, depth + 1);
        return QVariant(items);
    }
    }
    // Unknown kind bytes land here. DecodeProperties drops the invalid value, and the length
    // prefix has already moved the reader past it.
    return QVariant(); // a kind of a newer writer: skipped
}

QVariant ReadValue(TByteReader& in, const QList<QByteArray>& blobs, int depth) {
    // The kind byte is cast without a range check; DecodeValue's switch treats any number outside
    // the enum as unknown.
    const auto kind = static_cast<TValueKind>(in.U8());
    return DecodeValue(kind, in.Sized(), blobs, depth);
}

} // namespace

// Ids come out in ascending order because QMap iterates sorted. Each value is self-delimiting, so
// entries are concatenated with no count.
QByteArray EncodeProperties(const QMap<int, QVariant>& properties, TBlobTable& blobs) {
    TByteWriter out;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        TByteWriter value;
        // A skipped property leaves no id behind, so the stream stays a strict alternation of id
        // and value.
        if (!WriteValue(value, it.value(), blobs)) continue;
        out.Varint(static_cast<std::uint32_t>(it.key()));
        out.Bytes(value.Data());
    }
    return out.Data();
}

// The whole reader is the property list, so the loop ends exactly at its end, and a value cut
// short throws.
QMap<int, QVariant> DecodeProperties(TByteReader reader, const QList<QByteArray>& blobs) {
    QMap<int, QVariant> properties;
    while (!reader.AtEnd()) {
        // Ids must fit a non-negative int; 0x80000000 and above fail.
        const int id = static_cast<int>(reader.Index(0x80000000u, "bad property id"));
        const QVariant value = ReadValue(reader, blobs, 0);
        // Invalid values from unknown kinds are dropped, so the properties that are understood are
        // kept.
        if (value.isValid()) properties.insert(id, value);
    }
    return properties;
}

} // namespace kvelo::richedit::native
