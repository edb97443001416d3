/*
 * Tells a document body's kind from its leading bytes and names it by a file extension.
 * shFormatFromStream compares the start of the stream with a fixed signature table, tried in
 * order, and IsGraphicFormat then sorts those extensions into pictures and the rest.
 */
#include "bases/BodyKind.h"

#include "platform/Streams.h"

#include <array>

namespace kvelo {
namespace {

struct Signature {
    std::string_view bytes;
    const char* kind;
};

using namespace std::string_view_literals;

// In the order they are tried; the first match wins.
const std::array<Signature, 11> Signatures = {{
    {"{\\rtf1"sv, ".rtf"},
    {"-8 "sv, ".rvf"},
    {"BM"sv, ".bmp"},
    {"\xFF\xD8\xFF\xE0"sv, ".jpg"},
    {"\xFF\xD8\xFF\xE1"sv, ".jpg"},
    {"\x89PNG"sv, ".png"},
    {"GIF87a"sv, ".gif"},
    {"GIF89a"sv, ".gif"},
    {"\xD7\xCD\xC6\x9A"sv, ".wmf"},
    {"\x01\x00\x00\x00"sv, ".emf"},
    {"\x00\x00\x01\x00"sv, ".ico"},
}};

} // namespace

// The position is set to 0 both before and after the read, so the caller's position is not kept. A
// short stream gives a shorter probe, and a signature longer than the probe cannot match.
std::string shFormatFromStream(TStream* stream) {
    if (!stream) return ".rtf";
    char head[BodyKindProbeBytes];
    stream->SetPosition(0);
    const size_t n = stream->Read(head, BodyKindProbeBytes);
    stream->SetPosition(0);
    const std::string_view probe(head, n);
    for (const Signature& s : Signatures)
        if (probe.substr(0, s.bytes.size()) == s.bytes) return s.kind;
    return {};
}

bool IsGraphicFormat(std::string_view kind) {
    return kind == ".emf" || kind == ".wmf" || kind == ".bmp" || kind == ".png" || kind == ".jpg" ||
           kind == ".gif";
}

} // namespace kvelo
