// Writes seed inputs for fuzz_ini_file into a folder: the language files and
// settings files of the program folder in the build tree, files with the
// shapes INI files take in the wild, and files large enough for lookups that
// are not indexed to be slow.
//   fuzz_ini_file_seeds OUT_DIR
#include "FuzzInput.h"
#include "platform/Streams.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Seeds = std::vector<std::pair<std::string, std::string>>;

const Seeds handWritten = {
    {"crlf-bom",
     "\xEF\xBB\xBF[Strings]\r\nA=1\r\nb = \"quoted\" \r\n\r\n[FrmMain]\r\nCaption=x\r\n"},
    {"no-final-eol", "[Strings]\nA=1\n[FrmMain]\nBtnOK.Caption=OK"},
    {"duplicates", "[strings]\nk=1\nK=2\n[Strings]\nk=3\n[ Strings ]\n k = 4 \n"},
    {"odd-lines", "top=before\n; comment\n# comment\n[a]b]\n=x\n[x=1\n[]\nkey\n[c]\nv=a=b\n"},
    {"forms", "[FormFind]\nCaption=Find\nBtnOK.Caption=OK\nBtnOK.Hint=go\nEdit.Text=t\n"
              "Menu.Sub.Caption=m\n.Caption=x\nCAPTION=y\n"},
};

// `count` keys in "Strings", and one form with `count` / 4 components.
std::string ManyKeys(int count) {
    std::string text = "[Strings]\n";
    for (int i = 0; i < count; ++i)
        text += "Msg" + std::to_string(i) + "=text " + std::to_string(i) + "\n";
    text += "[FrmMain]\n";
    for (int i = 0; i < count / 4; ++i)
        text += "Item" + std::to_string(i) + ".Caption=c" + std::to_string(i) + "\n";
    return text;
}

std::string ManySections(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "[Form" + std::to_string(i) + "]\nCaption=f\nA.Hint=h\n";
    return text;
}

const Seeds large = {{"many-keys", ManyKeys(20000)}, {"many-sections", ManySections(3000)}};

// The program folder's own INI files: the language files, kvel.ini, Инфо.ini.
void CopyProgramFiles(const std::string& dir) {
    const std::filesystem::path program = KVELO_PROGRAM_FOLDER;
    for (const char* name : {"kvelo.rus", "kvelo.uz", "kvelo.eng", "kvel.ini", "DATA/Инфо.ini"}) {
        std::error_code error;
        const auto from = program / name;
        std::filesystem::copy_file(from, dir + "/program-" + from.filename().string(),
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) std::fprintf(stderr, "skipped %s: %s\n", from.c_str(), error.message().c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = kvelo::fuzz::SeedFolder(argc, argv);
    if (dir.empty()) return 1;
    for (const Seeds& seeds : {handWritten, large})
        for (const auto& [name, text] : seeds)
            kvelo::WriteFileAtomic(dir + "/" + name + ".ini", text.data(), text.size());
    CopyProgramFiles(dir);
    return 0;
}
