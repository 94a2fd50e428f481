/*
 * Tests picture lookup and loading against a temporary resources folder. Each test points the
 * folder at a fresh directory with the STANDARD style loaded, and writePicture fills it with white
 * PNGs that have a red centre square. The tests cover the order in which names are resolved, the
 * 32 by 32 fallback for unknown or unusable files, corner-keyed transparency, the built-in
 * pictures that files override, and the sizes of pictures, icons and badge bubbles.
 */
#include "ui/widgets/picture.h"

#include "core/diagnostics/knownfolders.h"
#include "tests/support/qtprint.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FResources = FDir.path() + u"/"_s;
        // The trailing slash lets relative names be appended directly.
        knownfolders::setResourcesFolder(FResources);
        ASSERT_TRUE(Style_Laden(u"STANDARD"_s));
    }
    void TearDown() override
    {
        // Undone in reverse order, so no later test sees this directory or style.
        Style_Freigeben();
        knownfolders::setResourcesFolder(QString());
    }

    // A picture w by h: a white background with a red square in the middle.
    QString writePicture(const QString& relative, int w, int h)
    {
        const QString path = FResources + relative;
        // Creates the folders of nested names such as IMAGES/ICONS.
        QDir().mkpath(QFileInfo(path).path());
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(Qt::white);
        // For 8 by 8 the square covers rows and columns 2 to 5, so (0,0) and (7,7) stay white and
        // (4,4) is red.
        for (int y = h / 4; y < 3 * h / 4; ++y)
            for (int x = w / 4; x < 3 * w / 4; ++x)
                image.setPixel(x, y, qRgb(255, 0, 0));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    QTemporaryDir FDir;
    QString FResources;
};

TEST_F(PictureTest, NamesAreFoundInTheirOrder)
{
    const QString plain = writePicture(u"LOGO.png"_s, 8, 8);
    const QString icon = writePicture(u"IMAGES/ICONS/IP_32_HELP.PNG"_s, 8, 8);
    EXPECT_EQ(ZQ_BildDatei(u"*Resources*LOGO.png"_s), plain);
    // Besides the resources prefix and bare names, an absolute path, a bare icon name and a
    // backslashed relative path all resolve. Unknown and empty names give an empty path.
    EXPECT_EQ(ZQ_BildDatei(plain), plain);
    EXPECT_EQ(ZQ_BildDatei(u"LOGO.png"_s), plain);
    EXPECT_EQ(ZQ_BildDatei(u"IP_32_HELP"_s), icon);
    EXPECT_EQ(ZQ_BildDatei(u"IMAGES\\ICONS\\IP_32_HELP.PNG"_s), icon);
    EXPECT_EQ(ZQ_BildDatei(u"GIBTSNICHT"_s), QString());
    EXPECT_EQ(ZQ_BildDatei(QString()), QString());
}

TEST_F(PictureTest, UnknownNamesShowTheFallbackAndTransparencyKeysOnTheCorner)
{
    // An empty name gives a null image, while an unknown name gives the 32 by 32 fallback.
    EXPECT_TRUE(ZQ_BildLaden(QString(), false).isNull());
    const QImage fallback = ZQ_BildLaden(u"GIBTSNICHT"_s, false);
    EXPECT_EQ(fallback.size(), QSize(32, 32));

    writePicture(u"LOGO.png"_s, 8, 8);
    const QImage opaque = ZQ_BildLaden(u"LOGO.png"_s, false);
    EXPECT_EQ(qAlpha(opaque.pixel(0, 0)), 255);
    // With keying, the white corner colour becomes transparent everywhere, both corners included.
    // The red centre keeps its colour.
    const QImage keyed = ZQ_BildLaden(u"LOGO.png"_s, true);
    EXPECT_EQ(qAlpha(keyed.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(keyed.pixel(7, 7)), 0);
    EXPECT_EQ(keyed.pixel(4, 4), qRgb(255, 0, 0));
}

TEST_F(PictureTest, FilesThatAreNoSensiblePicturesGiveTheFallback)
{
    const QImage fallback = ZQ_BildLaden(u"GIBTSNICHT"_s, false);
    // A readable picture, but the file is larger than any the program takes (the tail
    // after the picture's end is sparse, so it costs no disk).
    QFile huge(writePicture(u"HUGE.png"_s, 8, 8));
    // 33 MiB: the PNG stays readable but the file is too large.
    ASSERT_TRUE(huge.resize(33LL * 1024 * 1024));
    // A folder named like a picture must not load as one.
    QDir().mkpath(FResources + u"FOLDER.png"_s);
    QFile text(FResources + u"TEXT.png"_s);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    for (const QString& name : {u"HUGE.png"_s, u"FOLDER.png"_s, u"TEXT.png"_s}) {
        SCOPED_TRACE(qPrintable(name));
        EXPECT_EQ(ZQ_BildLaden(name, false), fallback);
    }
}

TEST_F(PictureTest, TheProgramsOwnPicturesAreDrawnUnlessResourcesHaveOne)
{
    // The lower-case "ip_32_list" is found as well, and every built-in picture is 64 square.
    for (const QString& name :
         {u"IW_ZQ_NAVI_TOP_64"_s, u"IW_ZQ_NAVI_ZURUECK_64"_s, u"IW_ZQ_NAVI_MENUE_64"_s, u"IW_ZQ_BOX_AUF_64"_s,
          u"IW_ZQ_BOX_ZU_64"_s, u"IW_ZQ_RETURN_64"_s, u"IP_32_HELP"_s, u"IP_32_CANCEL"_s, u"ip_32_list"_s}) {
        SCOPED_TRACE(qPrintable(name));
        const QImage image = ZQ_BildLaden(name, true);
        ASSERT_EQ(image.size(), QSize(64, 64));
        // Clear at the corner, something drawn in the middle band.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        int drawn = 0;
        for (int x = 0; x < 64; ++x)
            drawn += qAlpha(image.pixel(x, 32)) > 200 ? 1 : 0;
        EXPECT_GT(drawn, 0);
    }
    EXPECT_TRUE(ZQ_EigenesBild(u"IW_ZQ_UNBEKANNT"_s).isNull());

    // A deployment's own picture of the same name wins.
    writePicture(u"IMAGES/ICONS/IP_32_HELP.PNG"_s, 32, 32);
    // The 32 by 32 file replaces the drawn 64 by 64 one.
    EXPECT_EQ(ZQ_BildLaden(u"IP_32_HELP"_s, false).size(), QSize(32, 32));
}

TEST_F(PictureTest, PictureHeightFollowsWidthAndAspect)
{
    writePicture(u"WIDE.png"_s, 100, 50);
    struct Case {
        const char* name;
        bool singleLine;
        double width;
        double height;
    };
    // The 100 by 50 picture keeps its 2:1 ratio, so a width of 60 gives a height of 30. A width of
    // 200 is capped at 100, giving 50. A single-line picture and one with no name take 16.
    const Case cases[] = {
        {"WIDE.png", false, 60, 30},
        // Never wider than the picture itself.
        {"WIDE.png", false, 200, 50},
        {"WIDE.png", true, 60, 16},
        {"", false, 60, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZQBild picture;
        picture.ZQ_Bild().SetBild(QString::fromLatin1(c.name));
        picture.SetSingleLine(c.singleLine);
        EXPECT_DOUBLE_EQ(picture.ZQ_Resize(c.width, -1), c.height);
    }
}

TEST_F(PictureTest, IconsAreAlwaysThirtyTwoSquareAndPaintThePicture)
{
    writePicture(u"IMAGES/ICONS/IP_32_HELP.PNG"_s, 32, 32);
    CZQIcon icon;
    icon.ZQ_Bild().SetBild(u"IP_32_HELP"_s);
    // Whatever width is offered, the icon answers 32.
    EXPECT_DOUBLE_EQ(icon.ZQ_Resize(300, -1), 32);
    EXPECT_EQ(icon.size(), QSize(32, 32));
    icon.show();
    const QImage shot = icon.grab().toImage();
    // The red square of a 32 by 32 picture spans 8 to 23, so the centre pixel is red.
    EXPECT_EQ(QColor(shot.pixel(16, 16)), QColor(255, 0, 0));
}

TEST_F(PictureTest, ABadgeDrawnIntoAPictureUsesTheBadgeStyle)
{
    QImage empty;
    // An empty image is given 32 by 32 before the bubble is drawn.
    ZQ_BadgeInBild(empty, 12);
    ASSERT_EQ(empty.size(), QSize(32, 32));
    // The bubble's fill, red by the style, sits at the top left; the rest stays clear.
    EXPECT_EQ(QColor(empty.pixel(3, 3)).rgb(), QColor(220, 20, 20).rgb());
    EXPECT_EQ(qAlpha(empty.pixel(31, 31)), 0);
    // A picture twice as wide gets a bubble twice as large.
    QImage wide(64, 64, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::transparent);
    ZQ_BadgeInBild(wide, 3);
    QImage narrow;
    ZQ_BadgeInBild(narrow, 3);
    // Counts the non-clear pixels along row 2 from the left edge; up to 3 pixels of rounding are
    // allowed.
    const auto bubbleWidth = [](const QImage& image) {
        int x = 0;
        while (x < image.width() && qAlpha(image.pixel(x, 2)) > 0)
            ++x;
        return x;
    };
    EXPECT_NEAR(bubbleWidth(wide), 2 * bubbleWidth(narrow), 3);
}

} // namespace
