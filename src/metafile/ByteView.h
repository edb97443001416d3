// A bounds-checked little-endian view of metafile bytes: every read outside
// the view yields 0, so a record that lies about its size cannot read past
// its end. Callers check has() before trusting a field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kvelo::metafile {

class ByteView {
public:
    ByteView() = default;
    ByteView(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t size() const { return size_; }
    const std::uint8_t* data() const { return data_; }
    bool has(std::size_t offset, std::size_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }
    // The bytes [offset, offset + count), or an empty view when out of range.
    ByteView sub(std::size_t offset, std::size_t count) const {
        return has(offset, count) ? ByteView(data_ + offset, count) : ByteView();
    }

    std::uint8_t u8(std::size_t at) const { return has(at, 1) ? data_[at] : 0; }
    std::uint16_t u16(std::size_t at) const {
        return has(at, 2) ? static_cast<std::uint16_t>(data_[at] | data_[at + 1] << 8) : 0;
    }
    std::int16_t i16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::size_t at) const {
        if (!has(at, 4)) return 0;
        return data_[at] | data_[at + 1] << 8 | data_[at + 2] << 16 |
               static_cast<std::uint32_t>(data_[at + 3]) << 24;
    }
    std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
    float f32(std::size_t at) const {
        const std::uint32_t bits = u32(at);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace kvelo::metafile
