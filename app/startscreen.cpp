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
    FTStart_Status->setTextFormat(Qt::PlainText);
    QFont font = FTStart_Status->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    FTStart_Status->setFont(font);
    QPalette pal = FTStart_Status->palette();
    pal.setColor(QPalette::WindowText, QColor(0x33, 0x33, 0x33));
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
    painter.fillRect(rect(), QColor(0xF4, 0xF6, 0xF9));
}

void RStart::placeChildren()
{
    // Picture a little above the middle, the status text right below it.
    const int w = width();
    const int h = height();
    const int imageHeight = 96;
    const int imageTop = std::max(0, h / 2 - imageHeight - 24);
    FIStart->setGeometry(0, imageTop, w, imageHeight);
    FIStartPelmora->setGeometry(0, imageTop, w, imageHeight);
    const int margin = std::min(48, w / 10);
    FTStart_Status->setGeometry(margin, imageTop + imageHeight + 16, std::max(0, w - 2 * margin),
                                std::max(0, h - imageTop - imageHeight - 16));
}
