#pragma once

#include "ui/widgets/picture.h"
#include "ui/widgets/text.h"

#include <functional>

// A button: a picture, a caption and a badge. Its value is written "{picture}caption"
// with an optional leading "{BADGE:n}"; a click or Enter/Space on release reports the
// click. Main thread.
class CZQButton : public CZQCtrl_Base, public IZQCtrl_Value, public IZQCtrl_Text, public IZQCtrl_Bild {
public:
    explicit CZQButton(QWidget* parent = nullptr);

    // "{BADGE:…}" prefixes are dropped, "{name}" prefixes set the picture (the last one
    // wins), the rest is the caption.
    void SetZQ_Value(const QString& value) override;
    // "{picture}caption".
    QString GetZQ_Value() const override;
    void SetBadge(const QString& text);

    CZQCtrl_Text_Props& ZQ_Text() override { return FECText; }
    CZQCtrl_BildAligned_Props& ZQ_Bild() override { return FECBild; }
    void SetNurBildAnzeige(bool only);
    void SetIgnoreMinHoehe(bool ignore) { FIgnoreMinHoehe = ignore; }
    std::function<void(CZQButton*)> OnButtonClick;
    std::function<void(CZQButton*, int key)> OnButtonKeyDown;
    std::function<void(CZQButton*, int key)> OnButtonKeyUp;

    void ZQ_SetStyleName(const QString& name) override;

    // The picture and the badge are made when first needed.
    CZQIcon* Icon();
    CZQText* Caption() const { return FObjText; }
    ZQ_Badge* Badge();
    // Only the picture shows: asked for, or the button is too narrow for a caption.
    bool PictureOnly() const { return FPictureOnlyNow; }

protected:
    void ZQ_Text_ApplyChanges() override;
    void ZQ_Bild_ApplyChanges() override;
    double ZQ_DoResize() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    CZQCtrl_Text_Props FECText;
    CZQCtrl_BildAligned_Props FECBild;

private:
    CZQIcon* FObjIcon = nullptr;
    CZQText* FObjText;
    ZQ_Badge* FObjBadge = nullptr;
    bool FBildRechts = false;
    bool FBildAlleine = false;
    bool FIgnoreMinHoehe = false;
    bool FPictureOnlyNow = false;
};
