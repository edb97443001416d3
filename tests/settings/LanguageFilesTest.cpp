/*
 * Loads each of the three shipped language files from KVELO_LANG_DIR and checks them against the
 * keys the program reads. Every key in the three lists must have a non-empty value under
 * [Strings]. The LANGUAGES section must name the three files in a fixed order. The format strings
 * must still contain their printf placeholders.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

using namespace kvelo;

// Every message the program shows by key must exist in every language file,
// and every file must list the languages for the settings dialog.
TEST(LanguageFiles, EveryFileHasEveryMessageKeyAndTheLanguageList) {
    // The program asks for these under [Strings] with this exact spelling. Adding a message the
    // program shows means adding its key here and to all three files.
    const char* keys[] = {
        "Base", "DateRenew", "DocCount", "FindNo", "askFind", "changeDoc", "compRestart",
        "dblBook", "delBook", "delDoc", "delFolder", "docExcl", "errBase", "errCmd",
        "errCreateLevel", "errTree", "findDoc", "infFolder", "kvlBase", "newDoc", "newFolder",
        "noDocument", "noEdit", "noFind", "noLocFind", "noReqizit", "orgnDoc", "resFind",
        "saveChange", "skippedBases", "typeDoc", "usrBase", "usrBook", "errUserFolder",
        "restoreBook", "errBookSave", "errBookRestore", "userDocFromBak", "userDocPartial",
        "errSave", "rtfFilter",
    };
    // Why a main-window command is disabled.
    const char* reasons[] = {
        "whyNoWindow",    "whyNoDocument",  "whyNoSelection", "whyProtected", "whyNotEditable",
        "whyNotModified", "whyNoClipboard", "whyNoHistory",   "whyNoNode",    "whyTreeEnd",
        "whyNoResults",   "whyNotHere",     "notReady",
    };
    // The editor frame's dialogs.
    const char* editor[] = {
        "rvDropAsk", "rvDropObject", "rvDropPictureLink", "rvDropPictureEmbed",
        "rvDropPictureTitleLink", "rvDropDocTitleLink", "rvDropCopyContent",
        "rvDropSelectionLink", "rvParagraph", "rvAlignment", "rvAlignLeft", "rvAlignCenter",
        "rvAlignRight", "rvAlignJustify", "rvIndentLeft", "rvIndentRight", "rvIndentFirst",
        "rvSpaceBefore", "rvSpaceAfter", "rvLineSpacing", "rvBorder", "rvBorderLeft",
        "rvBorderTop", "rvBorderRight", "rvBorderBottom", "rvBorderWidth", "rvBorderColor",
        "rvSymbol", "rvTableSize", "rvPictureTitle", "rvPictureFilter", "rvBackground",
    };
    // Every check runs once per file, and the failure text names the file and key so that one
    // missing translation is easy to find.
    for (const char* file : {"kvelo.rus", "kvelo.uz", "kvelo.eng"}) {
        const TIniFile lang(std::string(KVELO_LANG_DIR) + "/" + file);
        for (const char* key : keys)
            EXPECT_FALSE(lang.ReadString("Strings", key, "").empty()) << file << ": " << key;
        for (const char* key : reasons)
            EXPECT_FALSE(lang.ReadString("Strings", key, "").empty()) << file << ": " << key;
        for (const char* key : editor)
            EXPECT_FALSE(lang.ReadString("Strings", key, "").empty()) << file << ": " << key;
        // The values must come in the order that LanguageIndexOf numbers these names, 0 to 2,
        // since the settings dialog lists them by position.
        const auto languages = lang.ReadSectionValues("LANGUAGES");
        // ASSERT ends the whole test here, for the remaining files too, so the indexing below
        // never reads past the list.
        ASSERT_EQ(languages.size(), 3u) << file;
        EXPECT_EQ(languages[0].second, "kvelo.rus");
        EXPECT_EQ(languages[1].second, "kvelo.uz");
        EXPECT_EQ(languages[2].second, "kvelo.eng");
        // The format strings keep their one placeholder.
        EXPECT_NE(lang.ReadString("Strings", "FindNo", "").find("%d"), std::string::npos) << file;
        EXPECT_NE(lang.ReadString("Strings", "findDoc", "").find("%d"), std::string::npos) << file;
        EXPECT_NE(lang.ReadString("Strings", "noLocFind", "").find("%s"), std::string::npos)
            << file;
        // Each of these messages expects a string argument.
        for (const char* key : {"errUserFolder", "userDocFromBak", "userDocPartial", "errSave"})
            EXPECT_NE(lang.ReadString("Strings", key, "").find("%s"), std::string::npos)
                << file << ": " << key;
        // The results of the export and import of the user's documents.
        for (const char* key : {"usrExported", "usrImported"})
            EXPECT_NE(lang.ReadString("Strings", key, "").find("%d"), std::string::npos)
                << file << ": " << key;
        EXPECT_NE(lang.ReadString("Strings", "usrTransferFailed", "").find("%s"), std::string::npos)
            << file;
    }
}
