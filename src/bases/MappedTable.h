// A table of fixed-size entries read in place from a mapped base file:
// opening a base costs nothing per entry, and a query touches only the pages
// of the entries it reads. The caller checks once that the table lies inside
// the file; scrambled files are descrambled field by field as they are read.
#pragma once

#include "bases/CryptStream.h"

#include <cstddef>
#include <cstdint>

namespace kvelo {

class TMappedTable {
public:
    TMappedTable() = default;
    // `file` is the start of the mapped file; `crypt` (null when the file is
    // not scrambled) and the map must outlive the table.
    TMappedTable(const uint8_t* file, int64_t offset, size_t count, size_t entrySize,
                 const TCryptStream* crypt)
        : file_(file), offset_(offset), count_(count), entrySize_(entrySize), crypt_(crypt) {}

    size_t Count() const { return count_; }
    // The little-endian 32-bit field `fieldOffset` bytes into entry `index` (< Count).
    int32_t I32(size_t index, size_t fieldOffset) const {
        const int64_t at = offset_ + static_cast<int64_t>(index * entrySize_ + fieldOffset);
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(ByteAt(at + i)) << (8 * i);
        return static_cast<int32_t>(value);
    }

private:
    uint8_t ByteAt(int64_t position) const {
        const uint8_t byte = file_[position];
        return crypt_ ? byte ^ crypt_->Mask(position) : byte;
    }

    const uint8_t* file_ = nullptr;
    int64_t offset_ = 0;
    size_t count_ = 0;
    size_t entrySize_ = 0;
    const TCryptStream* crypt_ = nullptr;
};

} // namespace kvelo
