// Editor pictures converted to other picture forms: the previews of the
// picture conversion dialog and the "best form" clean-up conversion. Bitmaps
// are written with Qt's image writers; metafiles are drawn by the metafile
// player onto a white bitmap of their display size first.
#pragma once

#include "richedit/RichDocument.h"

#include <QImage>
#include <QSize>

#include <optional>

namespace kvelo::richedit {

// The forms a picture can be converted to, numbered as the conversion
// dialog's target list (Keep is "leave the picture as it is").
enum class TPictureForm : int { Keep = 0, Jpeg = 1, Png = 2, Gif = 3, Bmp = 4 };
constexpr int kPictureFormCount = 5;

// JPEG quality of every conversion (0..100).
constexpr int kJpegQuality = 90;

// Whether a picture can be written in `form` (Qt has no GIF writer).
bool CanConvertTo(TPictureForm form);

// The size the document shows the picture at, in pixels (its display size,
// else its own size); empty when unknown.
QSize PictureDisplaySize(const TRichPicture& picture);
bool IsMetafilePicture(const TRichPicture& picture);

// The picture as a bitmap: a bitmap picture decoded at its own size; a
// metafile played stretched onto a white bitmap of `metafileSize`. Null when
// the bytes are not a picture.
QImage PictureImage(const TRichPicture& picture, QSize metafileSize);

// The bytes the picture writes when saved.
qint64 PicSize(const TRichPicture& picture);

// `picture` converted to `form` (a metafile first drawn at `size`); the
// result keeps the name, tag and display size of the picture. None for Keep,
// for forms without a writer and for bytes that are not a picture.
std::optional<TRichPicture> ConvertTo(const TRichPicture& picture, QSize size, TPictureForm form);

// An image encoded as a picture of `form` (Png, Jpeg or Bmp); empty bytes
// when the form has no writer.
TRichPicture EncodePicture(const QImage& image, TPictureForm form);

// The smallest of the image as BMP, JPEG and PNG: JPEG replaces BMP only when
// strictly smaller, PNG replaces the smaller of the two only when strictly
// smaller still.
TRichPicture ConvertToBestFormat(const QImage& image);

// The form the dialog proposes for `sizes` (indexed by TPictureForm, Keep
// holding the unconverted size, negative for forms without a result): the
// smallest, the first one on ties, Keep unless a form is strictly smaller.
TPictureForm BestForm(const qint64 (&sizes)[kPictureFormCount]);

// `converted` in place of `original`: the picture's bytes, kind and extents
// from `converted`; everything else (name, tag, display size, vertical
// alignment, RTF goal sizes) from `original`.
QTextCharFormat ReplacedPictureFormat(const QTextCharFormat& original,
                                      const TRichPicture& converted);

} // namespace kvelo::richedit
