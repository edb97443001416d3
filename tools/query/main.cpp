// kvelo-query [--root DIR] [--user-dir DIR] COMMAND ...: opens the catalogue
// of a program folder (default: the executable's folder; bases in DIR/DATA/)
// and the user's folder without a display and answers one command. Only
// "user import" writes (to the user folder); every other command creates
// nothing, not even a missing user folder. Exit 0 on success, 1 with a
// message on stderr for a bad argument or an unknown id.
#include "QueryCommands.h"

#include "bases/Catalogue.h"
#include "platform/Cp1251.h"
#include "settings/Settings.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <unistd.h>

namespace {

using namespace kvelo::query;

const std::map<std::string, void (*)(CommandContext&)> commands = {
    {"bases", RunBases},   {"tree", RunTree}, {"info", RunInfo},
    {"cat", RunCat},       {"find", RunFind}, {"types", RunTypes},
    {"organs", RunOrgans}, {"user", RunUser}, {"bookmarks", RunBookmarks}};

// Every command may be preceded by --root DIR (the program folder) and
// --user-dir DIR (the user folder instead of the default one).
const char* const usage =
    "usage: kvelo-query [--root DIR] [--user-dir DIR] bases\n"
    "       kvelo-query [--root DIR] tree [--expand-all] [--json]\n"
    "       kvelo-query [--root DIR] info ID [--json]\n"
    "       kvelo-query [--root DIR] cat ID\n"
    "       kvelo-query [--root DIR] find [--number X | --regnumber X]\n"
    "           [--type CODE]... [--organ CODE]... [--title WORDS [--whole]]\n"
    "           [--text WORDS [--whole]] [--forms] [--date D | --date FROM TO]\n"
    "           [--valid | --invalid] [--base FILE]... [--json]\n"
    "       kvelo-query [--root DIR] types | organs\n"
    "       kvelo-query [--root DIR] [--user-dir DIR] user [--json] | bookmarks [--json]\n"
    "       kvelo-query [--root DIR] [--user-dir DIR] user export DIR | user import DIR\n";

std::string executableFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    const std::string exe(path, size_t(n));
    return exe.substr(0, exe.find_last_of('/'));
}

std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

int run(int argc, char** argv) {
    std::string root = executableFolder();
    std::string userDir;
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--root") == 0)
            root = argv[i + 1];
        else if (std::strcmp(argv[i], "--user-dir") == 0)
            userDir = withSlash(argv[i + 1]);
        else
            break;
    }
    if (i >= argc || !commands.count(argv[i]))
        throw QueryError(i < argc ? std::string("unknown command: ") + argv[i] : "no command");
    const auto command = commands.at(argv[i]);
    const bool writes = std::strcmp(argv[i], "user") == 0 && i + 1 < argc &&
                        std::strcmp(argv[i + 1], "import") == 0;
    // The user folder of the program itself, so its documents are the ones shown.
    kvelo::SettingsPaths paths;
    paths.programDir = root;
    paths.readOnly = !writes;
    kvelo::CreateIniFiles(paths);
    kvelo::CatalogueOptions options = kvelo::CatalogueOptionsFromSettings();
    options.restoreCompanions = false; // a query never changes the program folder
    options.userReadOnly = !writes;
    if (!userDir.empty()) {
        options.userDir = userDir;
        options.userProgramRange = userDir == kvelo::AppSettings().ProgramDir;
    }
    kvelo::Catalogue catalogue(options);
    for (const kvelo::SkippedBaseFile& skipped : catalogue.SkippedFiles())
        std::cerr << "kvelo-query: base file not opened: " << skipped.fileName << ": "
                  << kvelo::cp1251::toUtf8(skipped.reason) << '\n';
    CommandContext context{catalogue, {argv + i + 1, argv + argc}, std::cout};
    command(context);
    if (!writes) {
        // Nothing is left to write: the system frees the catalogue's memory
        // and maps at exit faster than its destructors would.
        std::cout.flush();
        std::_Exit(0);
    }
    kvelo::FreeIniFiles();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const QueryError& e) {
        std::cerr << "kvelo-query: " << e.what() << '\n' << usage;
    } catch (const std::exception& e) {
        std::cerr << "kvelo-query: " << e.what() << '\n';
    }
    return 1;
}
