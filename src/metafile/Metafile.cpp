/*
 * Recognises metafile bytes and plays them, trying EMF first and WMF otherwise. An empty target
 * draws nothing and only reports whether the bytes are a metafile.
 */
#include "metafile/Metafile.h"

#include "metafile/Players.h"

namespace kvelo::metafile {

MetafileInfo metafileInfo(const std::uint8_t* bytes, std::size_t size) {
    const ByteView view(bytes, size);
    const MetafileInfo emf = emfInfo(view);
    return emf.isMetafile() ? emf : wmfInfo(view);
}

bool playMetafile(const std::uint8_t* bytes, std::size_t size, QPainter& painter,
                  const QRectF& target) {
    const ByteView view(bytes, size);
    if (target.isEmpty()) return metafileInfo(bytes, size).isMetafile();
    if (emfInfo(view).isMetafile()) return playEmf(view, painter, target);
    return playWmf(view, painter, target);
}

} // namespace kvelo::metafile
