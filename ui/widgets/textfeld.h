#pragma once

#include "ui/widgets/scrollbox.h"

// The scroll box of a text field: a plain scroll box under its own style.
class ZQTextScroll : public CZQScrollbox {
public:
    explicit ZQTextScroll(QWidget* parent = nullptr);
};

// A multi-line text that shows at most a number of lines (5 unless set) and scrolls
// beyond them. Main thread.
class CZQTextFeld : public CZQContent, public IZQCtrl_Text {
public:
    explicit CZQTextFeld(QWidget* parent = nullptr);

    CZQCtrl_Text_Props& ZQ_Text() override { return FECText; }
    CZQText* TextControl() const { return FObjText; }
    ZQTextScroll* ScrollControl() const { return FObjScroll; }
    // The height the field takes at most: its line limit of sample lines.
    double HeightLimit();

    void ZQ_ApplyChanges() override;

protected:
    void ZQ_Text_ApplyChanges() override;
    void ZQ_PreResize() override;
    double ZQ_DoResize() override;

    CZQCtrl_Text_Props FECText;

private:
    CZQText* FObjText;
    ZQTextScroll* FObjScroll;
    // The height the layout gave, 0 when it gave none.
    double FGivenHoehe = 0;
};
