/*
 * Wraps zlib inflate as a forward-only stream over a source stream. Each refill seeks the source
 * to where this stream stopped, and the output is counted and capped at maxOutputBytes. Seek moves
 * only forward, by decompressing into a scratch buffer and discarding it, and CopyStream drains a
 * stream into memory.
 */
#include "bases/Inflate.h"

#include "bases/BaseErrors.h"

#include <algorithm>
#include <limits>
#include <vector>
#include <zlib.h>

namespace kvelo {

struct TDecompressionStream::ZState {
    z_stream stream{};
};

TDecompressionStream::TDecompressionStream(TStream& source, uint64_t maxOutputBytes)
    : source_(source), sourcePosition_(source.Position()), maxOutput_(maxOutputBytes),
      z_(std::make_unique<ZState>()), input_(new uint8_t[InflateInputBufferBytes]) {
    if (inflateInit(&z_->stream) != Z_OK) throw EDecompressionError();
}

TDecompressionStream::~TDecompressionStream() {
    inflateEnd(&z_->stream);
}

bool TDecompressionStream::Refill() {
    // The source is re-positioned before each read, so reads stay in order even if its position
    // was changed elsewhere between calls.
    source_.Seek(sourcePosition_, SeekOrigin::Beginning);
    const size_t n = source_.Read(input_.get(), InflateInputBufferBytes);
    sourcePosition_ += static_cast<int64_t>(n);
    z_->stream.next_in = input_.get();
    z_->stream.avail_in = static_cast<uInt>(n);
    return n > 0;
}

size_t TDecompressionStream::Read(void* buffer, size_t count) {
    z_stream& z = z_->stream;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t filled = 0;
    while (filled < count && !ended_) {
        if (z.avail_in == 0 && !Refill()) break; // source exhausted: keep what we have
        // avail_out is a uInt, so one inflate call covers at most that many bytes.
        const size_t chunk = std::min<size_t>(count - filled, std::numeric_limits<uInt>::max());
        z.next_out = out + filled;
        z.avail_out = static_cast<uInt>(chunk);
        const int rc = inflate(&z, Z_NO_FLUSH);
        const size_t made = chunk - z.avail_out;
        filled += made;
        produced_ += made;
        // The cap is checked after each inflate call, so up to one chunk past the limit may
        // already be in the caller's buffer when this throws.
        if (produced_ > maxOutput_) throw EBodyTooLargeError(maxOutput_);
        if (rc == Z_STREAM_END) {
            ended_ = true;
        } else if (rc == Z_BUF_ERROR) {
            if (z.avail_in != 0) throw EDecompressionError(); // no progress with input left
        } else if (rc != Z_OK) {
            throw EDecompressionError();
        }
    }
    return filled;
}

int64_t TDecompressionStream::Seek(int64_t offset, SeekOrigin origin) {
    const auto position = static_cast<int64_t>(produced_);
    int64_t target = position;
    if (origin == SeekOrigin::Current)
        target = position + offset;
    else if (origin == SeekOrigin::Beginning)
        target = offset;
    else
        throw EStreamError("Invalid seek on an inflate stream");
    // A backward target is refused. From 100 bytes produced, Seek(50, Current) reads and discards
    // 50 bytes and returns 150, or less if the data ends first.
    if (target < position) throw EStreamError("Invalid seek on an inflate stream");
    // The scratch buffer holds at most 64 KiB, however far the seek goes.
    std::vector<uint8_t> discard(std::min<int64_t>(target - position, 65536));
    while (static_cast<int64_t>(produced_) < target) {
        const auto want = static_cast<size_t>(
            std::min<int64_t>(target - static_cast<int64_t>(produced_), discard.size()));
        if (Read(discard.data(), want) == 0) break;
    }
    return static_cast<int64_t>(produced_);
}

// Copies until a read returns fewer than CopyStreamBufferBytes bytes, and returns the total
// copied.
int64_t CopyStream(TStream& source, TMemoryStream& target) {
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[CopyStreamBufferBytes]);
    int64_t copied = 0;
    size_t n = 0;
    do {
        n = source.Read(buffer.get(), CopyStreamBufferBytes);
        target.WriteBuffer(buffer.get(), n);
        copied += static_cast<int64_t>(n);
    } while (n == CopyStreamBufferBytes);
    return copied;
}

} // namespace kvelo
