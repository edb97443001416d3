// The input of fuzz_program_folder: the files of a program folder, in the
// multi-file input format (see FuzzInput.h).
#pragma once

#include <cstddef>

namespace kvelo::fuzz {

enum ProgramFolderFile : size_t {
    BaseName,     // the base file's name in DATA/ (UTF-8); its companion's name follows
    SettingsFile, // "kvel.ini"
    DataInfoFile, // "DATA/Инфо.ini"
    BaseFile,
    CompanionFile, // the rest of the input
    ProgramFolderFileCount
};

} // namespace kvelo::fuzz
