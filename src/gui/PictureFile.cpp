/*
 * Reads the whole file through the platform reader and decodes the bytes; a read error or
 * undecodable data both give a null pixmap.
 */
#include "PictureFile.h"

#include "platform/Streams.h"

namespace kvelo {

QPixmap ReadPictureFile(const std::string& path) {
    QPixmap picture;
    try {
        const std::vector<uint8_t> bytes = ReadWholeFile(path);
        picture.loadFromData(bytes.data(), static_cast<uint>(bytes.size()));
    } catch (const EStreamError&) {
        return QPixmap();
    }
    return picture;
}

} // namespace kvelo
