// ReadBookmarks: the bookmark names of a body without showing it.
#include "richedit/NativeFormat.h"
#include "richedit/RichDocument.h"
#include "richedit/RtfBridge.h"

#include "platform/Cp1251.h"
#include "rtfengine/reader/RtfReader.h"

#include <QTextBlock>
#include <QTextDocument>

namespace kvelo::richedit {

namespace {

QStringList NativeBookmarks(const QByteArray& body) {
    QStringList names;
    QTextDocument document;
    ReadNative(body, document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (IsCheckpoint(it.fragment().charFormat()))
                for (int i = 0; i < it.fragment().length(); ++i)
                    names += it.fragment().charFormat().stringProperty(CheckpointName);
    return names;
}

// Names as the RTF writes them, in reading order; a damaged body gives the
// names read before the damage.
QStringList RtfBookmarks(const QByteArray& body) {
    QStringList names;
    TSectionList model;
    TRtfReadOptions options;
    options.KeepBookmarkNames = true;
    options.OnBookmark = [&names](const std::string& name) {
        names += QString::fromStdString(cp1251::toUtf8(name));
    };
    try {
        RtfParseBytes(model, body.constData(), static_cast<size_t>(body.size()), options);
    } catch (const ERtfError&) {
    }
    return names;
}

} // namespace

QStringList ReadBookmarks(const QByteArray& body) {
    return IsNativeBody(body) ? NativeBookmarks(body) : RtfBookmarks(body);
}

} // namespace kvelo::richedit
