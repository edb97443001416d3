// The metafile pictures of the RTF corpus, as our RTF reader keeps them
// (a \wmetafile without its placeable header). For tests and benchmarks.
#pragma once

#include "rtfengine/model/Document.h"
#include "rtfengine/model/Table.h"
#include "rtfengine/reader/RtfReader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kvelo::metafile::testing {

struct CorpusPicture {
    std::string name; // file name and picture number
    TPictureBytes bytes;
    // Display size in the document at 96 dpi: the reader's, else the picture
    // extents (0.01 mm); 0 when the document gives none.
    int widthPx = 0;
    int heightPx = 0;
};

inline CorpusPicture pictureOf(const TImageObj& image, const std::string& name) {
    CorpusPicture picture{name, image.Bytes, image.DisplayWidthPx, image.DisplayHeightPx};
    if (picture.widthPx <= 0 || picture.heightPx <= 0) {
        picture.widthPx = static_cast<int>(image.PicW * 96LL / 2540);
        picture.heightPx = static_cast<int>(image.PicH * 96LL / 2540);
    }
    return picture;
}

inline void collectPictures(const TCell& cell, const std::string& file,
                            std::vector<CorpusPicture>& out) {
    for (const auto& block : cell.Blocks) {
        if (const auto* table = dynamic_cast<const TRtfTable*>(block.get())) {
            table->ForEachContentCell(
                [&](const TCellObj& c) { collectPictures(c.Content, file, out); });
        } else if (const auto* section = dynamic_cast<const TSection*>(block.get())) {
            for (const TImageObj& image : section->Images)
                if (image.Kind == TPictureKind::Emf || image.Kind == TPictureKind::Wmf)
                    out.push_back(pictureOf(image, file + " #" + std::to_string(out.size())));
        }
    }
}

inline std::vector<CorpusPicture> corpusMetafiles(const std::string& corpusDir) {
    namespace fs = std::filesystem;
    std::vector<CorpusPicture> pictures;
    const fs::path folder = fs::path(corpusDir) / "rtf" / "files";
    std::error_code error;
    if (!fs::is_directory(folder, error)) return pictures;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, error))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        if (data.find("\\wmetafile") == std::string::npos &&
            data.find("\\emfblip") == std::string::npos)
            continue;
        TSectionList document;
        try {
            RtfParseBytes(document, data.data(), data.size());
        } catch (const std::exception&) {
            // what was read before the error stays in the document
        }
        collectPictures(document, file.filename().string(), pictures);
    }
    return pictures;
}

} // namespace kvelo::metafile::testing
