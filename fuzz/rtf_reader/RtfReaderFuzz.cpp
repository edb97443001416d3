// libFuzzer target: arbitrary bytes -> reader -> model -> writer -> reader.
// Reading our own output must succeed and give back the same plain text
// (paragraphs, and table cells with their tabs and row ends); any difference
// stops the run with both texts.
#include "rtfengine/model/PlainText.h"
#include "rtfengine/reader/RtfReader.h"
#include "rtfengine/writer/RtfWriter.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void ReportDifference(const std::string& before, const std::string& after,
                      const std::string& written) {
    std::fprintf(stderr,
                 "text changed by a round trip\n--- read:\n%s\n--- read back:\n%s\n"
                 "--- written:\n%s\n",
                 before.c_str(), after.c_str(), written.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvelo::TSectionList doc;
    try {
        kvelo::RtfParseBytes(doc, data, size);
    } catch (const kvelo::ERtfError&) {
        // What was read up to the error stays in the document.
    }
    const std::string text = kvelo::DocumentText(doc);
    const std::string rtf = kvelo::WriteRtfString(doc, true, false);
    kvelo::TSectionList again;
    kvelo::RtfParseBytes(again, rtf.data(), rtf.size()); // our own output never fails
    const std::string textAgain = kvelo::DocumentText(again);
    if (textAgain != text) ReportDifference(text, textAgain, rtf);
    return 0;
}
