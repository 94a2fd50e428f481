#pragma once

#include "ui/model/boxmodel.h"
#include "ui/widgets/button.h"

#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QKeyEvent;

// What a box shares with the worker that waits for it. The worker never touches the
// box's widgets, only this; the box may be gone (its window closed) while it waits.
// Any thread.
struct ZQBoxShared {
    ZQBoxAnswer answer;
    std::atomic<bool> shown{false};
    std::atomic<bool> deleting{false};
    // The box object is gone: nobody can answer it any more.
    std::atomic<bool> destroyed{false};
    // A reset of the event queue ended the question, perhaps before the box showed.
    std::atomic<bool> released{false};
    std::atomic<bool> systemBox{false};
    std::atomic<bool> showStatus{false};
    std::atomic<int> timeout{0};
    std::atomic<double> timeoutStart{0};
    std::atomic<int> lastCheck{-1};
};

// A dialog laid over the main window that puts one question to the user and answers
// with a text. Only one box is active at a time; a worker thread waits for the answer
// while the main thread shows the box. Main thread unless noted.
class CZQBox : public CZQCtrl_Base {
public:
    explicit CZQBox(const QString& titel);
    ~CZQBox() override;

    // The frame, title row, content and footer of this box.
    CZQCtrl_Base* Rahmen() const { return FBoxRahmen; }
    CZQCtrl_Base* BoxInhalt() const { return FBoxInhalt; }
    CZQCtrl_Base* BoxFooter() const { return FFooterLayout; }
    CZQText* TitelLabel() const { return FTitelLabel; }
    CZQText* TimeoutLabel() const { return FTimeoutLabel; }

    void SetTitel(const QString& titel, const QString& bild);
    // An answer button in the footer: named box name + "_bt_" + kennung; a click
    // answers kennung. text BoxDefaultMarker stands for the language text of kennung.
    CZQButton* NeuerFooterButton(const QString& kennung, const QString& text);
    // Any thread. The first answer stands.
    void SetBoxAntwort(const QString& text);
    std::optional<QString> BoxAntwort() const { return FShared->answer.Get(); }

    void ShowBox();
    // Any thread: its work runs on the main thread. Detaches the box; it is not freed.
    void DeleteBox();
    bool BoxIsVisible() const;
    void CheckFokus();
    // Any thread (the waiting worker runs it): the countdown.
    void Timeout_Check();
    // Worker thread only: claims the active slot, shows the box and waits for the
    // answer; "!RELEASE!" when the task or the program ends first.
    QString WarteAufBoxAntwort_Async();
    // The same for a box the caller holds only weakly, with the state it shares.
    static QString WarteAufBoxAntwort_Async(const QPointer<CZQBox>& self, const std::shared_ptr<ZQBoxShared>& shared);
    void LogoutUpdate(const QString& timeLeft);

    // Keys while the box is active; true when the key is consumed. The base consumes
    // every key that is not meant for a control inside the box.
    virtual bool BoxOnKeyDown(QKeyEvent* event);
    virtual bool BoxOnKeyUp(QKeyEvent* event);
    // A released key that ends a box (ZQBox_IsCancelKey) answers "CANCEL"; true then.
    bool AnswerCancelKey(QKeyEvent* event);
    virtual void SetSnapToCtrl(QWidget* control);

    void SetBoxTimeout(int seconds) { FShared->timeout.store(std::max(seconds, 0)); }
    int BoxTimeout() const { return FShared->timeout.load(); }
    void SetSystemBox(bool system) { FShared->systemBox.store(system); }
    bool SystemBox() const { return FShared->systemBox.load(); }
    void SetShowStatus(bool show) { FShared->showStatus.store(show); }
    void SetMaxDesktopBreite(double width) { FMaxDesktopBreite = width; }
    void SetBoxAlignKeepCenter(bool keep) { FBoxAlignKeepCenter = keep; }
    void SetBoxRestoreLastFocus(bool restore) { FBoxRestoreLastFocus = restore; }
    void SetForceResizeCalc(bool force) { FForceResize = force; }
    void SetFirstFocus(QWidget* c) { FFirstFocusCtrl = c; }
    QWidget* FirstFocus() const { return FFirstFocusCtrl; }
    QString BoxArt;

    // The box kind measures its content for a width and the height available.
    std::function<double(double width, double available)> OnResizeInhalt;
    // The box kind sizes its footer buttons for a width and returns the footer height.
    std::function<double(double width)> OnResizeFooter;
    std::function<void(const QString& timeLeft)> OnLogoutUpdate;
    std::function<void()> OnFirstShow;
    std::function<void()> OnBoxShown;

    void ZQ_SetStyleName(const QString& name) override;
    std::shared_ptr<ZQBoxShared> Shared() const { return FShared; }

protected:
    void ZQ_PreResize() override;
    double ZQ_DoResize() override;
    // Gives the parts the names derived from the box's name.
    virtual void nameParts(const QString& name);
    // Where the frame's rectangle is laid out (the whole box area by default).
    QRectF FrameArea() const;
    // A widget at the left end of the title row (the status box's busy indicator).
    void SetTitelLead(QWidget* lead, double width);
    CZQContent* TitelLayout() const { return FTitelLayout; }

    std::shared_ptr<ZQBoxShared> FShared = std::make_shared<ZQBoxShared>();

private:
    void showTimeout(int remaining);
    // The frame, frameHeight high, at its place: centred, at the top, or snapped to the
    // control the box belongs to; outside it a plain box lets clicks through.
    void placeFrame(double frameHeight);

    bool FDoFirstShow = true;
    CZQIcon* FTitelIcon;
    CZQText* FTitelLabel;
    CZQContent* FTitelLayout;
    CZQFrame* FBoxRahmen;
    CZQFrame* FBoxInhalt;
    CZQContent* FFooterLayout;
    CZQText* FTimeoutLabel;
    double FMaxDesktopBreite = 650;
    bool FForceResize = true;
    double FLastInhaltHoehe = 0;
    double FTargetWidth = 0;
    double FTargetHeight = 0;
    QPointer<QWidget> FFirstFocusCtrl;
    QPointer<QWidget> FSnapToCtrl;
    TZQBoxAlign FBoxAlign = TZQBoxAlign::Center;
    bool FBoxAlignKeepCenter = false;
    bool FBoxRestoreLastFocus = true;
    QString FTitelBild;
    QPointer<QWidget> FTitelLead;
    double FTitelLeadWidth = 0;
};

// A box over a dimmed window that takes every click meant for the window.
class CZQBoxOverlayed : public CZQBox {
public:
    explicit CZQBoxOverlayed(const QString& titel);
    void ZQ_SetStyleName(const QString& name) override;
    CZQCtrl_Base* Overlay() const { return FBoxBlend; }

protected:
    double ZQ_DoResize() override;
    void nameParts(const QString& name) override;

private:
    CZQCtrl_Base* FBoxBlend;
};

// The window boxes lie over, and the area they fill. Set by the main window; a box made
// without one fails. Main thread.
void ZQBox_SetHost(QWidget* host, std::function<QRect()> clientRect);
QWidget* ZQBox_Host();
// Where the host's content goes (above its bottom line), in the host's coordinates.
QRect ZQBox_HostClientRect();

// Any thread. Claims (box = sender) or releases (box = null) the active-box slot.
bool ZQBox_SetActive(CZQBox* sender, CZQBox* box);
// Main thread. The active box while it is visible.
CZQBox* ZQBox_GetActive();
// Any thread.
bool ZQBox_IsOpen();
void ZQBox_CheckResize();
bool ZQBox_BringToFront();
// Main thread: the active box checks where the focus went, 100 ms after the last focus
// change.
void ZQBox_CheckFokus();
// Main thread: cancels the pending focus check (the program is ending).
void ZQBox_EndFokusCheck();
void ZQBox_LogoutUpdate(const QString& timeLeft);
// Every open box answers "!RELEASE!" (the event queue is reset before a new question).
void ZQBox_ReleaseActive();
// Main thread. Keys of the main window while a box is active; true when consumed.
bool ZQBox_KeyDown(QKeyEvent* event);
bool ZQBox_KeyUp(QKeyEvent* event);

// The control that had the focus before a box or the status box took it. Main thread.
void ZQBox_RememberFocus();
// Gives the remembered control its focus back; false when none was remembered.
bool ZQBox_RestoreFocus();
// The server moved the focus: nothing is given back.
void ZQBox_ForgetFocus();
// Lays a box over the window's client area and lays it out. Main thread.
void ZQBox_PlaceInHost(CZQBox* box);

// Worker thread only: the frame every question runs in. create builds the box on the
// main thread; the box is waited for, removed and freed. procName names the entry in the
// assertion text when called on the main thread.
QString ZQBox_Ask(const QString& procName, const std::function<CZQBox*()>& create);
