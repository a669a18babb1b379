/*
 * Checks two painted pieces of the interface by looking at pixels. One fills a rounded box from a
 * picture file, after choosing which part of the picture covers the box. The other draws a rounded
 * rectangle with a blurred edge into an image with a margin around it. Both are painted into
 * images in memory, so no window is opened.
 */
#include "support/temp_dir.h"
#include "ui/items/rounded_picture.h"
#include "ui/items/soft_shadow.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(RoundedPicture, CoveringPartIsCentredAcrossAndTopAligned)
{
    struct Case {
        QSizeF picture, box;
        QRectF expected;
    };
    // The picture is scaled until it fills the box, and the result is in picture coordinates. For
    // 200x100 into 50x50 the scale is 0.5, so the box shows 100x100 of the picture, and half of
    // the spare 100 across gives x = 50.
    const Case cases[] = {
        {{200, 100}, {50, 50}, {50, 0, 100, 100}},   // wide picture: the middle, full height
        {{100, 400}, {100, 200}, {0, 0, 100, 200}},  // tall picture: the top, full width
        {{300, 600}, {150, 300}, {0, 0, 300, 600}},  // same proportions: all of it
        {{0, 0}, {10, 10}, {}},                      // nothing loaded
        {{10, 10}, {0, 10}, {}},                     // no room
    };
    for (const Case& c : cases)
        EXPECT_EQ(coveringSourceRect(c.picture, c.box), c.expected) << c.picture.width() << "x" << c.picture.height();
}

TEST(RoundedPicture, PaintsInsideTheRoundedOutlineOnly)
{
    test::TempDir dir;
    const QString file = QString::fromStdString((dir / "red.png").string());
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(file));

    RoundedPicture picture;
    picture.setSize({40, 40});
    picture.setRadius(12);
    picture.setSource(QUrl::fromLocalFile(file));
    ASSERT_TRUE(picture.loaded());

    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The block ends the painter before the pixels are read below.
        QPainter painter(&canvas);
        picture.paint(&painter);
    }
    // With a radius of 12 the corner's arc is centred on (12, 12). This pixel lies about 16 away
    // from there, outside the outline.
    EXPECT_EQ(qAlpha(canvas.pixel(0, 0)), 0) << "the corner stays clear";
    EXPECT_EQ(qAlpha(canvas.pixel(39, 39)), 0);
    EXPECT_EQ(canvas.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(20, 0), QColor(Qt::red)) << "straight edges are covered";

    // A local picture was loaded just before, so this also shows that a refused source does not
    // leave the old one counted as loaded.
    picture.setSource(QUrl(QStringLiteral("https://example.com/picture.png")));
    EXPECT_FALSE(picture.loaded()) << "only built-in and local pictures are read";
}

TEST(SoftShadow, BlurFadesTheShapeOutwardEvenly)
{
    const QColor colour(0, 0, 0, 128);
    const int margin = 30;
    // The margin is added on all sides: 100 + 2 × 30 by 60 + 2 × 30 gives 160x120, and the shape
    // itself starts at (30, 30).
    const QImage image = blurredRoundedRect(QSize(100, 60), margin, 12, colour, 10);
    ASSERT_EQ(image.size(), QSize(160, 120));
    const auto alphaAt = [&](int x, int y) { return qAlpha(image.pixel(x, y)); };

    EXPECT_EQ(alphaAt(80, 60), 128) << "the middle keeps the full colour";
    EXPECT_EQ(alphaAt(0, 0), 0) << "nothing reaches the far corner";
    // Half way across the left edge of the shape, half the shadow.
    EXPECT_NEAR(alphaAt(margin, 60), 64, 4);
    // Softer the further out; the same on opposite sides.
    EXPECT_GT(alphaAt(margin - 5, 60), alphaAt(margin - 15, 60));
    EXPECT_GT(alphaAt(margin - 15, 60), 0);
    // Columns run from 0 to 159, so the mirror of column 20 is 159 - 20 = 139. The next line does
    // the same for rows 20 and 99.
    EXPECT_EQ(alphaAt(margin - 10, 60), alphaAt(159 - margin + 10, 60));
    EXPECT_EQ(alphaAt(80, margin - 10), alphaAt(80, 119 - margin + 10));

    const QImage sharp = blurredRoundedRect(QSize(100, 60), margin, 0, colour, 0);
    // Pixel 30 is the first one inside the shape and 29 the last one outside, so the alpha must
    // jump from 0 to 128 between them.
    EXPECT_EQ(qAlpha(sharp.pixel(margin, margin)), 128) << "no blur: the shape itself";
    EXPECT_EQ(qAlpha(sharp.pixel(margin - 1, margin)), 0);
}

} // namespace
} // namespace cvn
