/*
 * Turns picture names into images and shows them in controls. ZQ_BildLaden tries, in order, a file
 * found by ZQ_BildDatei (a resolved path, then the Resources folder and its icon folder), a drawn
 * built-in picture from the table, an embedded ":/images/" resource, and finally the drawn
 * fallback tile; it then keys out the top left colour when asked. CZQBild reloads only after its
 * picture properties change (ZQ_Bild_ApplyChanges), takes its height from the loaded image in
 * ZQ_DoResize, and paints the image fitted and centred; CZQIcon pins both to 32. ZQ_BadgeInBild
 * paints a count over an image in the colours of the "Badge" style.
 */
#include "ui/widgets/picture.h"

#include "core/diagnostics/knownfolders.h"
#include "core/files/pathresolver.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isFile(const QString& path)
{
    // The empty check comes before building QFileInfo; isFile is false for directories and missing
    // paths, so a folder of that name never counts as a picture.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Drawn rather than shipped: a light tile with a question mark, so that a picture the
// server named but did not deliver is visibly missing without looking broken.
QImage fallbackPicture()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(235, 235, 235));
    QPainter painter(&image);
    painter.setPen(QColor(150, 150, 150));
    // With the one pixel pen, a rectangle of 31 by 31 from the origin covers pixels 0 to 31, the
    // outer ring of the 32 by 32 tile.
    painter.drawRect(0, 0, 31, 31);
    QFont font = painter.font();
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, u"?"_s);
    return image;
}

// A picture file is read only when it is a regular file of sensible size, and its
// decoded size is capped too: a name from the server may point anywhere.
constexpr qint64 MaxPictureFileBytes = 32LL * 1024 * 1024;
// The limit is in megabytes of decoded image; a picture needing more makes read() return a null
// image, which ZQ_BildLaden treats like a missing file and moves on to the next source.
constexpr int MaxPictureDecodeMegabytes = 128;

QImage loadPictureFile(const QString& file)
{
    const QFileInfo info(file);
    // A missing, non-regular or oversized file gives a null image rather than an error, so the
    // caller falls through to the built-in and embedded pictures.
    if (!info.isFile() || info.size() > MaxPictureFileBytes)
        return {};
    QImageReader reader(file);
    reader.setAllocationLimit(MaxPictureDecodeMegabytes);
    return reader.read();
}

// The program's own pictures, drawn at 64 by 64 on a clear background: plain white
// line art, so that they read on the dark navigation and title rows of both styles.
using PictureDrawing = void (*)(QPainter&);

// Every drawing works in the 64 by 64 coordinates of ZQ_EigenesBild; the line art ones draw with
// the pen and brush set there and set none of their own.
void drawArrowUp(QPainter& p)
{
    p.drawLine(QPointF(32, 52), QPointF(32, 16));
    p.drawPolyline(QPolygonF({QPointF(18, 30), QPointF(32, 16), QPointF(46, 30)}));
    p.drawLine(QPointF(16, 10), QPointF(48, 10));
}

void drawArrowBack(QPainter& p)
{
    p.drawLine(QPointF(50, 32), QPointF(16, 32));
    p.drawPolyline(QPolygonF({QPointF(30, 18), QPointF(16, 32), QPointF(30, 46)}));
}

void drawMenu(QPainter& p)
{
    for (double y : {18.0, 32.0, 46.0})
        p.drawLine(QPointF(14, y), QPointF(50, y));
}

void drawReturn(QPainter& p)
{
    p.drawPolyline(QPolygonF({QPointF(48, 14), QPointF(48, 38), QPointF(16, 38)}));
    p.drawPolyline(QPolygonF({QPointF(28, 26), QPointF(16, 38), QPointF(28, 50)}));
}

// The fold box's header shows what a click does: "AUF" (open) on a closed box points
// to the side, "ZU" (close) on an open box points down, as expanded lists do.
void drawBoxOpen(QPainter& p)
{
    p.drawPolyline(QPolygonF({QPointF(26, 18), QPointF(40, 32), QPointF(26, 46)}));
}

void drawBoxClosed(QPainter& p)
{
    p.drawPolyline(QPolygonF({QPointF(18, 24), QPointF(32, 40), QPointF(46, 24)}));
}

// The 32 pictures of boxes and buttons: a coloured disc with a sign.
void drawDisc(QPainter& p, const QColor& colour, const QString& sign)
{
    // The disc is drawn without an outline, 4 in from each edge; the sign is centred in the same
    // rectangle, so it sits in the middle of the disc.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(4, 4, 56, 56));
    QFont font = p.font();
    font.setPixelSize(40);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(4, 4, 56, 56), Qt::AlignCenter, sign);
}

void drawHelp(QPainter& p)
{
    drawDisc(p, QColor(40, 120, 200), u"?"_s);
}

void drawInformation(QPainter& p)
{
    drawDisc(p, QColor(40, 120, 200), u"i"_s);
}

void drawExclamation(QPainter& p)
{
    drawDisc(p, QColor(230, 150, 20), u"!"_s);
}

void drawCancel(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 50, 50));
    p.drawEllipse(QRectF(4, 4, 56, 56));
    // A seven pixel pen with round caps, so the two strokes of the cross end rounded inside the
    // red disc.
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 22), QPointF(42, 42));
    p.drawLine(QPointF(42, 22), QPointF(22, 42));
}

void drawList(QPainter& p)
{
    // Not line art, so this drawing sets its own grey pen; a point drawn with a five pixel round
    // cap pen shows as a dot before each line.
    p.setPen(QPen(QColor(80, 80, 80), 5, Qt::SolidLine, Qt::RoundCap));
    for (double y : {16.0, 32.0, 48.0}) {
        p.drawPoint(QPointF(12, y));
        p.drawLine(QPointF(22, y), QPointF(54, y));
    }
}

// lineArt makes ZQ_EigenesBild set a six pixel white round pen and no brush before calling draw;
// without it the drawing sets its own pen and brush.
struct BuiltInPicture {
    const char16_t* name;
    PictureDrawing draw;
    bool lineArt;
};

// Searched from the top with names compared ignoring case, so the first matching entry wins.
constexpr BuiltInPicture builtInPictures[] = {
    {u"IW_ZQ_NAVI_TOP_64", drawArrowUp, true},
    {u"IW_ZQ_NAVI_ZURUECK_64", drawArrowBack, true},
    {u"IW_ZQ_NAVI_MENUE_64", drawMenu, true},
    {u"IW_ZQ_RETURN_64", drawReturn, true},
    {u"IW_ZQ_BOX_AUF_64", drawBoxOpen, true},
    {u"IW_ZQ_BOX_ZU_64", drawBoxClosed, true},
    {u"IP_32_HELP", drawHelp, false},
    {u"IP_32_INFORMATION", drawInformation, false},
    {u"IP_32_EXCLAMATION", drawExclamation, false},
    {u"IP_32_CANCEL", drawCancel, false},
    {u"IP_32_LIST", drawList, false},
};

} // namespace

QImage ZQ_EigenesBild(const QString& name)
{
    for (const BuiltInPicture& picture : builtInPictures) {
        // The match ignores case: "iw_zq_navi_top_64" gives the same up arrow as
        // "IW_ZQ_NAVI_TOP_64".
        if (name.compare(QStringView(picture.name), Qt::CaseInsensitive) != 0)
            continue;
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        // Starts fully transparent, so only the strokes and discs show over whatever lies beneath
        // the picture.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        if (picture.lineArt) {
            painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
        }
        picture.draw(painter);
        return image;
    }
    // No entry matched: the null image tells ZQ_BildLaden to try its next source.
    return {};
}

QString ZQ_BildDatei(const QString& name)
{
    if (name.isEmpty())
        return {};
    try {
        // A name the path resolver rejects throws EZQFile_Exception, and a resolved path that is
        // no regular file is also ignored; both go on to the Resources lookup.
        if (QString path = ZQFile_Pfad(name); isFile(path))
            return path;
    } catch (const EZQFile_Exception&) {
        // Not a path: a name to look up in the Resources folder.
    }
    const QString resources = knownfolders::resourcesFolder();
    if (resources.isEmpty())
        return {};
    // Backslashes become forward slashes, so "ICONS\\SAVE" is looked for as "ICONS/SAVE".
    const QString plain = QString(name).replace(u'\\', u'/');
    if (isFile(resources + plain))
        return resources + plain;
    // The plain name is tried before the icon folder; "SAVE" with no such file becomes the
    // Resources folder plus "IMAGES/ICONS/SAVE.PNG".
    if (QString icon = resources + u"IMAGES/ICONS/"_s + plain + u".PNG"_s; isFile(icon))
        return icon;
    return {};
}

QImage ZQ_BildLaden(const QString& name, bool transparent)
{
    if (name.isEmpty())
        return {};
    QImage image;
    // A file that exists but cannot be read or decoded leaves image null, so the next source is
    // still tried.
    if (const QString file = ZQ_BildDatei(name); !file.isEmpty())
        image = loadPictureFile(file);
    if (image.isNull())
        image = ZQ_EigenesBild(name);
    if (image.isNull())
        image.load(u":/images/"_s + name);
    if (image.isNull())
        image = fallbackPicture();
    // Converted to non-premultiplied ARGB32 so each scan line can be read as QRgb values in the
    // same format as the key read by pixel(0, 0).
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (transparent && !image.isNull()) {
        const QRgb key = image.pixel(0, 0);
        // A top left pixel that is already fully transparent leaves nothing to key out. Otherwise
        // each exact match becomes 0: with a white corner (0xFFFFFFFF), every white pixel turns
        // fully transparent.
        if (qAlpha(key) != 0) {
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    if (line[x] == key)
                        line[x] = 0;
            }
        }
    }
    return image;
}

void ZQ_BadgeInBild(QImage& image, int count)
{
    if (image.isNull()) {
        // With no picture, the badge is drawn alone on a clear 32 by 32 image.
        image = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    // 12 gives "9+", 3 gives "3".
    const QString text = count > 9 ? u"9+"_s : QString::number(count);
    // Sizes follow the image width against 32: a 64 wide picture gives a scale of 2, doubling the
    // font and the badge.
    const double scale = image.width() / 32.0;
    TZQStyleState badge;
    badge.StyleName = u"Badge"_s;
    const auto style = [&](const QString& property, const QString& fallback) {
        return ZQ_StyleGet(badge, false, false, property, fallback, false);
    };
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    // The badge text is bold only when the style's Text_Fett is "J".
    font.setBold(style(u"Text_Fett"_s, QString()) == u"J"_s);
    font.setPointSizeF(font.pointSizeF() * scale);
    painter.setFont(font);
    // The badge is a square one scaled unit wider than the text: a text 20 pixels wide at scale 2
    // gives (20 / 2 + 1) * 2 = 22. Starting at 0.5 keeps the one pixel border on whole pixels.
    const double side = (QFontMetricsF(painter.font()).horizontalAdvance(text) / scale + 1) * scale;
    const QRectF square(0.5, 0.5, side, side);
    // Style colours come as strings such as "255 255 255"; without the style the badge is white
    // with a black border and black text.
    painter.setBrush(ZQStyle_Farbe(style(u"Frame_FuellFarbe"_s, u"255 255 255"_s)));
    painter.setPen(QPen(ZQStyle_Farbe(style(u"Frame_RandFarbe"_s, u"000 000 000"_s)), 1));
    painter.drawRoundedRect(square, 2, 2);
    painter.setPen(ZQStyle_Farbe(style(u"Text_Farbe"_s, u"000 000 000"_s)));
    painter.drawText(square, Qt::AlignCenter, text);
}

CZQBild::CZQBild(QWidget* parent) : CZQCtrl_Base(parent), FECBild(this)
{
    // The control starts transparent for mouse events, so presses go to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CZQBild::SetSingleLine(bool singleLine)
{
    // An unchanged setting returns early and asks for no new layout.
    if (singleLine == FSingleLine)
        return;
    FSingleLine = singleLine;
    ZQ_NeedResize();
}

void CZQBild::ZQ_Bild_ApplyChanges()
{
    // Loading happens only after the properties report a change; the flag is cleared before the
    // picture is loaded.
    if (!FECBild.GetChanged())
        return;
    FECBild.SetChanged(false);
    // A picture control looks for an icon of that name before a plain file.
    QString name = FECBild.GetBild();
    const QString resources = knownfolders::resourcesFolder();
    // Unlike ZQ_BildDatei, the icon folder is tried before the plain file here: "SAVE" first looks
    // for "IMAGES/ICONS/SAVE.PNG". A name that is already a file is kept, and when no candidate
    // exists the name goes to ZQ_BildLaden unchanged for its own lookup.
    if (!name.isEmpty() && !isFile(name) && !resources.isEmpty()) {
        const QString plain = QString(name).replace(u'\\', u'/');
        const QStringList candidates{resources + u"IMAGES/ICONS/"_s + plain + u".PNG"_s, resources + plain};
        for (const QString& candidate : candidates) {
            if (isFile(candidate)) {
                name = candidate;
                break;
            }
        }
    }
    // An empty name leaves FImage null, so the control drops to the height of 16 in ZQ_DoResize.
    FImage = ZQ_BildLaden(name, FECBild.GetTransparent());
    ZQ_NeedResize();
    update();
}

double CZQBild::ZQ_DoResize()
{
    if (FImage.isNull() || FSingleLine)
        return 16;
    const double rand = ZQ_Frame_Rand();
    // Width is capped at the image's own width, so the picture is never enlarged. Inner width 300
    // with a 200 by 100 image gives 200 wide and 100 high; inner width 100 gives 50 high. The max
    // with 1 keeps a zero width image from dividing by zero.
    const double width = std::min<double>(EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite), FImage.width());
    double height = width * FImage.height() / std::max(1, FImage.width());
    // A positive requested height caps the picture's height; the width is not recalculated for it.
    if (FZQBase.ResizeHoehe > 0)
        height = std::min(height, FZQBase.ResizeHoehe);
    // Rounded up to a whole unit, then the frame border is added.
    return std::ceil(height) + rand;
}

void CZQBild::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first; accepting a left press when a click handler is set makes the
    // release come back to this control.
    CZQCtrl_Base::mousePressEvent(event);
    // The release must come back here, also without a scroll box around.
    if (OnClick && event->button() == Qt::LeftButton)
        event->accept();
}

void CZQBild::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left release inside the control and no drag since the press, and it is
    // decided before the base handler runs.
    const bool click = OnClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
                       !ZQ_CtrlGotMoved();
    CZQCtrl_Base::mouseReleaseEvent(event);
    if (click) {
        event->accept();
        // The handler runs last, after the base class has handled the release.
        OnClick(this);
    }
}

void CZQBild::paintEvent(QPaintEvent* event)
{
    CZQCtrl_Base::paintEvent(event);
    if (FImage.isNull())
        return;
    // The area is in layout units without padding; the painter below is scaled by ZQ_Scale, so the
    // target rectangle stays in those units.
    const QRectF area = QRectF(0, 0, ZQ_Width(), ZQ_Height()).marginsRemoved(ZQ_Padding());
    // Fitted into the area with its aspect ratio, never enlarged, centred.
    const double scale = std::min({1.0, area.width() / FImage.width(), area.height() / FImage.height()});
    const QSizeF size(FImage.width() * scale, FImage.height() * scale);
    const QRectF target(area.left() + (area.width() - size.width()) / 2,
                        area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
    QPainter painter(this);
    painter.scale(ZQ_Scale(), ZQ_Scale());
    // Without smoothing, scaled pixels stay hard edged; CZQIcon turns it off.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, FSmooth);
    painter.drawImage(target, FImage);
}

CZQIcon::CZQIcon(QWidget* parent) : CZQBild(parent)
{
    // An icon draws unsmoothed, sizes as a single line, and keys out the colour of its top left
    // pixel.
    FSmooth = false;
    FSingleLine = true;
    FECBild.SetTransparent(true);
}

void CZQIcon::ZQ_PreResize()
{
    // Whatever size the caller asks for, the icon is laid out at 32 by 32.
    FZQBase.ResizeBreite = 32;
    FZQBase.ResizeHoehe = 32;
}

double CZQIcon::ZQ_DoResize()
{
    // 32 high in every case, with or without a picture.
    return 32;
}
