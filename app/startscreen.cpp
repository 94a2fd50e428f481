/*
 * Builds a white widget with two centred pictures stacked at the top and a word-wrapped plain-text
 * status label below them. The constructor sets object names, pictures, font and colour once, and
 * every resize recomputes the children's geometry through placeChildren.
 */
#include "app/startscreen.h"

#include <QLabel>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

RStart::RStart(QWidget* parent)
    : QWidget(parent), FIStart(new QLabel(this)), FIStartPelmora(new QLabel(this)), FTStart_Status(new QLabel(this))
{
    setObjectName(u"RStart"_s);
    FIStart->setObjectName(u"IStart"_s);
    FIStart->setPixmap(QPixmap(u":/images/start.png"_s));
    FIStart->setAlignment(Qt::AlignCenter);
    FIStartPelmora->setObjectName(u"IStart_pelmora"_s);
    FIStartPelmora->setPixmap(QPixmap(u":/images/start_pelmora.png"_s));
    FIStartPelmora->setAlignment(Qt::AlignCenter);
    FTStart_Status->setObjectName(u"TStart_Status"_s);
    FTStart_Status->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FTStart_Status->setWordWrap(true);
    // Plain text keeps any markup in a status line from being interpreted.
    FTStart_Status->setTextFormat(Qt::PlainText);
    QFont font = FTStart_Status->font();
    // The status font is 1.2 times the label's inherited point size.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    FTStart_Status->setFont(font);
    QPalette pal = FTStart_Status->palette();
    pal.setColor(QPalette::WindowText, QColor(0x14, 0x78, 0x6E));
    FTStart_Status->setPalette(pal);
    FTStart_Status->setText(u"Loading..."_s);
}

QString RStart::statusText() const
{
    return FTStart_Status->text();
}

void RStart::setStatusText(const QString& text)
{
    FTStart_Status->setText(text);
}

void RStart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void RStart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The whole widget is filled white on each paint, under the pictures.
    painter.fillRect(rect(), Qt::white);
}

void RStart::placeChildren()
{
    // The picture at the very top, centred; the status text right below it.
    const int w = width();
    const int h = height();
    // With a height of 600, the label starts at 148 and is 600 - 148 - 5 = 447 high; max clamps it
    // to 0 when the height is below 153.
    const int imageHeight = 133;
    FIStart->setGeometry(0, 0, w, imageHeight);
    // Both pictures get the same rectangle, so they lie on top of each other.
    FIStartPelmora->setGeometry(0, 0, w, imageHeight);
    const int top = imageHeight + 15;
    FTStart_Status->setGeometry(0, top, w, std::max(0, h - top - 5));
}
