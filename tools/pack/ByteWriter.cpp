/*
 * Appends little-endian values to a growing buffer and patches earlier bytes in place. Every Put
 * call goes through at, directly or via exactly, which checks that the value fits its field and
 * that the field lies within bytes already written. Misuse throws logic_error, while data limits
 * such as an oversized file or counted string raise PackError.
 */
#include "ByteWriter.h"

#include "BasePacker.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace kvelo::pack {
namespace {

// Writes the lowest byte first: value 0x01020304 at width 4 gives 04 03 02 01.
void storeLe(uint8_t* out, uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Copies the double's bit pattern, so a date is stored as its 8 IEEE-754 bytes in little-endian
// order.
uint64_t doubleBits(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

int32_t ByteWriter::Pos() const {
    // Positions are handed out as int32 offsets, so no position is reported once the buffer
    // exceeds INT32_MAX bytes.
    if (data_.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw PackError("the file grows beyond 2 GiB, which 32-bit offsets cannot address");
    return static_cast<int32_t>(data_.size());
}

void ByteWriter::U8(uint8_t value) {
    data_.push_back(value);
}

void ByteWriter::U16(uint16_t value) {
    uint8_t bytes[2];
    storeLe(bytes, value, 2);
    Bytes(bytes, 2);
}

void ByteWriter::I32(int32_t value) {
    uint8_t bytes[4];
    storeLe(bytes, static_cast<uint32_t>(value), 4);
    Bytes(bytes, 4);
}

void ByteWriter::Date(double value) {
    uint8_t bytes[8];
    storeLe(bytes, doubleBits(value), 8);
    Bytes(bytes, 8);
}

void ByteWriter::Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    data_.insert(data_.end(), p, p + size);
}

void ByteWriter::CountedString(const std::string& bytes) {
    if (bytes.size() > 0xFFFF)
        throw PackError("a text of " + std::to_string(bytes.size()) +
                        " bytes does not fit a counted string (at most 65535)");
    U16(static_cast<uint16_t>(bytes.size()));
    Bytes(bytes);
}

void ByteWriter::Zeros(size_t count) {
    data_.insert(data_.end(), count, 0);
}

// Demanding an exact width keeps a 2-byte value out of a 4-byte field, where it would leave the
// field's upper bytes as they were.
uint8_t* ByteWriter::exactly(FieldSpec field, size_t width, int32_t base) {
    if (field.width != width)
        throw std::logic_error("ByteWriter: field width differs from the value's");
    return at(field, width, base);
}

uint8_t* ByteWriter::at(FieldSpec field, size_t width, int32_t base) {
    if (width > field.width || base < 0)
        throw std::logic_error("ByteWriter: value does not fit its field");
    // With base 100, field offset 4 and width 4, bytes 104 to 107 are written, so the buffer must
    // already hold at least 108 bytes.
    const size_t start = static_cast<size_t>(base) + field.offset;
    if (start + width > data_.size())
        throw std::logic_error("ByteWriter: field lies beyond the written bytes");
    return data_.data() + start;
}

void ByteWriter::PutU8(FieldSpec field, uint8_t value, int32_t base) {
    storeLe(exactly(field, 1, base), value, 1);
}

void ByteWriter::PutU16(FieldSpec field, uint16_t value, int32_t base) {
    storeLe(exactly(field, 2, base), value, 2);
}

void ByteWriter::PutI32(FieldSpec field, int32_t value, int32_t base) {
    storeLe(exactly(field, 4, base), static_cast<uint32_t>(value), 4);
}

void ByteWriter::PutDate(FieldSpec field, double value, int32_t base) {
    storeLe(exactly(field, 8, base), doubleBits(value), 8);
}

void ByteWriter::PutBytes(FieldSpec field, const std::string& bytes, int32_t base) {
    // Bytes shorter than the field are allowed, and the rest of the field keeps its previous
    // bytes.
    if (bytes.size() > field.width) throw std::logic_error("ByteWriter: bytes exceed their field");
    std::memcpy(at(field, bytes.size(), base), bytes.data(), bytes.size());
}

} // namespace kvelo::pack
