// Printing into PDF files, read back with poppler's pdfinfo and pdftotext:
// page counts, forced page breaks, lines at page ends and tables that move
// to the next page.
#include "ViewerTestSupport.h"

#include "rtfengine/viewer/RtfPrint.h"

#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>

namespace kvelo {
namespace {

using namespace testing;

// Runs a shell command and returns its whole standard output, read in chunks until end of file;
// the exit status is ignored, and an empty string comes back if popen fails.
std::string run(const std::string& command) {
    std::string out;
    // pclose is the deleter, so the pipe is closed on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, n);
    return out;
}

class PrintTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TRtfViewer viewer;
    std::string pdf;

    void SetUp() override {
        // Every check reads the PDF back with these tools, so without them the test is skipped and
        // not failed.
        if (std::system("command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null") != 0)
            GTEST_SKIP() << "poppler-utils are not installed";
        pdf = dir.filePath(QStringLiteral("out.pdf")).toStdString();
        // Margins of 1 cm on each side match the 12.8 cm printable height given for A6 below.
        viewer.PrintMarginLeft = viewer.PrintMarginRight = 1;
        viewer.PrintMarginTop = viewer.PrintMarginBottom = 1;
    }
    // A6 pages: 14.8 cm high, 12.8 cm printable = 484 px of 18-px lines (26 lines).
    bool print(int from = 1, int to = 9999) {
        // A fresh printer on each call writes the whole file again at the same path.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::A6));
        // The default range 1 to 9999 prints every page.
        return viewer.Print(printer, from, to);
    }
    int pages() {
        std::smatch m;
        const std::string info = run("pdfinfo '" + pdf + "' 2>/dev/null");
        // Returns 0 when the output has no "Pages:" line, as happens when no file was written.
        return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : 0;
    }
    std::string pageText(int page) {
        const std::string p = std::to_string(page);
        // The same page as first and last limits the text to one page, and "-" sends it to
        // standard output.
        return run("pdftotext -f " + p + " -l " + p + " '" + pdf + "' - 2>/dev/null");
    }
    struct WordBox {
        std::string word;
        double xMinPt = 0;
        double xMaxPt = 0;
    };
    // The words of a printed page with their horizontal extents in points.
    std::vector<WordBox> words(int page) {
        const std::string p = std::to_string(page);
        // pdftotext -bbox writes each word as a word element with its box in points.
        const std::string html =
            run("pdftotext -bbox -f " + p + " -l " + p + " '" + pdf + "' - 2>/dev/null");
        static const std::regex word(
            "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
        std::vector<WordBox> found;
        for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
            found.push_back({(*it)[3], std::stod((*it)[1]), std::stod((*it)[2])});
        return found;
    }
    // 2.54 cm to the inch and 72 points to the inch: 2.5 cm is about 70.9 pt.
    static double cmToPt(double cm) { return cm / 2.54 * 72; }
    static std::string lines(int first, int last) {
        std::string body;
        for (int i = first; i <= last; ++i)
            body += "L" + std::to_string(i) + "x\\par ";
        return body;
    }
};

TEST_F(PrintTest, AForcedPageBreakEndsThePage) {
    loadRtf(viewer, monoRtf("First page\\par\\page Second page\\par"));
    ASSERT_TRUE(print());
    ASSERT_EQ(pages(), 2);
    EXPECT_NE(pageText(1).find("First page"), std::string::npos);
    EXPECT_EQ(pageText(1).find("Second page"), std::string::npos);
    EXPECT_NE(pageText(2).find("Second page"), std::string::npos);
}

TEST_F(PrintTest, EveryLineIsPrintedWholeOnExactlyOnePage) {
    loadRtf(viewer, monoRtf(lines(1, 60)));
    ASSERT_TRUE(print());
    const int count = pages();
    // At 26 lines a page, 60 lines fill 26 + 26 + 8, which is three pages.
    ASSERT_EQ(count, 3);
    std::vector<std::string> texts;
    for (int p = 1; p <= count; ++p)
        texts.push_back(pageText(p) + "\n");
    for (int i = 1; i <= 60; ++i) {
        const std::string label = "L" + std::to_string(i) + "x\n";
        int seen = 0;
        for (const std::string& text : texts)
            seen += text.find(label) != std::string::npos;
        EXPECT_EQ(seen, 1) << label;
    }
}

TEST_F(PrintTest, ATableThatStartsLowAndDoesNotFitMovesToTheNextPage) {
    std::string table;
    for (int r = 0; r < 8; ++r)
        table += "\\trowd\\cellx2000\\intbl Row" + std::to_string(r) + "\\cell\\row ";
    // Twenty lines leave room for six more on the first page, too little for the eight rows, so
    // the whole table starts on page 2.
    loadRtf(viewer, monoRtf(lines(1, 20) + table + "\\pard After\\par"));
    ASSERT_TRUE(print());
    ASSERT_EQ(pages(), 2);
    EXPECT_NE(pageText(1).find("L20x"), std::string::npos);
    EXPECT_EQ(pageText(1).find("Row0"), std::string::npos);
    EXPECT_NE(pageText(2).find("Row0"), std::string::npos);
    EXPECT_NE(pageText(2).find("Row7"), std::string::npos);
}

TEST_F(PrintTest, PageRangesPrintOnlyTheirPages) {
    loadRtf(viewer, monoRtf(lines(1, 60)));
    ASSERT_TRUE(print(2, 2));
    ASSERT_EQ(pages(), 1);
    EXPECT_EQ(pageText(1).find("L1x"), std::string::npos);
    EXPECT_NE(pageText(1).find("L30x"), std::string::npos);
}

TEST_F(PrintTest, APageRangeAfterTheLastPagePrintsNothing) {
    loadRtf(viewer, monoRtf("one page\\par"));
    // The document has one page, so a range starting at 3 prints nothing, returns false and
    // creates no file.
    EXPECT_FALSE(print(3, 3));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
    TRtfViewer empty;
    // A viewer with no document also returns false from the overload that takes no printer.
    EXPECT_FALSE(empty.Print(1, 9999));
}

// Text and full-width tables fill the width between the margins and stay
// inside it. The margins are the viewer's, or wider ones set up on the
// printer.
TEST_F(PrintTest, TextAndTablesStayBetweenTheMargins) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "word ";
    const std::string table =
        "\\trowd\\cellx3000\\cellx6000\\pard\\intbl left\\cell\\qr right\\cell\\row\\pard ";
    loadRtf(viewer, monoRtf("\\qj " + text + "\\par " + table + "end\\par"));
    struct Case {
        double leftCm, rightCm; // the viewer's margins
        QMarginsF setUpMm;      // the printer's page set-up
        double wantLeftCm, wantRightCm;
    };
    // The second case's printer margins are 30 mm left and 25 mm right (QMarginsF takes left, top,
    // right, bottom), wider than the viewer's 1 cm, so they win: 3 cm and 2.5 cm.
    for (const Case& c : {Case{2.5, 1.5, {}, 2.5, 1.5}, Case{1, 1, {30, 10, 25, 10}, 3, 2.5}}) {
        viewer.PrintMarginLeft = c.leftCm;
        viewer.PrintMarginRight = c.rightCm;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::A6));
        printer.setPageMargins(c.setUpMm, QPageLayout::Millimeter);
        ASSERT_TRUE(viewer.Print(printer, 1, 9999));
        const double leftPt = cmToPt(c.wantLeftCm);
        const double rightPt = cmToPt(10.5 - c.wantRightCm); // A6 is 10.5 cm wide
        const std::vector<WordBox> found = words(1);
        ASSERT_FALSE(found.empty());
        double rightmost = 0;
        for (const WordBox& w : found) {
            EXPECT_GE(w.xMinPt, leftPt - 0.5) << w.word;
            EXPECT_LE(w.xMaxPt, rightPt + 0.5) << w.word;
            rightmost = std::max(rightmost, w.xMaxPt);
            if (w.word == "right") {
                // "right" is right-aligned in the second cell, so it ends near the margin only if
                // the table spans the full width.
                EXPECT_GT(w.xMaxPt, rightPt - 20) << "the table ends short of the margin";
            }
        }
        // The justified text must also reach within 20 pt of the right margin.
        EXPECT_GT(rightmost, rightPt - 20);
    }
}

TEST_F(PrintTest, HeaderAndFooterGetEveryPrintedPage) {
    loadRtf(viewer, monoRtf(lines(1, 60)));
    std::vector<int> headers;
    viewer.OnPrintHeader = [&](QPainter&, int page, int w, int h, bool&) {
        headers.push_back(page);
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0);
    };
    // The footer asks to stop after page 2, so the 60 lines that would fill three pages print on
    // only two.
    viewer.OnPrintFooter = [&](QPainter&, int page, int, int, bool& stop) { stop = page == 2; };
    ASSERT_TRUE(print());
    // The header is called once for each page that is printed.
    EXPECT_EQ(headers, (std::vector<int>{1, 2}));
    EXPECT_EQ(pages(), 2);
}

} // namespace
} // namespace kvelo
