// Writes the seed inputs of fuzz_rtf_reader into a folder: small documents
// for each part of the dialect, and larger ones that reach size-dependent
// paths (long paragraphs, long tables, cells merged over many rows).
//   fuzz_rtf_reader_seeds OUT_DIR
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Seed = std::pair<std::string, std::string>; // file name, bytes

std::vector<Seed> SmallSeeds() {
    return {
        {"plain", R"({\rtf1 Hello\par world})"},
        {"hex", R"({\rtf1 a\'e0b\'CF\'f0\'00})"},
        {"unicode", R"({\rtf1\uc1 \u1055?\u1088?\uc2 \u20013??\u-3913?\u61623?\u0?})"},
        {"fonts", R"({\rtf1{\fonttbl{\f0\fcharset204 Arial;}{\f1 Courier;}})"
                  R"({\colortbl;\red255\green0\blue0;}\f0\fs20{\b\i\ul\cf1 x}\plain y})"},
        {"link", R"({\rtf1{\field{\*\fldinst HYPERLINK "doc.rtf" \\l "bm_A_b"}{\fldrslt link}})"
                 R"({\*\bkmkstart bm_Part_2}z})"},
        {"table", R"({\rtf1\trowd\trgaph108\clvmgf\clbrdrt\cellx1000\cellx2050*\pard\intbl a\cell)"
                  R"( b\cell\row\trowd\clvmrg\cellx1020\cellx3000\pard\intbl\cell c\cell\row)"
                  R"(\pard after})"},
        {"row-without-cells", R"({\rtf1 a\par\trowd\pard\intbl b\cell\row c})"},
        {"negative-left", R"({\rtf1\trowd\trleft-1000\cellx-500\cellx0\cellx500\pard\intbl A)"
                          R"(\cell B\cell C\cell\row})"},
        {"pict", R"({\rtf1{\pict\pngblip\picw2\pich2\picwgoal100\pichgoal100 89504e47})"
                 R"({\pict\wmetafile8\picw100\pich100 010009000003000000000000000000000000})"
                 R"({\pict\dibitmap0 2800000001000000010000000100080000000000}{\pict\bin3 abc}})"},
        {"pre", R"({\rtf1 a~b\par c\par d~e\line f\page g})"},
        {"skip", R"({\rtf1{\*\unknown x}{\info{\title t}}{\header h}{\*\shppict{\pict 00}})"
                 R"({\nonshppict x}})"},
    };
}

std::vector<Seed> LargeSeeds() {
    std::string merged = R"({\rtf1)";
    for (int row = 0; row < 2000; ++row)
        merged += std::string(row == 0 ? R"(\trowd\clvmgf)" : R"(\trowd\clvmrg)") +
                  R"(\cellx2000\cellx9000\pard\intbl m)" + std::to_string(row) +
                  R"(\cell c\cell\row)";
    std::string paragraph = R"({\rtf1 )";
    for (int word = 0; paragraph.size() < 60000; ++word)
        paragraph += (word % 7 == 0 ? R"({\b w} )" : "word ");
    std::string cells = R"({\rtf1)";
    for (int row = 0; cells.size() < 60000; ++row)
        cells += R"(\trowd\cellx500\cellx1000\cellx1500\pard\intbl a\cell b\cell c\cell\row)";
    return {{"merged-rows", merged + "}"},
            {"long-paragraph", paragraph + "}"},
            {"many-cells", cells + "}"}};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_rtf_reader_seeds OUT_DIR\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    for (const auto& seeds : {SmallSeeds(), LargeSeeds()})
        for (const auto& [name, bytes] : seeds)
            std::ofstream(out / (name + ".rtf"), std::ios::binary) << bytes;
    return 0;
}
