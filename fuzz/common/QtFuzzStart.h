// The start of a fuzz target that lays out or draws text: an offscreen Qt
// application (fonts need one), and leak reports told that Qt's font
// database keeps fontconfig patterns for the life of the process. Include it
// in the one file of a target that defines LLVMFuzzerTestOneInput.
#pragma once

#include <QGuiApplication>

#include <cstdlib>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}
