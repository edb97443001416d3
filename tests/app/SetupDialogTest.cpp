/*
 * Checks that applying the settings dialog leaves the installed kvel.ini in the program folder
 * byte for byte as it was, while the chosen language and font size go to kvel.ini under the
 * configuration folder and into the live settings.
 */
#include "app/Dialogs.h"
#include "platform/IniFile.h"
#include "view/CatalogueFixture.h"

#include <QComboBox>
#include <QSpinBox>

using namespace kvelo;
using kvelo::testing::CatalogueFixture;

namespace {

// Reads the whole file as raw bytes, so the comparison catches any change at all.
std::string fileText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// The settings dialog writes the user's choices under XDG_CONFIG_HOME; the
// program folder's kvel.ini stays as installed.
TEST_F(CatalogueFixture, SetupDialogWritesUnderTheXdgConfigFolderOnly) {
    writeUtf8("kvelo.rus", "[LANGUAGES]\nРусский=kvelo.rus\nEnglish=kvelo.eng\n");
    writeUtf8("kvelo.eng", "[LANGUAGES]\nРусский=kvelo.rus\nEnglish=kvelo.eng\n");
    writeUtf8("kvel.ini", "[Setup]\nTitle=Demo\n[SETUP]\nLANGUAGE=kvelo.rus\nFONTSIZE=12\n");
    // Taken before the dialog runs, to compare against afterwards.
    const std::string installed = fileText(root + "kvel.ini");
    openSettings();
    TFrmSetup setup;
    setup.Fill();
    // Index 1 of the language combo is the second entry of [LANGUAGES], which the checks below
    // expect to be kvelo.eng.
    setup.ComboLang()->setCurrentIndex(1);
    setup.EditFontSize()->setValue(15);
    setup.Apply();

    EXPECT_EQ(fileText(root + "kvel.ini"), installed);
    const TIniFile user(AppSettings().ConfigDir + "kvel.ini");
    EXPECT_EQ(user.ReadString("SETUP", "LANGUAGE", ""), "kvelo.eng");
    EXPECT_EQ(user.ReadInteger("SETUP", "FONTSIZE", 0), 15);
    EXPECT_EQ(AppSettings().LanguageFileName, "kvelo.eng");
    EXPECT_EQ(AppSettings().DefaultFontSize, 15);
}
