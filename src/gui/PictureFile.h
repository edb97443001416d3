// Pictures read from the program and DATA folders. The bytes come through the
// platform's file reader, which refuses named pipes and devices at once, so a
// hostile folder cannot stall the program while it loads a picture.
#pragma once

#include <QPixmap>
#include <string>

namespace kvelo {

// The picture in the file at `path` (UTF-8); a null pixmap when the file is
// not a regular file or not a picture.
QPixmap ReadPictureFile(const std::string& path);

} // namespace kvelo
