// Every WMF and EMF picture of the real documents draws something. Skips
// without the corpus.
#include "CorpusPictures.h"

#include "metafile/Metafile.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace kvelo::metafile {
namespace {

// Counts pixels that are not opaque white 0xFFFFFFFF, the colour the canvas is filled with.
int inkedPixels(const QImage& image) {
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixel(x, y) != 0xFFFFFFFF;
    return inked;
}

TEST(CorpusMetafiles, EveryPictureDrawsSomething) {
    const std::vector<testing::CorpusPicture> pictures = testing::corpusMetafiles(KVELO_CORPUS_DIR);
    if (pictures.empty()) GTEST_SKIP() << "no corpus at " << KVELO_CORPUS_DIR;
    // Each picture is played into its own 300×300 white canvas. It passes when playMetafile
    // reports success and at least one pixel changed. painter.end() comes before the pixels are
    // read.
    for (const testing::CorpusPicture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        EXPECT_TRUE(playMetafile(picture.bytes->data(), picture.bytes->size(), painter,
                                 QRectF(0, 0, 300, 300)));
        painter.end();
        EXPECT_GT(inkedPixels(image), 0);
    }
}

} // namespace
} // namespace kvelo::metafile
