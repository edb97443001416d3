/*
 * Keeps a process-wide list of sub-commands and the input helpers they share. RegisterCommand
 * fills the list and Commands hands it to the dispatcher in main. LoadDocument and ReadInput both
 * treat "-" as standard input and turn any exception into a message on stderr and a false result,
 * so a command only has to map false to exit code 1. The core "text" and "roundtrip" commands load
 * through LoadDocument and write their result to standard output.
 */
#include "Commands.h"

#include "platform/Streams.h"
#include "rtfengine/model/PlainText.h"
#include "rtfengine/reader/RtfReader.h"
#include "rtfengine/writer/RtfWriter.h"

#include <cstdio>
#include <iostream>
#include <iterator>

namespace kvelo::rtftool {

namespace {

// A function-local static, so the list is already constructed when main registers the first
// command.
std::vector<TCommand>& Table() {
    static std::vector<TCommand> table;
    return table;
}

std::vector<uint8_t> ReadStandardInput() {
    std::vector<uint8_t> bytes;
    uint8_t buffer[64 * 1024];
    size_t n;
    // Reads in 64 KiB chunks until fread returns 0, which happens at end of input or on a read
    // error.
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
}

void WriteOut(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

int TextCommand(const std::vector<std::string>& args) {
    TSectionList doc;
    if (!LoadDocument(args[0], doc)) return 1;
    WriteOut(DocumentTextUtf8(doc));
    return 0;
}

int RoundtripCommand(const std::vector<std::string>& args) {
    TSectionList doc;
    if (!LoadDocument(args[0], doc)) return 1;
    WriteOut(WriteRtfString(doc, true, false));
    return 0;
}

} // namespace

void RegisterCommand(TCommand command) {
    // A linear search by name; replacing in place keeps the first registration's position, so an
    // editor-build "text" still appears where the core "text" was in the usage listing.
    for (TCommand& existing : Table())
        if (existing.Name == command.Name) {
            existing = std::move(command);
            return;
        }
    Table().push_back(std::move(command));
}
const std::vector<TCommand>& Commands() {
    return Table();
}

bool LoadDocument(const std::string& name, TSectionList& document) {
    try {
        if (name == "-") {
            const std::vector<uint8_t> bytes = ReadStandardInput();
            // Standard input is read into memory whole, while a named file is parsed as a stream.
            RtfParseBytes(document, bytes.data(), bytes.size());
        } else {
            TFileStream file(name);
            RtfParseStream(document, file);
        }
        return true;
    } catch (const std::exception& e) {
        std::cerr << "kvelo-rtf: " << name << ": " << e.what() << '\n';
        return false;
    }
}

bool ReadInput(const std::string& name, std::vector<uint8_t>& bytes) {
    try {
        bytes = name == "-" ? ReadStandardInput() : ReadWholeFile(name);
        return true;
    } catch (const std::exception& e) {
        std::cerr << "kvelo-rtf: " << name << ": " << e.what() << '\n';
        return false;
    }
}

void RegisterCoreCommands() {
    RegisterCommand({"text", "FILE", "print the plain text (UTF-8)", TextCommand});
    RegisterCommand({"roundtrip", "FILE", "read and write the RTF again", RoundtripCommand});
}

} // namespace kvelo::rtftool
