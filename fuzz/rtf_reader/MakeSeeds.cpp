// Writes seed inputs for fuzz_rtf_reader into a folder: hand-written and
// generated RTF, and the corpus folder's real-world files that fit the input
// limit.
//   fuzz_rtf_reader_seeds OUT_DIR
#include "FuzzInput.h"
#include "platform/Streams.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Seeds = std::vector<std::pair<std::string, std::string>>;

const Seeds handWritten = {
    {"plain", R"({\rtf1 Hello\par world})"},
    {"hex", R"({\rtf1 a\'e0b\'CF\'f0})"},
    {"unicode", R"({\rtf1\uc1 \u1055?\u1088?\uc2 \u20013??})"},
    {"unicode-edges", R"({\rtf1 a\u0?b\u61623?c\u-3913?d\u65535?e\u-32768?})"},
    {"fonts", R"({\rtf1{\fonttbl{\f0\fcharset204 Arial;}{\f1 Courier;}}{\colortbl;\red255\green0)"
              R"(\blue0;}\f0\fs20{\b\i\ul\cf1 x}\plain y})"},
    {"link", R"({\rtf1{\field{\*\fldinst HYPERLINK "doc.rtf" \\l "bm_A_b"}{\fldrslt link}})"
             R"({\*\bkmkstart bm_Part_2}z})"},
    {"table",
     R"({\rtf1\trowd\trgaph108\clvmgf\clbrdrt\cellx1000\cellx2050*\pard\intbl a\cell b)"
     R"(\cell\row\trowd\clvmrg\cellx1020\cellx3000\pard\intbl\cell c\cell\row\pard after})"},
    {"table-left", R"({\rtf1\trowd\trleft-1500\cellx-200\cellx0\cellx900\pard\intbl A\cell B\cell)"
                   R"( C\cell\row\pard after})"},
    {"pict", R"({\rtf1{\pict\pngblip\picw2\pich2\picwgoal100\pichgoal100 89504e47})"
             R"({\pict\wmetafile8\picw100\pich100 010009000003000000000000000000000000})"
             R"({\pict\dibitmap0 2800000001000000010000000100080000000000}{\pict\bin3 abc}})"},
    {"row-without-cells", R"({\rtf1 a\par\trowd\pard\intbl b\cell\row c})"},
    {"pre", R"({\rtf1 a~b\par c\par d~e\line f\page g})"},
    {"skip", R"({\rtf1{\*\unknown x}{\info{\title t}}{\header h}{\*\shppict{\pict 00}})"
             R"({\nonshppict x}})"},
};

// A table whose first column is one vertically merged cell over `rows` rows.
std::string MergedRows(int rows) {
    std::string rtf = "{\\rtf1";
    for (int row = 0; row < rows; ++row) {
        rtf += row == 0 ? "\\trowd\\clvmgf\\cellx1000" : "\\trowd\\clvmrg\\cellx1000";
        rtf += "\\cellx3000\\pard\\intbl m" + std::to_string(row) + "\\cell b\\cell\\row";
    }
    return rtf + "}";
}

// One row of `cells` cells.
std::string WideRow(int cells) {
    std::string rtf = "{\\rtf1\\trowd";
    for (int cell = 1; cell <= cells; ++cell)
        rtf += "\\cellx" + std::to_string(cell * 100);
    rtf += "\\pard\\intbl";
    for (int cell = 0; cell < cells; ++cell)
        rtf += " c\\cell";
    return rtf + "\\row}";
}

// Many short rows of three cells, up to about `bytes`.
std::string ManyRows(size_t bytes) {
    std::string rtf = "{\\rtf1";
    while (rtf.size() < bytes)
        rtf += "\\trowd\\cellx500\\cellx1000\\cellx1500\\pard\\intbl a\\cell b\\cell c\\cell\\row";
    return rtf + "}";
}

// A paragraph of words, every seventh in its own bold group.
std::string FormattedParagraph(size_t bytes) {
    std::string rtf = "{\\rtf1 ";
    for (int word = 0; rtf.size() < bytes; ++word)
        rtf += word % 7 == 0 ? "{\\b w} " : "word ";
    return rtf + "}";
}

// Seeds near the 64 KB input limit.
Seeds Large() {
    return {{"merged-rows", MergedRows(1000)},
            {"wide-row", WideRow(3000)},
            {"many-rows", ManyRows(60000)},
            {"formatted-paragraph", FormattedParagraph(60000)},
            {"long-paragraph", "{\\rtf1 " + std::string(60000, 'w') + "}"},
            {"deep-groups", std::string(20000, '{') + "\\rtf1 x" + std::string(20000, '}')}};
}

// Larger inputs would be cut short by the fuzzer.
constexpr uintmax_t MaxInputBytes = 65536;

void CopyCorpusFiles(const std::string& dir) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(KVELO_RTF_CORPUS, error)) {
        if (entry.is_regular_file() && entry.file_size() <= MaxInputBytes)
            std::filesystem::copy_file(entry.path(),
                                       dir + "/corpus-" + entry.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = kvelo::fuzz::SeedFolder(argc, argv);
    if (dir.empty()) return 1;
    for (const Seeds& seeds : {handWritten, Large()})
        for (const auto& [name, rtf] : seeds)
            kvelo::WriteFileAtomic(dir + "/" + name + ".rtf", rtf.data(), rtf.size());
    CopyCorpusFiles(dir);
    return 0;
}
