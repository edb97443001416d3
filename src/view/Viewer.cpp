/*
 * Builds the default clipboard payload for any frame's selection: plain text converted from code
 * page 1251, plus the RTF that SaveToStream writes for the clipboard.
 */
#include "Viewer.h"

#include "gui/QtText.h"
#include "platform/Streams.h"

#include <QMimeData>

namespace kvelo {

std::unique_ptr<QMimeData> IViewer::SelectionMimeData() {
    // No selection gives null before any stream is written.
    if (GetSelLength() == 0) return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setText(FromCp1251(GetSelText()));
    TMemoryStream rtf;
    SaveToStream(rtf, false, true, true);
    data->setData(
        QStringLiteral("text/rtf"),
        QByteArray(reinterpret_cast<const char*>(rtf.Memory()), static_cast<int>(rtf.Size())));
    return data;
}

} // namespace kvelo
