#pragma once

#include "ui/widgets/text.h"

#include <QPointer>
#include <QTimer>

// The one floating panel that shows a control's tooltip texts ("Text" in bold,
// "Hinweis" below) next to it while the mouse is over it or an input control asks for
// it. Made on first use on the main window; afterwards linked (shown) or unlinked
// (hidden). Main thread.
class CZQTooltip : public CZQCtrl_Base {
public:
    explicit CZQTooltip(QWidget* host);

    // Links the control and shows its texts beside it; no control, or both texts
    // empty, hides the panel.
    void ZQ_SetTooltip(QWidget* control, const QString& text, const QString& hinweis);
    QWidget* LinkedCtrl() const { return FLinkedCtrl; }
    CZQText* TextControl() const { return FObjText; }
    CZQText* HinweisControl() const { return FObjHinweis; }

protected:
    void ZQ_PreResize() override;
    double ZQ_DoResize() override;
    void ZQ_AfterResize() override;

private:
    void unlink();

    QPointer<QWidget> FLinkedCtrl;
    QMetaObject::Connection FLinkedGone;
    CZQText* FObjText;
    CZQText* FObjHinweis;
    QTimer FTimer;
};

// The process-wide tooltip: shows control's texts, or hides the panel (no control or
// empty texts). Nothing happens before the main window exists.
void ZQ_Tooltip_Set(QWidget* control, const QString& text, const QString& hinweis);
// The panel, once made.
CZQTooltip* ZQ_Tooltip_Instance();
