#pragma once

#include "ui/widgets/button.h"

#include <QPointer>

#include <functional>

// The containers server windows are made of: a flow of rows of standard-width objects,
// a vertical stack, and the fold box with a header that opens and closes it. Main
// thread.

// A row break in a flow: invisible, it only ends the row before it.
class CZQContentFlow_Zeile : public QWidget {
public:
    explicit CZQContentFlow_Zeile(QWidget* parent = nullptr);
};

// Objects left to right, each as wide as one standard object, as many per row as fit,
// every row centred; a row break starts a new row. Holds the open containers of a
// window while it is built: the open group box's flow, the open vertical group and the
// open element group or grid.
class CZQContentFlow : public CZQContent {
public:
    explicit CZQContentFlow(QWidget* parent = nullptr);

    static constexpr double Gap = 5.0;

    // A control without a parent goes to the open grid, else the open vertical group,
    // else the open group box's flow, else to the end of this flow.
    void ZQ_AddChild(QWidget* child) override;
    // Starts a new row: inside the open group box when there is one (closing its
    // vertical group), else here, closing all three open containers.
    void FlowNeueZeile();

    CZQContentFlow* ContentFlow() const { return FContentFlow; }
    CZQCtrl_Base* ContentVert() const { return FContentVert; }
    CZQCtrl_Base* ContentGrid() const { return FContentGrid; }
    // Opening or closing one closes the ones below it (group box > vertical > grid).
    void SetContentFlow(CZQContentFlow* flow);
    void SetContentVert(CZQCtrl_Base* vertical);
    void SetContentGrid(CZQCtrl_Base* grid);
    // The open grid, else the open vertical group, else the open group flow.
    CZQCtrl_Base* ActiveContent() const;

    // Objects per row the owner wants (0: as many as fit).
    void SetAnzCtrlsProZeile(int count);
    int AnzCtrlsProZeile() const { return FAnzCtrlsProZeile; }
    void SetGaps(double horizontal, double vertical);
    double ObjBreite() const { return FObjBreite; }

protected:
    void ZQ_PreResize() override;
    double ZQ_DoResize() override;

private:
    QPointer<CZQContentFlow> FContentFlow;
    QPointer<CZQCtrl_Base> FContentVert;
    QPointer<CZQCtrl_Base> FContentGrid;
    double FObjBreite = 0;
    int FObjAnzahl = 0;
    int FGrpLfd = 0;
    int FAnzCtrlsProZeile = 0;
    double FHGap = Gap;
    double FVGap = Gap;
};

// Controls one below the other in the order they were added, VerticalCap apart.
class CZQContentVertical : public CZQContent {
public:
    explicit CZQContentVertical(QWidget* parent = nullptr);

    void ZQ_AddChild(QWidget* child) override;
    void SetVerticalCap(double cap);
    double VerticalCap() const { return FVerticalCap; }

protected:
    double ZQ_DoResize() override;

private:
    double FVerticalCap = 3.0;
};

// A box with a header button that opens ("1") and closes ("0") its content. The
// header carries the box's text; the inner gap separates header and content.
class CZQKlappbox : public CZQCtrl_Base, public IZQCtrl_Value, public IZQCtrl_Text {
public:
    // content: the box's content area; a plain one when none is given.
    explicit CZQKlappbox(QWidget* parent = nullptr, CZQCtrl_Base* content = nullptr);

    void SetZQ_Value(const QString& value) override;
    QString GetZQ_Value() const override { return FKlappZustand; }
    CZQCtrl_Text_Props& ZQ_Text() override { return FObjKlappButton->ZQ_Text(); }

    void ZQ_AddChild(QWidget* child) override;
    void ZQ_ApplyChanges() override;
    void ZQ_SetStyleName(const QString& name) override;
    void ZQ_CheckIfChildIsInView(QWidget* child) override;

    // Hides the header for good: every later value is "1".
    void HideHeader();
    bool HeaderShown() const { return !FObjKlappButton->isHidden(); }
    void SetHeaderGap(double gap) { FHeaderGap = gap; }
    // Called after a click on the header changed the state.
    std::function<void(CZQKlappbox*)> OnKlappChanged;

    CZQButton* KlappButton() const { return FObjKlappButton; }
    CZQCtrl_Base* KlappContent() const { return FObjContent; }
    // The header's click: toggles, lays out at once, brings an opened box into view.
    void KlappClick();

protected:
    void ZQ_ValueApplyChanges() override;
    void ZQ_DoFocus() override;
    double ZQ_DoResize() override;
    int ZQ_InnerGapKept(int gap) override;

private:
    QString FKlappZustand = QStringLiteral("1");
    CZQButton* FObjKlappButton;
    CZQCtrl_Base* FObjContent;
    double FHeaderGap = 0;
    double FContentSide = 0;
    bool FStateChanged = true;
};
