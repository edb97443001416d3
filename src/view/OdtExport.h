// Documents as OpenDocument text (ODT), LibreOffice's own format: the RTF is
// read into an editor document by the editor's RTF bridge, its pictures
// become images (metafiles drawn by our player), and Qt's ODF writer writes it.
#pragma once

#include <QByteArray>

namespace kvelo {

// The ODT file of the RTF `rtf`. Links and bookmarks are left out: their
// targets are documents of this program. Throws ERtfError on unreadable RTF.
QByteArray RtfToOdt(const QByteArray& rtf);

} // namespace kvelo
