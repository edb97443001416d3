// Generated RTF documents of a given size for the reader benchmark and the
// comparison script: plain paragraphs, dense formatting, tables.
#pragma once

#include <cstddef>
#include <string>

namespace kvelo::bench {

// Selects which unit MakeRtf repeats until the text reaches the requested size.
enum class TDocKind { Plain, Dense, Tables, VerticalMerge };

// Appends one unit per pass, counted by n, until the string reaches bytes, so the result
// overshoots by up to one unit plus the closing "\pard end}".
inline std::string MakeRtf(TDocKind kind, size_t bytes) {
    static const char* kWords[] = {
        "закон",      "статья", "document", "\\'cf\\'f0\\'e8\\'EA\\'E0\\'E7",
        "regulation", "пункт",  "of",       "the",
        "налог",      "2024"};
    // The colour table's first entry is empty, then black and red, so \cf2 in the dense units
    // selects red; \fs24 is 12 pt, since sizes are in half points.
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Times New Roman;}"
        "{\\f1\\fcharset204 Arial;}}{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0"
        "\\blue0;}\\f0\\fs24 ";
    size_t n = 0;
    while (rtf.size() < bytes) {
        switch (kind) {
        case TDocKind::Plain:
            // Word index (n + 7w) % 10 visits all ten words in each ten steps because 7 and 10
            // share no factor; for n = 0 the order starts 0, 7, 4, 1, 8.
            for (int w = 0; w < 60; ++w)
                (rtf += kWords[(n + w * 7) % 10]) += ' ';
            rtf += "\\par\n";
            break;
        case TDocKind::Dense:
            for (int w = 0; w < 12; ++w) {
                // w % 3 rotates bold, italic red 10 pt, and underlined Arial groups; every group
                // is closed right after its word.
                rtf += (w % 3 == 0) ? "{\\b " : (w % 3 == 1) ? "{\\i\\cf2\\fs20 " : "{\\f1\\ul ";
                rtf += kWords[(n + w) % 10];
                rtf += "} ";
            }
            // Ends the paragraph and starts the next with a 720-twip left indent, justified.
            rtf += "\\par\\pard\\li720\\qj\n";
            break;
        case TDocKind::VerticalMerge: // one cell merged down the whole table, text in every row
            // Only the first row opens the vertical merge; every later row continues it, so the
            // first column becomes one cell spanning the whole table.
            rtf += n == 0 ? "\\trowd\\clvmgf" : "\\trowd\\clvmrg";
            rtf += "\\cellx2000\\cellx9000\\pard\\intbl ";
            (rtf += kWords[n % 10]) += ' ';
            rtf += std::to_string(n) + "\\cell ";
            (rtf += kWords[(n + 3) % 10]) += "\\cell\\row\n";
            break;
        case TDocKind::Tables:
            // Three cells with right edges at 2000, 5000 and 9000 twips; only the first two carry
            // borders.
            rtf += "\\trowd\\trgaph108\\clbrdrt\\clbrdrb\\cellx2000\\clbrdrt\\cellx5000\\cellx9000"
                   "\\pard\\intbl ";
            for (int c = 0; c < 3; ++c) {
                for (int w = 0; w < 5; ++w)
                    (rtf += kWords[(n + c + w) % 10]) += ' ';
                rtf += "\\cell ";
            }
            rtf += "\\row\n";
            break;
        }
        ++n;
    }
    return rtf + "\\pard end}";
}

} // namespace kvelo::bench
