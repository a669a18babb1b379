/*
 * Checks that a picture is cropped to cover its box and painted with rounded corners. The crop is
 * tested as plain arithmetic, and the painting by loading a red file from a temporary folder and
 * reading back single pixels.
 */
#include "support/temp_dir.h"
#include "ui/items/rounded_picture.h"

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
    // A tall picture loses its lower part: 100x400 into 100x200 needs no scaling, so the top 200
    // rows are used. An empty picture or box gives an empty rectangle.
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

    // The canvas is as large as the item, so pixel positions match item positions and (39, 39) is
    // the corner opposite (0, 0). It starts transparent so that unpainted pixels read as alpha 0.
    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        picture.paint(&painter);
    }
    EXPECT_EQ(qAlpha(canvas.pixel(0, 0)), 0) << "the corner stays clear";
    EXPECT_EQ(qAlpha(canvas.pixel(39, 39)), 0);
    EXPECT_EQ(canvas.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(20, 0), QColor(Qt::red)) << "straight edges are covered";

    picture.setSource(QUrl(QStringLiteral("https://example.com/picture.png")));
    EXPECT_FALSE(picture.loaded()) << "only built-in and local pictures are read";
}

} // namespace
} // namespace cvn
