#pragma once

#include "ui/widgets/button.h"
#include "ui/widgets/text.h"

#include <functional>

// The strip at the top of the main window: the back button on the left, the active
// window's title in the middle, the main-menu button with its badge on the right. One
// per program, made by the start queue; hidden until a window shows. Main thread.
class CZQNaviTop : public CZQCtrl_Base {
public:
    // host: the main window, the bar's owner and parent.
    explicit CZQNaviTop(QWidget* host);

    bool Back() const { return FBack; }
    void SetBack(bool back);
    QString Titel() const;
    void SetTitel(const QString& titel);
    void SetBadge(const QString& text);

    CZQButton* BackButton() const { return FObjBackBT; }
    CZQButton* MenueButton() const { return FObjMenueBT; }
    CZQText* TitelControl() const { return FObjTitel; }
    // The back and menu buttons (their events belong to the active window).
    bool IsNaviButton(const QObject* o) const;

    // The navigation action handler ("BACK" from the back button).
    std::function<void(const QString& action)> OnAktion;

    void ZQ_SetStyleName(const QString& name) override;

protected:
    double ZQ_DoResize() override;

private:
    CZQText* FObjTitel;
    CZQButton* FObjBackBT;
    CZQButton* FObjMenueBT;
    bool FBack = false;
};
