/*
 * Decides whether to open a file by matching its MIME type hierarchy against the types that the
 * XDG association files give to some application. Only then is a file: URL handed to
 * QDesktopServices. A small key-file reader parses the association files, and they are read afresh
 * on every check, so nothing is cached between launches.
 */
#include "DocumentLauncher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

namespace kvelo {
namespace {

// The lines of a desktop key file as sections of key=value pairs; `visit`
// gets (section, key, value) for every pair.
template <class Visit> void readKeyFile(const QString& path, Visit visit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    QString section;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // The section keeps its brackets, so callers compare against names such as "[MIME
            // Cache]".
            section = line;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines with no '=' or starting with one are skipped; the value keeps any spaces that
        // follow the '='.
        if (equals > 0) visit(section, line.left(equals).trimmed(), line.mid(equals + 1));
    }
}

bool hasApplications(const QString& list) {
    // An empty list or only semicolons names no application: "a.desktop;" counts, ";;" does not.
    return !QString(list).remove(QLatin1Char(';')).trimmed().isEmpty();
}

// The types that mimeapps.list or mimeinfo.cache at `path` give an application.
void addAssociatedTypes(const QString& path, QSet<QString>& types) {
    static const QStringList sections = {QStringLiteral("[Default Applications]"),
                                         QStringLiteral("[Added Associations]"),
                                         QStringLiteral("[MIME Cache]")};
    readKeyFile(path, [&](const QString& section, const QString& key, const QString& value) {
        // Only these three sections count; each key is a MIME type and its value lists
        // applications.
        if (sections.contains(section) && hasApplications(value)) types.insert(key);
    });
}

// The types the .desktop files of `folder` declare (for folders without a cache).
void addDesktopFileTypes(const QString& folder, QSet<QString>& types) {
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable);
    for (const QString& name : files)
        readKeyFile(folder + QLatin1Char('/') + name,
                    [&](const QString& section, const QString& key, const QString& value) {
                        // A MimeType value "text/rtf;application/rtf;" yields two types; the empty
                        // piece after the last ';' is dropped.
                        if (section == QLatin1String("[Desktop Entry]") &&
                            key == QLatin1String("MimeType"))
                            for (const QString& type : value.split(QLatin1Char(';')))
                                if (!type.trimmed().isEmpty()) types.insert(type.trimmed());
                    });
}

QSet<QString> associatedTypes() {
    QSet<QString> types;
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        addAssociatedTypes(folder + QStringLiteral("/mimeapps.list"), types);
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        addAssociatedTypes(folder + QStringLiteral("/mimeapps.list"), types);
        const QString cache = folder + QStringLiteral("/mimeinfo.cache");
        // A folder's .desktop files are read only when the folder has no mimeinfo.cache.
        if (QFile::exists(cache))
            addAssociatedTypes(cache, types);
        else
            addDesktopFileTypes(folder, types);
    }
    return types;
}

// The type of the file, its aliases and every type it inherits from: a
// desktop opens a file with an application of any of them.
QStringList typesOf(const QString& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QStringList types{type.name()};
    types += type.aliases();
    types += type.allAncestors();
    return types;
}

class DesktopDocumentLauncher : public IDocumentLauncher {
public:
    LaunchResult Open(const QString& path) override {
        // openUrl can still fail after the type check, and that is also reported as NoApplication.
        if (!DesktopHasApplicationFor(typesOf(path))) return LaunchResult::NoApplication;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? LaunchResult::Opened
                                                                    : LaunchResult::NoApplication;
    }
};

} // namespace

bool DesktopHasApplicationFor(const QStringList& mimeTypes) {
    // Returns true at the first of the given types, aliases and ancestors included, that any
    // application claims.
    const QSet<QString> associated = associatedTypes();
    for (const QString& type : mimeTypes)
        if (associated.contains(type)) return true;
    return false;
}

IDocumentLauncher& DesktopLauncher() {
    static DesktopDocumentLauncher launcher;
    return launcher;
}

} // namespace kvelo
