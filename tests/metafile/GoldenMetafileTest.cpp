// Three real pictures (a scheme, a form layout, a full page) rendered and
// compared with images kept beside this test, with a tolerance for
// anti-aliasing. Skips without the corpus. After a deliberate change in
// drawing, run with KVELO_UPDATE_GOLDEN=1 to write the images again, and look
// at them before committing.
#include "CorpusPictures.h"

#include "metafile/Metafile.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace kvelo::metafile {
namespace {

const char* const kGoldenPictures[][2] = {
    {"rjs-wmf.rtf #29", "rjs-wmf-29.png"},
    {"rp-rtf2xml-old3_from_web.rtf #67", "rtf2xml-old3-67.png"},
    {"tika-testRTFEmbeddedLink.rtf #84", "tika-embedded-link-84.png"},
};

QImage render(const testing::CorpusPicture& picture) {
    const double scale = std::min(1.0, 400.0 / std::max(picture.widthPx, 1));
    const int width = std::max(1, int(picture.widthPx * scale));
    const int height = std::max(1, int(picture.heightPx * scale));
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    playMetafile(picture.bytes->data(), picture.bytes->size(), painter,
                 QRectF(0, 0, width, height));
    painter.end();
    return image;
}

// Share of pixels whose colour differs by more than anti-aliasing explains.
double differingShare(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int delta = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q))});
            differing += delta > 64;
        }
    return double(differing) / (double(a.width()) * a.height());
}

TEST(GoldenMetafiles, RealPicturesLookAsTheyDid) {
    const std::vector<testing::CorpusPicture> pictures = testing::corpusMetafiles(KVELO_CORPUS_DIR);
    if (pictures.empty()) GTEST_SKIP() << "no corpus at " << KVELO_CORPUS_DIR;
    const bool update = std::getenv("KVELO_UPDATE_GOLDEN") != nullptr;
    for (const auto& [name, file] : kGoldenPictures) {
        SCOPED_TRACE(name);
        const auto found = std::find_if(pictures.begin(), pictures.end(),
                                        [&](const auto& p) { return p.name == name; });
        ASSERT_NE(found, pictures.end());
        const QImage image = render(*found);
        const QString path = QStringLiteral(KVELO_GOLDEN_DIR "/") + QString::fromUtf8(file);
        if (update) {
            ASSERT_TRUE(image.save(path));
            continue;
        }
        const QImage golden = QImage(path).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(golden.isNull()) << path.toStdString();
        ASSERT_EQ(golden.size(), image.size());
        EXPECT_LT(differingShare(image, golden), 0.01);
    }
}

} // namespace
} // namespace kvelo::metafile
