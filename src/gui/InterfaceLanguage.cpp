#include "InterfaceLanguage.h"

#include "QtText.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <vector>

namespace kvelo {
namespace {

// Qt's texts as our language file gives them: section "QtStrings", key
// "<context>/<source text>". Installed last, so it is asked first; it fills
// the gaps of Qt's catalogues (Uzbek has none) and may override them.
class LanguageFileTranslator : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*,
                      int) const override {
        const TIniFile* file = AppSettings().LanguageFile.get();
        if (!file || !context || !sourceText) return {};
        const std::string key =
            std::string(context) + '/' + ToCp1251(QString::fromUtf8(sourceText));
        const std::string text = file->ReadString("QtStrings", key, "");
        // A null result lets the next translator (Qt's own) answer.
        return text.empty() ? QString() : FromCp1251(text);
    }
};

std::vector<std::unique_ptr<QTranslator>>& installed() {
    static std::vector<std::unique_ptr<QTranslator>> translators;
    return translators;
}

void loadTranslations() {
    for (const auto& translator : installed())
        QCoreApplication::removeTranslator(translator.get());
    installed().clear();
    const QLocale locale = InterfaceLocale();
    QLocale::setDefault(locale);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    // "qt_<lang>" bundles qtbase and the other modules' catalogues.
    if (translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(translator.get()))
        installed().push_back(std::move(translator));
    installed().push_back(std::make_unique<LanguageFileTranslator>());
    QCoreApplication::installTranslator(installed().back().get());
}

} // namespace

QLocale InterfaceLocale() {
    switch (AppSettings().LanguageIndex) {
    case 0:
        return QLocale(QLocale::Russian, QLocale::Russia);
    case 1:
        return QLocale(QLocale::Uzbek, QLocale::LatinScript, QLocale::Uzbekistan);
    default:
        return QLocale(QLocale::English, QLocale::UnitedStates);
    }
}

void InstallQtTranslations() {
    static bool hooked = false;
    loadTranslations();
    if (!hooked) OnLanguageChanged(loadTranslations);
    hooked = true;
}

} // namespace kvelo
