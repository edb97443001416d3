// The byte level of the native format: little-endian varints, records (tag,
// length, payload) and typed property values. Reading checks every length
// against the bytes left and throws TNativeFormatError; nothing is allocated
// beyond what the input holds. The layout is described in
// docs/richedit-format.md.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QVariant>

#include <cstddef>
#include <cstdint>

namespace kvelo::richedit::native {

// Value kinds, as written before each value. Numbers are part of the format.
enum class TValueKind : std::uint8_t {
    False = 0,
    True = 1,
    Int = 2,         // zigzag varint (64-bit)
    Double = 3,      // IEEE 754, 8 bytes little-endian
    String = 4,      // UTF-8
    Blob = 5,        // varint index into the document's blobs
    Color = 6,       // u8 valid, then red, green, blue, alpha as u16
    Brush = 7,       // u8 style, then a Color
    Pen = 8,         // u8 style, u8 cap, u8 join, Double width, then a Brush
    Length = 9,      // u8 type, Double value
    LengthList = 10, // varint count, then each as a Length payload
    StringList = 11, // varint count, then each as a String (varint length, UTF-8)
    Tab = 12,        // Double position, u8 type, varint delimiter
    List = 13,       // varint count, then each as a complete value
};

class TByteWriter {
public:
    void U8(std::uint8_t value) { bytes_.append(static_cast<char>(value)); }
    void Varint(std::uint64_t value);
    void SignedVarint(std::int64_t value);
    void Double(double value);
    void Bytes(const QByteArray& bytes) { bytes_.append(bytes); }
    // A varint length, then the bytes.
    void Sized(const QByteArray& bytes);
    void Record(std::uint64_t tag, const QByteArray& payload);
    const QByteArray& Data() const { return bytes_; }

private:
    QByteArray bytes_;
};

class TByteReader {
public:
    TByteReader(const char* data, std::size_t size) : data_(data), left_(size) {}
    explicit TByteReader(const QByteArray& bytes)
        : TByteReader(bytes.constData(), static_cast<std::size_t>(bytes.size())) {}

    bool AtEnd() const { return left_ == 0; }
    std::size_t Left() const { return left_; }
    std::uint8_t U8();
    std::uint64_t Varint();
    std::int64_t SignedVarint();
    // A varint that must be below `limit`.
    std::size_t Index(std::size_t limit, const char* what);
    double Double();
    // The next `count` bytes as a reader of their own.
    TByteReader Take(std::size_t count);
    // A varint length, then that many bytes.
    TByteReader Sized() { return Take(static_cast<std::size_t>(LengthPrefix())); }
    QByteArray ToByteArray() const { return QByteArray(data_, static_cast<qsizetype>(left_)); }

private:
    std::uint64_t LengthPrefix();
    const char* data_;
    std::size_t left_;
};

// Pictures and other byte values are kept once each, by content.
class TBlobTable {
public:
    std::size_t Add(const QByteArray& bytes);
    const QList<QByteArray>& Blobs() const { return blobs_; }

private:
    QList<QByteArray> blobs_;
    QHash<QByteArray, std::size_t> index_;
};

// A property list: varint id, then a value, until the end of the payload.
// Values of types the format has no kind for are left out.
QByteArray EncodeProperties(const QMap<int, QVariant>& properties, TBlobTable& blobs);
// Reads what EncodeProperties wrote; values of unknown kinds are skipped.
QMap<int, QVariant> DecodeProperties(TByteReader reader, const QList<QByteArray>& blobs);

} // namespace kvelo::richedit::native
