// Writes seed inputs for fuzz_metafile into a folder: small WMF and EMF files
// of the records the player knows, and the corpus documents' metafile
// pictures that fit the input limit.
//   fuzz_metafile_seeds OUT_DIR
#include "CorpusPictures.h"
#include "FuzzInput.h"
#include "MetafileBuilder.h"
#include "platform/Streams.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kvelo::metafile::testing;

// Corpus pictures larger than this, 256 KiB, are left out of the seeds.
constexpr std::size_t kMaxSeedBytes = 262144;

// Three hand-built metafiles: WMF records of shapes, WMF records with a bitmap and text, and EMF
// records of shapes, a path and clipping. Each is ended by finish().
std::vector<std::pair<std::string, Bytes>> builtSeeds() {
    const Bytes dib = dib24(2, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}});
    // Payload for a raw record: four single bytes, then nine 16-bit values written by put16, then
    // the whole dib24 bitmap appended.
    Bytes stretchDib = {0x20, 0, 0xCC, 0};
    for (int v : {0, 2, 2, 0, 0, 100, 100, 0, 0})
        put16(stretchDib, v);
    stretchDib.insert(stretchDib.end(), dib.begin(), dib.end());
    // Built byte by byte because it mixes 16-bit values with single bytes and ends in the face
    // name Arial with its terminating NUL.
    Bytes font;
    for (int v : {-40, 0, 450, 0, 700})
        put16(font, v);
    for (int v : {1, 1, 0, 204, 0, 0, 0, 0})
        font.push_back(static_cast<std::uint8_t>(v));
    for (char c : std::string("Arial"))
        font.push_back(static_cast<std::uint8_t>(c));
    font.push_back(0);
    // Eight 16-bit values followed by six single bytes, sent as the payload of a raw record.
    Bytes text;
    for (int v : {20, 10, 2, 6, 0, 0, 90, 90})
        put16(text, v);
    for (int v : {0xC0, 0xC1, 5, 0, 5, 0})
        text.push_back(static_cast<std::uint8_t>(v));

    std::vector<std::pair<std::string, Bytes>> seeds;
    // Every record in this seed takes its parameters as an integer list. The payloads that mix
    // value sizes go through raw in the next seed.
    seeds.push_back(
        {"wmf-shapes", WmfBuilder(1440, 0, 0, 100, 100)
                           .record(0x0103, {8})
                           .record(0x020B, {0, 0})
                           .record(0x020C, {100, 100})
                           .record(0x02FC, {2, 255, 0, 3})
                           .record(0x02FA, {1, 2, 0, 0, 0})
                           .record(0x012D, {0})
                           .record(0x012D, {1})
                           .record(0x041B, {50, 50, 0, 0})
                           .record(0x0418, {90, 90, 10, 10})
                           .record(0x061C, {10, 10, 80, 80, 20, 20})
                           .record(0x0817, {0, 100, 100, 0, 100, 100, 0, 0})
                           .record(0x081A, {0, 100, 100, 0, 100, 100, 0, 0})
                           .record(0x0830, {0, 100, 100, 0, 100, 100, 0, 0})
                           .record(0x0324, {3, 0, 0, 10, 0, 0, 10})
                           .record(0x0325, {2, 0, 0, 9, 9})
                           .record(0x0538, {2, 3, 3, 0, 0, 5, 0, 0, 5, 9, 9, 5, 9, 9, 5})
                           .record(0x001E, {})
                           .record(0x0416, {50, 50, 0, 0})
                           .record(0x0127, {-1})
                           .record(0x01F0, {0})
                           .finish()});
    // The three hand-built payloads go in through raw, between ordinary records.
    seeds.push_back({"wmf-bitmap-text", WmfBuilder()
                                            .record(0x020C, {100, 100})
                                            .raw(0x0F43, stretchDib)
                                            .raw(0x02FB, font)
                                            .record(0x012D, {0})
                                            .record(0x012E, {24})
                                            .raw(0x0A32, text)
                                            .finish()});
    // EMF records are given by number and their parameters as integer lists. 100 << 16 puts 100
    // into the upper 16 bits of one value.
    seeds.push_back(
        {"emf-shapes-path-clip", EmfBuilder(1000, 1000)
                                     .record(17, {8})
                                     .record(9, {100, 100})
                                     .record(11, {100, 100})
                                     .record(39, {1, 0, rgb(255, 0, 0), 0})
                                     .record(37, {1})
                                     .record(38, {2, 0, 1, 0, 0})
                                     .record(37, {2})
                                     .record(43, {0, 0, 50, 50})
                                     .record(42, {10, 10, 90, 90})
                                     .record(59, {})
                                     .record(27, {0, 0})
                                     .record(89, {0, 0, 100, 100, 2, 100, 100 << 16})
                                     .record(60, {})
                                     .record(63, {0, 0, 0, 0})
                                     .record(33, {})
                                     .record(30, {0, 0, 50, 50})
                                     .record(75, {48, 5, 32, 1, 1, 16, 0, 0, 5, 5, 0, 0, 5, 5})
                                     .record(34, {-1})
                                     .record(40, {1})
                                     .finish()});
    return seeds;
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = kvelo::fuzz::SeedFolder(argc, argv);
    // Nothing is written when SeedFolder gives an empty folder name, and the exit status is 1.
    if (dir.empty()) return 1;
    for (const auto& [name, bytes] : builtSeeds())
        kvelo::WriteFileAtomic(dir + "/" + name + ".mf", bytes.data(), bytes.size());
    // Counts only the pictures actually written, so the corpus seeds are numbered corpus-0,
    // corpus-1 and so on, with no gap where a picture was too large.
    int n = 0;
    for (const CorpusPicture& picture : corpusMetafiles(KVELO_CORPUS_DIR))
        if (picture.bytes->size() <= kMaxSeedBytes)
            kvelo::WriteFileAtomic(dir + "/corpus-" + std::to_string(n++) + ".mf",
                                   picture.bytes->data(), picture.bytes->size());
    return 0;
}
