#pragma once

#include "ui/widgets/ctrlbase.h"

#include <functional>

#include <QImage>

// A picture by its name: a file path (placeholders of the path resolver allowed), a file
// in the Resources folder, an icon "IMAGES/ICONS/<name>.PNG" there (files only when
// regular and at most 32 MB), one of the program's drawn pictures (ZQ_EigenesBild), a
// picture embedded in the program (":/images/<name>"), else the program's fallback
// picture. With transparent,
// every pixel of the top left pixel's colour becomes see-through. An empty name gives a
// null image. Main thread.
QImage ZQ_BildLaden(const QString& name, bool transparent);
// The program's own drawn picture of that name (navigation, box, message pictures), or a
// null image.
QImage ZQ_EigenesBild(const QString& name);
// The file a picture name stands for, or empty when none exists.
QString ZQ_BildDatei(const QString& name);
// Draws a count ("9+" above 9) into the top left corner of a picture, in the colours of
// the style "Badge"; an empty picture becomes 32 by 32 first. Sizes scale with the
// picture's width against 32.
void ZQ_BadgeInBild(QImage& image, int count);

// A picture control: the picture at the inner width, keeping its aspect ratio, never
// wider than the picture itself; 16 high without a picture or on a single line.
class CZQBild : public CZQCtrl_Base, public IZQCtrl_Bild {
public:
    explicit CZQBild(QWidget* parent = nullptr);

    CZQCtrl_Bild_Props& ZQ_Bild() override { return FECBild; }
    void SetSingleLine(bool singleLine);
    void SetInterpolation(bool smooth) { FSmooth = smooth; }
    const QImage& Image() const { return FImage; }
    // A left click on the picture (press and release on it, no drag); set for pictures
    // the user may click.
    std::function<void(CZQBild*)> OnClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void ZQ_Bild_ApplyChanges() override;
    double ZQ_DoResize() override;
    void paintEvent(QPaintEvent* event) override;

    CZQCtrl_Bild_Props FECBild;
    bool FSingleLine = false;
    bool FSmooth = true;

private:
    QImage FImage;
};

// A small picture: always 32 by 32, transparent background, no smoothing.
class CZQIcon : public CZQBild {
public:
    explicit CZQIcon(QWidget* parent = nullptr);

protected:
    void ZQ_PreResize() override;
    double ZQ_DoResize() override;
};
