// Whether the desktop has an application for a file type, read from the XDG
// association files of a throw-away set of configuration and data folders.
#include "gui/DocumentLauncher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvelo;

namespace {

class DesktopApplicationsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    const char* const variables[4] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
                                      "XDG_DATA_DIRS"};
    QByteArray saved[4];

    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            saved[i] = qgetenv(variables[i]);
            const QString folder = dir.filePath(QLatin1String(variables[i]));
            QDir().mkpath(folder + QStringLiteral("/applications"));
            qputenv(variables[i], QFile::encodeName(folder));
        }
    }
    void TearDown() override {
        for (int i = 0; i < 4; ++i)
            saved[i].isNull() ? qunsetenv(variables[i]) : qputenv(variables[i], saved[i]);
    }
    void write(const char* variable, const QString& relative, const QByteArray& text) {
        QFile file(dir.filePath(QLatin1String(variable)) + QLatin1Char('/') + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

TEST_F(DesktopApplicationsTest, ATypeHasAnApplicationWhereAnAssociationFileNamesOne) {
    const QString mimeapps = QStringLiteral("mimeapps.list");
    const QString cache = QStringLiteral("applications/mimeinfo.cache");
    const QString desktop = QStringLiteral("applications/writer.desktop");
    const struct {
        const char* variable;
        QString file;
        QByteArray text;
        bool found;
    } cases[] = {
        {"XDG_CONFIG_HOME", mimeapps, "[Default Applications]\ntext/rtf=writer.desktop\n", true},
        {"XDG_CONFIG_DIRS", mimeapps, "[Added Associations]\ntext/rtf=writer.desktop;\n", true},
        {"XDG_CONFIG_HOME", mimeapps, "[Default Applications]\ntext/rtf=\n", false},
        {"XDG_CONFIG_HOME", mimeapps, "[Removed Associations]\ntext/rtf=writer.desktop\n", false},
        {"XDG_DATA_DIRS", cache, "[MIME Cache]\ntext/rtf=writer.desktop;\n", true},
        {"XDG_DATA_DIRS", cache, "[MIME Cache]\ntext/plain=editor.desktop;\n", false},
        {"XDG_DATA_HOME", desktop,
         "[Desktop Entry]\nName=Writer\nMimeType=application/rtf;text/rtf;\n", true},
        {"XDG_DATA_HOME", desktop, "[Desktop Action New]\nMimeType=text/rtf;\n", false},
    };
    for (const auto& c : cases) {
        write(c.variable, c.file, c.text);
        EXPECT_EQ(DesktopHasApplicationFor({QStringLiteral("text/rtf")}), c.found)
            << c.variable << " " << c.text.constData();
        QFile::remove(dir.filePath(QLatin1String(c.variable)) + QLatin1Char('/') + c.file);
    }
}

TEST_F(DesktopApplicationsTest, WithoutAnyApplicationTheLauncherSaysSoAndStartsNothing) {
    const QString path = dir.filePath(QStringLiteral("document-1.rtf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1 text}");
    file.close();
    EXPECT_EQ(DesktopLauncher().Open(path), LaunchResult::NoApplication);
}

} // namespace
