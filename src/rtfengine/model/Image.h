// An inline picture of a paragraph: the picture bytes as the RTF carried them
// and the sizes the reader computed. Decoding and drawing are the layout's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvelo {

// Picture kinds, numbered as the reader's picture state numbers them.
enum class TPictureKind : uint8_t {
    Emf = 0,         // \emfblip, and a \pict without a kind keyword
    Png = 1,         // \pngblip
    Jpeg = 2,        // \jpegblip
    MacPict = 3,     // \macpict (not kept by the reader)
    Os2Metafile = 4, // \pmmetafile (not kept by the reader)
    Wmf = 5,         // \wmetafileN: Windows metafile records without a placeable header
    Dib = 6,         // \dibitmap: stored as a complete BMP file (14-byte "BM" header + DIB)
    Ddb = 7,         // \wbitmap / \picbmp: raw device-dependent bitmap bits
};

using TPictureBytes = std::shared_ptr<const std::vector<uint8_t>>;

enum class TImageVAlign : uint8_t { Top = 0, Middle = 1, Bottom = 2 };

struct TImageObj {
    int32_t TextIndex = 0; // index of its placeholder character (4) in the paragraph text

    TPictureKind Kind = TPictureKind::Emf;
    TPictureBytes Bytes; // shared by clones; never null once the reader made the image

    // Extents as written: \picw/\pich (pixels for bitmaps, 0.01 mm for metafiles),
    // \picwgoal/\pichgoal (twips), \picscalex/\picscaley (percent).
    int32_t PicW = 0;
    int32_t PicH = 0;
    int32_t PicWGoalTwips = 0;
    int32_t PicHGoalTwips = 0;
    int32_t ScaleXPercent = 100;
    int32_t ScaleYPercent = 100;
    int32_t MetafileMappingMode = 1; // \wmetafileN, 1..8
    // Bitmap format of a Ddb (\wbmbitspixel, \wbmplanes, \wbmwidthbytes).
    int32_t BitsPerPixel = 1;
    int32_t Planes = 1;
    int32_t WidthBytes = 0;

    // Display size the reader computed from the goal sizes (or from the
    // metafile extents); 0 when the picture's own size is to be used.
    int32_t DisplayWidthPx = 0;
    int32_t DisplayHeightPx = 0;

    TImageVAlign VAlign = TImageVAlign::Bottom;
    bool NoLinkFrame = true;
    int32_t HSpacePx = 5;
    std::string AltText;

    size_t ByteCount() const { return Bytes ? Bytes->size() : 0; }
};

// The images of a paragraph, ordered by TextIndex. Few paragraphs have any,
// so an empty list is one null pointer; copies are deep (the picture bytes
// stay shared).
class TImageList {
public:
    TImageList() = default;
    TImageList(const TImageList& other) { *this = other; }
    TImageList(TImageList&&) noexcept = default;
    TImageList& operator=(const TImageList& other) {
        images_ =
            other.empty() ? nullptr : std::make_unique<std::vector<TImageObj>>(*other.images_);
        return *this;
    }
    TImageList& operator=(TImageList&&) noexcept = default;

    std::size_t size() const { return images_ ? images_->size() : 0; }
    bool empty() const { return size() == 0; }
    const TImageObj* begin() const { return images_ ? images_->data() : nullptr; }
    const TImageObj* end() const { return begin() + size(); }
    TImageObj* begin() { return images_ ? images_->data() : nullptr; }
    TImageObj* end() { return begin() + size(); }
    const TImageObj& operator[](std::size_t i) const { return (*images_)[i]; }
    TImageObj& operator[](std::size_t i) { return (*images_)[i]; }
    const TImageObj& at(std::size_t i) const;
    TImageObj& back() { return images_->back(); }

    void push_back(TImageObj image) {
        if (!images_) images_ = std::make_unique<std::vector<TImageObj>>();
        images_->push_back(std::move(image));
    }

private:
    std::unique_ptr<std::vector<TImageObj>> images_; // null while empty
};

inline const TImageObj& TImageList::at(std::size_t i) const {
    if (i >= size()) throw std::out_of_range("TImageList::at");
    return (*images_)[i];
}

} // namespace kvelo
