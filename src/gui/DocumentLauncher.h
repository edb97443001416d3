// Hands a file to the desktop's default application for its type (the office
// suite for RTF and spreadsheets). The program uses DesktopLauncher; tests
// put a recorder in its place.
#pragma once

#include <QString>
#include <QStringList>

namespace kvelo {

enum class LaunchResult { Opened, NoApplication };

class IDocumentLauncher {
public:
    virtual ~IDocumentLauncher() = default;
    // Opens the existing file at the absolute `path` with the desktop's
    // application for its type. NoApplication when the desktop has none
    // registered for the type or could not be asked.
    virtual LaunchResult Open(const QString& path) = 0;
};

// The desktop's own launcher: the file's type looked up in the desktop's
// application associations, then QDesktopServices with a file: URL. The path
// only ever travels inside that URL, never through a shell.
IDocumentLauncher& DesktopLauncher();

// Whether some desktop application declares one of `mimeTypes`: the
// "Default Applications" and "Added Associations" of the mimeapps.list files
// and the mimeinfo.cache (or, without one, the MimeType of each .desktop file)
// of the XDG configuration and data folders.
bool DesktopHasApplicationFor(const QStringList& mimeTypes);

} // namespace kvelo
