// The files the office commands hand to the desktop's programs: documents,
// the working document that selections are added to, and attached tables,
// written atomically into the private temporary folder under names of our
// own making (never a document's title).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvelo {

class TFrmView;

// What a document window hands over: RTF, or the picture of a picture window.
struct TOfficeDocument {
    std::vector<uint8_t> bytes;
    std::string extension; // with the dot: ".rtf", ".png" ...
};

// The document of `view` (only its selection when `selectionOnly`) as RTF; a
// picture window gives its picture with the extension of the picture's kind.
TOfficeDocument DocumentForOffice(TFrmView& view, bool selectionOnly);

// A picture window's picture as RTF: one paragraph that holds it (PNG and
// JPEG as they are, metafiles without their placeable header, other bitmaps
// as PNG). Throws std::runtime_error when the picture cannot be read.
std::vector<uint8_t> PictureAsRtf(const TOfficeDocument& picture);

// The document of `view` (only its selection when `selectionOnly`) as RTF,
// a picture window's picture included (PictureAsRtf).
std::vector<uint8_t> DocumentAsRtf(TFrmView& view, bool selectionOnly);

// `sourceType` of a base as a file extension with the dot: letters and digits
// only, at most 8 of them; ".bin" when nothing of it is usable.
std::string ExtensionOfSourceType(std::string_view sourceType);

class TOfficeFiles {
public:
    // `folder`: the private temporary folder, with a trailing '/'.
    explicit TOfficeFiles(std::string folder) : folder_(std::move(folder)) {}

    // Writes a new file "<stem>-N<extension>" (N counts up over this run) and
    // returns its path; `readOnly` leaves it without write permission, so the
    // office program opens it read-only.
    std::string WriteNew(std::string_view stem, std::string_view extension,
                         const std::vector<uint8_t>& bytes, bool readOnly = false);

    // Adds the RTF `fragment` at the end of this run's working document
    // ("additions.rtf"), made on the first call: both are read, their bodies
    // joined (fonts and bookmarks kept) and one document written. Returns its
    // path. Throws ERtfError when the fragment is not readable RTF.
    std::string AppendToWorkingDocument(const std::vector<uint8_t>& fragment);

    std::string WorkingDocumentPath() const { return folder_ + "additions.rtf"; }

private:
    std::string folder_;
    int count_ = 0;
};

} // namespace kvelo
