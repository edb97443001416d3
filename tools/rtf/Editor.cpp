// kvelo-rtf native / rtf: conversions between RTF and the editor's native
// format through the same bridge the editor uses, and a "text" command that
// reads native bodies as well as RTF (told apart by their first bytes). The
// editor's document needs Qt's font machinery: it runs on the offscreen
// platform unless QT_QPA_PLATFORM names another, so no display is needed. Outputs are written atomically.
#include "Commands.h"

#include "platform/Streams.h"
#include "richedit/NativeFormat.h"
#include "richedit/RtfBridge.h"
#include "rtfengine/model/PlainText.h"
#include "rtfengine/reader/RtfReader.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>
#include <iostream>
#include <optional>

namespace kvelo::rtftool {
namespace {

using richedit::IsNativeBody;

struct TConvertArgs {
    std::string Input;
    std::string Output;
};

std::optional<TConvertArgs> ParseConvertArgs(const std::vector<std::string>& argv) {
    TConvertArgs args;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (argv[i] == "-o" && i + 1 < argv.size())
            args.Output = argv[++i];
        else if (args.Input.empty() && !argv[i].empty() && (argv[i] == "-" || argv[i][0] != '-'))
            args.Input = argv[i];
        else
            return std::nullopt;
    }
    if (args.Input.empty() || args.Output.empty()) return std::nullopt;
    return args;
}

// Runs `work` with a QGuiApplication on the offscreen platform (unless the
// caller chose a platform).
template <class Work> int WithQt(Work work) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char programName[] = "kvelo-rtf";
    char* argv[] = {programName, nullptr};
    QGuiApplication app(argc, argv);
    return work();
}

// A native or RTF body into `document`; prints the reader's message and
// returns false when it cannot be read.
bool LoadBody(const std::string& name, const QByteArray& body, QTextDocument& document) {
    try {
        if (IsNativeBody(body))
            richedit::ReadNative(body, document);
        else
            richedit::ReadRtf(body, document);
        return true;
    } catch (const std::exception& e) {
        std::cerr << "kvelo-rtf: " << name << ": " << e.what() << '\n';
        return false;
    }
}

bool WriteOutput(const std::string& path, const QByteArray& bytes) {
    try {
        WriteFileAtomic(path, bytes.constData(), static_cast<size_t>(bytes.size()));
        return true;
    } catch (const std::exception& e) {
        std::cerr << "kvelo-rtf: cannot write " << path << ": " << e.what() << '\n';
        return false;
    }
}

// Reads the input, converts it with `write` and writes the output.
int Convert(const char* usage, const std::vector<std::string>& argv,
            QByteArray (*write)(const QTextDocument&)) {
    const auto args = ParseConvertArgs(argv);
    if (!args) {
        std::cerr << "usage: kvelo-rtf " << usage << '\n';
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!ReadInput(args->Input, bytes)) return 1;
    const QByteArray body(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
    return WithQt([&] {
        QTextDocument document;
        if (!LoadBody(args->Input, body, document)) return 1;
        return WriteOutput(args->Output, write(document)) ? 0 : 1;
    });
}

QByteArray AsNative(const QTextDocument& document) {
    return richedit::WriteNative(document);
}

QByteArray AsRtf(const QTextDocument& document) {
    return richedit::WriteRtf(document, true);
}

constexpr const char* kNativeUsage = "native IN -o OUT";
constexpr const char* kRtfUsage = "rtf IN -o OUT.rtf";

int NativeCommand(const std::vector<std::string>& argv) {
    return Convert(kNativeUsage, argv, AsNative);
}

int RtfCommand(const std::vector<std::string>& argv) {
    return Convert(kRtfUsage, argv, AsRtf);
}

void WriteOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The text of an RTF body is the engine's own (as the core "text" gives it);
// a native body's is the same extraction over the editor's document.
int TextCommand(const std::vector<std::string>& argv) {
    std::vector<uint8_t> bytes;
    if (!ReadInput(argv[0], bytes)) return 1;
    const QByteArray body(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
    if (IsNativeBody(body))
        return WithQt([&] {
            QTextDocument document;
            if (!LoadBody(argv[0], body, document)) return 1;
            WriteOut(DocumentTextUtf8(*richedit::DocumentToModel(document)));
            return 0;
        });
    TSectionList document;
    try {
        RtfParseBytes(document, bytes.data(), bytes.size());
    } catch (const std::exception& e) {
        std::cerr << "kvelo-rtf: " << argv[0] << ": " << e.what() << '\n';
        return 1;
    }
    WriteOut(DocumentTextUtf8(document));
    return 0;
}

} // namespace

void RegisterEditorCommands() {
    RegisterCommand({"native", "IN -o OUT",
                     "write an RTF (or native) body in the editor's native format", NativeCommand});
    RegisterCommand({"rtf", "IN -o OUT.rtf", "write a native (or RTF) body as RTF", RtfCommand});
    RegisterCommand(
        {"text", "FILE", "print the plain text (UTF-8) of an RTF or native body", TextCommand});
}

} // namespace kvelo::rtftool
