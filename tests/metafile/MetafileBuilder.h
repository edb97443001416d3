// Builds small WMF and EMF files record by record, for tests, fuzz seeds
// and benchmarks. Values are written little-endian as the formats store them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kvelo::metafile::testing {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, int v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::int64_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t rgb(int r, int g, int b) {
    return r | g << 8 | b << 16;
}

// A WMF: optional placeable header, the 18-byte header, records, EOF.
class WmfBuilder {
public:
    // With `inch` > 0 a placeable header with this bounding box comes first.
    explicit WmfBuilder(int inch = 0, int left = 0, int top = 0, int right = 0, int bottom = 0) {
        if (inch > 0) {
            put32(bytes_, 0x9AC6CDD7);
            put16(bytes_, 0);
            for (int v : {left, top, right, bottom, inch})
                put16(bytes_, v);
            put32(bytes_, 0);
            put16(bytes_, 0);
        }
        headerAt_ = bytes_.size();
        for (int v : {1, 9, 0x300})
            put16(bytes_, v);
        put32(bytes_, 0); // size in words, set by finish()
        put16(bytes_, 16);
        put32(bytes_, 0);
        put16(bytes_, 0);
    }
    // A record of 16-bit parameters, in the order the file stores them.
    WmfBuilder& record(int function, std::initializer_list<int> words) {
        put32(bytes_, 3 + static_cast<std::int64_t>(words.size()));
        put16(bytes_, function);
        for (int w : words)
            put16(bytes_, w);
        return *this;
    }
    // A record whose parameters are given as bytes (padded to whole words).
    WmfBuilder& raw(int function, Bytes params) {
        if (params.size() % 2) params.push_back(0);
        put32(bytes_, 3 + static_cast<std::int64_t>(params.size() / 2));
        put16(bytes_, function);
        bytes_.insert(bytes_.end(), params.begin(), params.end());
        return *this;
    }
    Bytes finish() {
        record(0, {});
        set32(bytes_, headerAt_ + 6, static_cast<std::uint32_t>((bytes_.size() - headerAt_) / 2));
        return bytes_;
    }

private:
    Bytes bytes_;
    std::size_t headerAt_ = 0;
};

// An EMF with its frame in 0.01 mm (from the origin) and a reference device
// of `devicePx` pixels over `deviceMm` millimetres (10 pixels per mm by default).
class EmfBuilder {
public:
    EmfBuilder(int frameRight, int frameBottom, int devicePx = 1000, int deviceMm = 100) {
        put32(bytes_, 1);
        put32(bytes_, 88);
        for (int v : {0, 0, frameRight * devicePx / deviceMm / 100,
                      frameBottom * devicePx / deviceMm / 100})
            put32(bytes_, v);
        for (int v : {0, 0, frameRight, frameBottom})
            put32(bytes_, v);
        put32(bytes_, 0x464D4520);
        put32(bytes_, 0x10000);
        put32(bytes_, 0);  // bytes
        put32(bytes_, 0);  // records
        put16(bytes_, 64); // handles
        put16(bytes_, 0);
        for (int v : {0, 0, 0, devicePx, devicePx, deviceMm, deviceMm})
            put32(bytes_, v);
        records_ = 1;
    }
    EmfBuilder& record(int type, std::initializer_list<std::int64_t> values) {
        put32(bytes_, type);
        put32(bytes_, 8 + 4 * static_cast<std::int64_t>(values.size()));
        for (std::int64_t v : values)
            put32(bytes_, v);
        ++records_;
        return *this;
    }
    EmfBuilder& raw(int type, Bytes params) {
        while (params.size() % 4)
            params.push_back(0);
        put32(bytes_, type);
        put32(bytes_, 8 + static_cast<std::int64_t>(params.size()));
        bytes_.insert(bytes_.end(), params.begin(), params.end());
        ++records_;
        return *this;
    }
    Bytes finish() {
        record(14, {0, 16, 20});
        set32(bytes_, 48, static_cast<std::uint32_t>(bytes_.size()));
        set32(bytes_, 52, records_);
        return bytes_;
    }

private:
    Bytes bytes_;
    std::uint32_t records_ = 0;
};

// A bottom-up 24-bit DIB (header + bits), rows given top first as 0xRRGGBB.
inline Bytes dib24(int width, const std::vector<std::vector<std::uint32_t>>& rowsTopFirst) {
    Bytes b;
    const int height = static_cast<int>(rowsTopFirst.size());
    for (std::int64_t v : {40, width, height})
        put32(b, v);
    put16(b, 1);
    put16(b, 24);
    for (int i = 0; i < 6; ++i)
        put32(b, 0);
    for (int y = height - 1; y >= 0; --y) {
        std::size_t rowBytes = 0;
        for (std::uint32_t c : rowsTopFirst[y]) {
            b.push_back(c & 255);
            b.push_back(c >> 8 & 255);
            b.push_back(c >> 16 & 255);
            rowBytes += 3;
        }
        while (rowBytes++ % 4)
            b.push_back(0);
    }
    return b;
}

} // namespace kvelo::metafile::testing
