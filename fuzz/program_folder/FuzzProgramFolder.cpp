// libFuzzer target of a whole program folder made from the input (see
// ProgramFolderInput.h). The settings are computed and the catalogue
// assembled as at start; then the folder is walked as kvelo-query walks it:
// the bases listed, the whole tree expanded, every document's info, one
// document's body, a few searches, the type and organ lists. Documented
// failures (std::runtime_error, as kvelo-query reports them) are fine; a
// crash, a hang, a leak or any other exception is a finding.
#include "FuzzInput.h"
#include "ProgramFolderInput.h"

#include "bases/BaseFormat.h"
#include "bases/Catalogue.h"
#include "bases/IdList.h"
#include "query/QueryCommands.h"
#include "settings/Settings.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kvelo::fuzz::Bytes;
using Args = std::vector<std::string>;

kvelo::SettingsPaths paths;

// A plain file name from the input, or a main base's name.
std::string BaseFileName(const Bytes& bytes) {
    const std::string name(bytes.begin(), bytes.end());
    const bool plain = !name.empty() && name.size() <= 200 && name != "." && name != ".." &&
                       name.find_first_of(std::string("/\0", 2)) == std::string::npos;
    return plain ? name : "main.phb";
}

void WriteProgramFolder(const std::vector<Bytes>& files) {
    using namespace kvelo::fuzz;
    const std::string dataDir = paths.programDir + "/DATA";
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
    WriteOrRemove(paths.programDir + "/kvel.ini", files[SettingsFile]);
    WriteOrRemove(dataDir + "/Инфо.ini", files[DataInfoFile]);
    const std::string basePath = dataDir + "/" + BaseFileName(files[BaseName]);
    WriteOrRemove(basePath, files[BaseFile]);
    WriteOrRemove(kvelo::CompanionFileName(basePath), files[CompanionFile]);
}

void Run(kvelo::Catalogue& catalogue, void (*command)(kvelo::query::CommandContext&), Args args) {
    static std::ostream discard(nullptr);
    kvelo::query::CommandContext context{catalogue, std::move(args), discard};
    try {
        command(context);
    } catch (const std::runtime_error&) {
    }
}

void Walk(kvelo::Catalogue& catalogue) {
    using namespace kvelo::query;
    Run(catalogue, RunBases, {});
    Run(catalogue, RunTree, {"--expand-all", "--json"});
    kvelo::TIdList ids;
    try {
        catalogue.Bases().ListAllDocs(ids);
    } catch (const std::runtime_error&) {
    }
    for (size_t i = 0; i < ids.Count(); ++i)
        Run(catalogue, RunInfo, {std::to_string(ids[i])});
    if (!ids.Empty()) Run(catalogue, RunCat, {std::to_string(ids[0])});
    for (const Args& query :
         {Args{"--title", "тре"}, Args{"--title", "закон", "--whole"}, Args{"--text", "закон"},
          Args{"--number", "1"}, Args{"--regnumber", "R"}, Args{"--type", "1", "--valid"}})
        Run(catalogue, RunFind, query);
    Run(catalogue, RunTypes, {});
    Run(catalogue, RunOrgans, {});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string workDir = kvelo::fuzz::MakeWorkDir("fuzz_program_folder");
    paths.programDir = workDir + "/prog";
    paths.programName = "kvelo-query";
    paths.dataHome = workDir + "/home";
    paths.configHome = workDir + "/config";
    paths.tempRoot = workDir + "/tmp";
    for (const std::string& dir : {paths.programDir, paths.tempRoot})
        fs::create_directories(dir);
    std::cerr.rdbuf(nullptr); // "find" tells of an empty result there
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteProgramFolder(kvelo::fuzz::SplitInput(data, size, kvelo::fuzz::ProgramFolderFileCount));
    kvelo::CreateIniFiles(paths);
    kvelo::NextSplashPicture(kvelo::AppSettings().DataDir, kvelo::AppSettings().ConfigDir);
    try {
        kvelo::Catalogue catalogue(kvelo::CatalogueOptionsFromSettings());
        Walk(catalogue);
    } catch (const std::runtime_error&) {
    }
    kvelo::FreeIniFiles();
    return 0;
}
