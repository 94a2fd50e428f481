/*
 * Runs one-question dialogs over the main window and hands the answer back to a worker thread.
 * Process-wide slots hold the host window, its client-rect provider, the single active box and the
 * control whose focus a box took; all of them are touched only on the main thread. A worker calls
 * ZQBox_Ask, which builds the box on the main thread and then waits in WarteAufBoxAntwort_Async:
 * it polls every 100 ms for the active slot, shows the box, and polls the ZQBoxShared state until
 * an answer, a timeout, a task or program end, or the box's destruction. Layout runs in two steps:
 * ZQ_PreResize picks a target size from the host's client area, and ZQ_DoResize stacks the title,
 * content, footer and countdown and places the frame. CZQBoxOverlayed adds a dimming layer that
 * takes every click.
 */
#include "ui/widgets/box.h"

#include "core/base/exceptions.h"
#include "core/diagnostics/language.h"
#include "core/diagnostics/shellhooks.h"
#include "core/tasks/shell.h"
#include "core/tasks/tasks.h"
#include "core/tasks/timer.h"
#include "core/threading/clock.h"
#include "core/threading/threads.h"
#include "ui/model/keys.h"
#include "ui/model/layout.h"

#include <QApplication>
#include <QKeyEvent>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The process-wide slots; main thread only.
QPointer<QWidget>& hostSlot()
{
    // QPointer nulls itself when the host widget is destroyed, so a stale host reads as null here.
    static QPointer<QWidget> host;
    return host;
}

std::function<QRect()>& clientRectSlot()
{
    // Empty until ZQBox_SetHost passes a provider; hostClientRect falls back to the host's own
    // rect then.
    static std::function<QRect()> rect;
    return rect;
}

QPointer<CZQBox>& activeSlot()
{
    // A guarded pointer, so a box that is destroyed without DeleteBox still frees the slot.
    static QPointer<CZQBox> active;
    return active;
}

QPointer<QWidget>& rememberedFocus()
{
    static QPointer<QWidget> focus;
    return focus;
}

// Never freed, so that it outlives the event loop at the program's end.
CZQTimer& checkFokusTimer()
{
    static auto* timer = new CZQTimer;
    return *timer;
}

QRect hostClientRect()
{
    // A provider set by the host wins; without one the host's full rect is used, and without a
    // host an empty rect.
    if (clientRectSlot())
        return clientRectSlot()();
    return hostSlot() ? hostSlot()->rect() : QRect();
}

// The overlay: dims the window below and takes every click and wheel turn meant for it.
class ZQBoxBlend : public CZQCtrl_Base {
public:
    using CZQCtrl_Base::CZQCtrl_Base;

protected:
    // Accepting stops Qt from passing the event on to the parent box. The overlay covers the whole
    // box, so nothing beneath receives it.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
};

bool isMainThread()
{
    return ZQTask_IsMainThread();
}

} // namespace

// --- host and slots --------------------------------------------------------------------

void ZQBox_SetHost(QWidget* host, std::function<QRect()> clientRect)
{
    hostSlot() = host;
    clientRectSlot() = std::move(clientRect);
}

QRect ZQBox_HostClientRect()
{
    return hostClientRect();
}

QWidget* ZQBox_Host()
{
    return hostSlot();
}

bool ZQBox_SetActive(CZQBox* sender, CZQBox* box)
{
    bool result = false;
    // Guarded copies, so the main-thread lambda sees null if either box is deleted before it runs.
    const QPointer<CZQBox> s(sender);
    const QPointer<CZQBox> b(box);
    const bool release = box == nullptr;
    // result is captured by reference and read after the call, so this relies on the lambda having
    // run when the sync call returns.
    ZQTask_SyncToMain(u"ZQBox_SetActive"_s, [&result, s, b, release] {
        QPointer<CZQBox>& slot = activeSlot();
        // Claim with an empty slot: set to box. Slot held by sender: a claim sets box, a release
        // clears it. Slot held by another box, or a release with the slot already empty: nothing
        // changes and false is returned.
        if ((slot || !release) && (!slot || slot == s)) {
            slot = release ? nullptr : b.data();
            result = true;
        }
    });
    return result;
}

CZQBox* ZQBox_GetActive()
{
    CZQBox* box = activeSlot();
    // A box that holds the slot but is not yet shown, or is being deleted, counts as no box.
    return box && box->BoxIsVisible() ? box : nullptr;
}

bool ZQBox_IsOpen()
{
    bool open = false;
    // On the main thread the slot is read directly, without a hand-off.
    if (isMainThread())
        return ZQBox_GetActive() != nullptr;
    ZQTask_SyncToMain(u"ZQBox_IsOpen"_s, [&open] { open = ZQBox_GetActive() != nullptr; });
    return open;
}

void ZQBox_CheckResize()
{
    ZQTask_SyncToMain(u"ZQBox_CheckResize"_s, [] {
        // Lays the active box over the host's current client area again, for example after the
        // window was resized.
        if (CZQBox* box = ZQBox_GetActive())
            ZQBox_PlaceInHost(box);
    });
}

bool ZQBox_BringToFront()
{
    bool found = false;
    ZQTask_SyncToMain(u"ZQBox_BringToFront"_s, [&found] {
        if (CZQBox* box = ZQBox_GetActive()) {
            box->raise();
            found = true;
        }
    });
    return found;
}

void ZQBox_EndFokusCheck()
{
    checkFokusTimer().Cancel();
}

void ZQBox_CheckFokus()
{
    // Every focus change within the delay starts it anew: the box checks once things
    // settled.
    checkFokusTimer().CallOnce(u"ZQBox_CheckFokus"_s, 100, [] {
        if (CZQBox* box = ZQBox_GetActive())
            box->CheckFokus();
    });
}

void ZQBox_LogoutUpdate(const QString& timeLeft)
{
    ZQTask_SyncToMain(u"ZQBox_LogoutUpdate"_s, [timeLeft] {
        if (CZQBox* box = ZQBox_GetActive())
            box->LogoutUpdate(timeLeft);
    });
}

void ZQBox_ReleaseActive()
{
    // Marking released before answering makes a later ShowBox keep this answer instead of clearing
    // it.
    const auto release = [] {
        // Also a box that is still being shown: the question it asks is over.
        if (CZQBox* box = activeSlot()) {
            box->Shared()->released.store(true);
            // The first answer stands, so a box that was already answered keeps its own answer.
            box->SetBoxAntwort(u"!RELEASE!"_s);
        }
    };
    if (isMainThread())
        release();
    else
        ZQTask_SyncToMain(u"ZQBox_ReleaseActive"_s, release);
}

bool ZQBox_KeyDown(QKeyEvent* event)
{
    CZQBox* box = ZQBox_GetActive();
    // With no visible active box the key is left to the window.
    return box && box->BoxOnKeyDown(event);
}

bool ZQBox_KeyUp(QKeyEvent* event)
{
    CZQBox* box = ZQBox_GetActive();
    return box && box->BoxOnKeyUp(event);
}

void ZQBox_RememberFocus()
{
    // A second call while a control is remembered keeps the first one. That is the control from
    // before the first box, not one inside a box.
    if (rememberedFocus())
        return;
    EU_Ctrl_FocusCancel();
    QWidget* host = hostSlot();
    QWidget* focused = QApplication::focusWidget();
    // Only a focus inside the host is remembered; no focus, or a focus outside it, leaves the slot
    // empty.
    if (!host || !focused || !host->isAncestorOf(focused))
        return;
    rememberedFocus() = focused;
    // Clearing the focus stops keys from reaching the control under the box.
    focused->clearFocus();
}

bool ZQBox_RestoreFocus()
{
    QPointer<QWidget> focus = rememberedFocus();
    // Emptied before focusing, so each remembered control is given back at most once and a second
    // call returns false.
    rememberedFocus() = nullptr;
    if (!focus)
        return false;
    EU_Ctrl_Focus(u"ZQBox_RestoreFocus"_s, focus);
    return true;
}

void ZQBox_ForgetFocus()
{
    const auto forget = [] { rememberedFocus() = nullptr; };
    if (isMainThread())
        forget();
    else
        ZQTask_SyncToMain(u"ZQBox_ForgetFocus"_s, forget);
}

void ZQBox_PlaceInHost(CZQBox* box)
{
    // Without a host this is an empty rect.
    box->setGeometry(hostClientRect());
    // The layout runs for the geometry just set.
    box->ZQ_Resize(box->width(), box->height());
}

namespace {

void removeAndFree(const QPointer<CZQBox>& box)
{
    // Surely: a box left on screen would hold the active slot and block every later
    // question.
    ZQTask_SyncToMainOrQueue(u"CZQBox.DeleteBox|Sync"_s, [box] {
        // The box may already be destroyed with its window; then there is nothing to detach or
        // free.
        if (!box)
            return;
        box->DeleteBox();
        // DeleteBox only detaches; the object itself is freed later by the event loop.
        box->deleteLater();
    });
}

} // namespace

QString ZQBox_Ask(const QString& procName, const std::function<CZQBox*()>& create)
{
    if (isMainThread())
        throw EZQException(procName + u" darf nicht im Hauptthread ausgeführt werden!"_s);
    // Also the answer when create returns no box: then nothing is shown or waited for.
    QString result = u"!RELEASE!"_s;
    // The worker holds the box only through this guard and its shared state.
    QPointer<CZQBox> box;
    std::shared_ptr<ZQBoxShared> shared;
    ZQTask_SyncToMain(procName + u"|Create"_s, [&box, &shared, &create] {
        box = create();
        if (box)
            shared = box->Shared();
    });
    if (!shared)
        return result;
    try {
        result = CZQBox::WarteAufBoxAntwort_Async(box, shared);
    } catch (...) {
        // The box is removed even when waiting throws, so it cannot keep the active slot; the
        // exception then passes on.
        removeAndFree(box);
        throw;
    }
    removeAndFree(box);
    return result;
}

// --- CZQBox ----------------------------------------------------------------------------

CZQBox::CZQBox(const QString& titel)
    : CZQCtrl_Base(ZQBox_Host()), FTitelIcon(nullptr), FTitelLabel(nullptr), FTitelLayout(nullptr), FBoxRahmen(nullptr),
      FBoxInhalt(nullptr), FFooterLayout(nullptr), FTimeoutLabel(nullptr)
{
    // The base is already built with a null parent at this point; the throw stops the box from
    // being used without a host.
    if (!ZQBox_Host())
        throw EZQException(u"MainForm not defined for CZQBox"_s);
    // Stays hidden until ShowBox.
    hide();
    setFocusPolicy(Qt::NoFocus);
    // The box fills the window; only its frame (and an overlay) take clicks.
    FZQFrame.Hide();

    FBoxRahmen = new CZQFrame(this);
    FBoxRahmen->setFocusPolicy(Qt::NoFocus);
    // Room between the frame's border and its parts.
    FBoxRahmen->ZQ_Frame().SetRandAbstand(10);
    FTitelLayout = new CZQContent(FBoxRahmen);
    FTitelIcon = new CZQIcon(FTitelLayout);
    FTitelIcon->hide();
    FTitelLabel = new CZQText(FTitelLayout);
    FTitelLabel->ZQ_Frame().Hide();
    FTitelLabel->setFocusPolicy(Qt::NoFocus);
    FBoxInhalt = new CZQFrame(FBoxRahmen);
    FBoxInhalt->ZQ_Frame().SetFuellFarbe(u"255 255 255"_s);
    FBoxInhalt->ZQ_Frame().SetRandFarbe(u"000 000 000"_s);
    FBoxInhalt->ZQ_Frame().SetRandAbstand(4);
    FBoxInhalt->setFocusPolicy(Qt::NoFocus);
    FFooterLayout = new CZQContent(FBoxRahmen);
    FFooterLayout->setFocusPolicy(Qt::NoFocus);
    FTimeoutLabel = new CZQText(FBoxRahmen);
    FTimeoutLabel->ZQ_Text().SetAusrichtung(u"C"_s);
    FTimeoutLabel->ZQ_Text().SetVertAusrichtung(u"M"_s);
    FTimeoutLabel->ZQ_Text().SetZeilenBegrenzung(1);
    FTimeoutLabel->SetTrimming(false);
    FTimeoutLabel->ZQ_Frame().Hide();
    FTimeoutLabel->hide();

    // nameParts is virtual. The connection lets a later rename reach an override, and during this
    // constructor only the base version runs.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) { nameParts(name); });
    SetTitel(titel, QString());
    FFirstFocusCtrl = nullptr;
    ZQ_SetStyleName(u"Box"_s);
    // Setting the name fires the connection above, so the parts get names such as "Box_rahmen" and
    // "Box_titel".
    if (objectName().isEmpty())
        setObjectName(u"Box"_s);
}

CZQBox::~CZQBox()
{
    // destroyed ends a worker's wait with "!RELEASE!". deleting makes BoxIsVisible false, so
    // ZQBox_GetActive ignores the box from now on.
    FShared->destroyed.store(true);
    FShared->deleting.store(true);
    // A box still attached or shown gives up the active slot and the focus it took.
    if (parentWidget() || FShared->shown.load())
        DeleteBox();
}

void CZQBox::nameParts(const QString& name)
{
    FBoxRahmen->setObjectName(name + u"_rahmen"_s);
    FTitelIcon->setObjectName(name + u"_TitelIcon"_s);
    FTitelLabel->setObjectName(name + u"_titel"_s);
    FBoxInhalt->setObjectName(name + u"_inh"_s);
    FFooterLayout->setObjectName(name + u"_footer"_s);
}

void CZQBox::ZQ_SetStyleName(const QString& name)
{
    // An empty name falls back to "Box"; the title label then gets "Box_Titel".
    const QString style = name.isEmpty() ? u"Box"_s : name;
    FBoxRahmen->ZQ_SetStyleName(style);
    FTitelLabel->ZQ_SetStyleName(style + u"_Titel"_s);
}

void CZQBox::SetTitel(const QString& titel, const QString& bild)
{
    FTitelLabel->ZQ_Text().SetText(titel);
    FTitelBild = bild;
    FTitelIcon->ZQ_Bild().SetBild(bild);
    // The icon shows only when a picture is given.
    FTitelIcon->setVisible(!bild.isEmpty());
    // Forcing a resize makes the next layout measure the title row again.
    FForceResize = true;
    ZQ_NeedResize();
}

void CZQBox::SetTitelLead(QWidget* lead, double width)
{
    FTitelLead = lead;
    FTitelLeadWidth = width;
    // Reparented into the title row, so it is laid out and hidden with that row.
    if (lead)
        lead->setParent(FTitelLayout);
    FForceResize = true;
    ZQ_NeedResize();
}

void CZQBox::SetSnapToCtrl(QWidget* control)
{
    FSnapToCtrl = control;
    // A box at a control has no title.
    if (control)
        SetTitel(QString(), QString());
}

CZQButton* CZQBox::NeuerFooterButton(const QString& kennung, const QString& text)
{
    auto* button = new CZQButton(FFooterLayout);
    button->setObjectName(objectName() + u"_bt_"_s + kennung);
    button->setProperty("zqKennung", kennung);
    // For example, kennung "OK" with the marker shows the language text for "OK"; any other text
    // is shown as given.
    const QString caption = text == QString(BoxDefaultMarker) ? ZQSprache_GetText(kennung) : text;
    button->ZQ_Text().SetText(caption);
    button->setFocusPolicy(Qt::StrongFocus);
    // The click answers with the button's kennung, not with its caption.
    button->OnButtonClick = [this, kennung](CZQButton*) { SetBoxAntwort(kennung); };
    button->show();
    return button;
}

void CZQBox::SetBoxAntwort(const QString& text)
{
    // Offer fails when an answer already stands; a later answer then changes nothing.
    if (!FShared->answer.Offer(text))
        return;
    // Answered: the focus is no longer pulled back into the box.
    if (isMainThread())
        FFirstFocusCtrl = nullptr;
    else
        ZQTask_QueueToMain(u"CZQBox.SetBoxAntwort"_s, [self = QPointer<CZQBox>(this)] {
            if (self)
                self->FFirstFocusCtrl = nullptr;
        });
}

bool CZQBox::BoxIsVisible() const
{
    return !FShared->deleting.load() && FShared->shown.load();
}

void CZQBox::ShowBox()
{
    // Clears the flag a previous DeleteBox set, so the box can count as visible again.
    FShared->deleting.store(false);
    // A release that came between claiming the slot and showing still ends the question.
    if (!FShared->released.load())
        FShared->answer.Clear();
    // A box DeleteBox detached gets the host back as parent and can be shown again.
    if (!parentWidget() && ZQBox_Host())
        setParent(ZQBox_Host());
    if (FBoxRestoreLastFocus)
        ZQBox_RememberFocus();
    // The countdown starts at the moment of showing, and the first check shows the label right
    // away.
    FShared->timeoutStart.store(ZQUtils_Laufzeit());
    Timeout_Check();
    // OnFirstShow runs once per box; FDoFirstShow is cleared below.
    if (FDoFirstShow && OnFirstShow)
        OnFirstShow();
    show();
    FForceResize = true;
    ZQBox_PlaceInHost(this);
    if (OnBoxShown)
        OnBoxShown();
    FDoFirstShow = false;
    // Set only after layout and callbacks, so until then ZQBox_GetActive reports no box.
    FShared->shown.store(true);
    raise();
    // Pulls the focus to the first control unless a control inside already has it.
    CheckFokus();
}

void CZQBox::DeleteBox()
{
    const QPointer<CZQBox> self(this);
    const auto work = [self] {
        if (!self)
            return;
        CZQBox* box = self;
        // Only a box that was on screen took the focus; one that never showed must not
        // take it from the box that is open now.
        const bool wasShown = box->FShared->shown.exchange(false);
        // Only the box that holds the slot frees it; another box's claim stays.
        if (activeSlot() == box)
            activeSlot() = nullptr;
        box->FShared->deleting.store(true);
        box->FFirstFocusCtrl = nullptr;
        bool restored = false;
        if (box->FBoxRestoreLastFocus && wasShown)
            restored = ZQBox_RestoreFocus();
        // Without a focus given back, a focused control inside the hidden box would keep receiving
        // keys.
        if (!restored)
            if (QWidget* inside = EU_Ctrl_FocusedChild(box))
                inside->clearFocus();
        box->hide();
        // Detached from the host but not freed; ShowBox can attach it again.
        box->setParent(nullptr);
    };
    if (isMainThread())
        work();
    else
        ZQTask_SyncToMain(u"CZQBox.DeleteBox|Sync"_s, work);
}

void CZQBox::CheckFokus()
{
    // Focus already inside the box: it stays where the user put it.
    if (EU_Ctrl_FocusedChild(this))
        return;
    // After an answer FFirstFocusCtrl is null, so the focus is no longer pulled back.
    if (FFirstFocusCtrl)
        EU_Ctrl_Focus(u"CZQBox.CheckFokus"_s, FFirstFocusCtrl);
}

void CZQBox::Timeout_Check()
{
    const int timeout = FShared->timeout.load();
    // A timeout of zero means no countdown.
    if (timeout == 0)
        return;
    const int remaining = ZQBox_Remaining(timeout, ZQUtils_Laufzeit() - FShared->timeoutStart.load());
    // The label changes only when the value changes. lastCheck starts at -1, so the first check
    // always shows it.
    if (remaining != FShared->lastCheck.load()) {
        FShared->lastCheck.store(remaining);
        if (isMainThread())
            showTimeout(remaining);
        else
            ZQTask_QueueToMain(u"CZQBox.Timeout_Check"_s, [self = QPointer<CZQBox>(this), remaining] {
                if (self)
                    self->showTimeout(remaining);
            });
    }
    // Runs on every call below 1, but the first answer stands, so an answer given earlier wins
    // over TIMEOUT.
    if (remaining < 1)
        SetBoxAntwort(u"TIMEOUT"_s);
}

void CZQBox::showTimeout(int remaining)
{
    // The long countdown text is used when the shell's test-environment value is not empty.
    const bool longForm = !shellvalues::TestUmgebung().isEmpty();
    FTimeoutLabel->ZQ_Text().SetText(ZQBox_CountdownText(remaining, longForm));
    // The first time the label appears, the layout runs again to make room for it.
    if (FTimeoutLabel->isHidden()) {
        FTimeoutLabel->show();
        FForceResize = true;
        if (isVisible())
            ZQ_Resize(width(), height());
    }
}

QString CZQBox::WarteAufBoxAntwort_Async()
{
    return WarteAufBoxAntwort_Async(QPointer<CZQBox>(this), FShared);
}

QString CZQBox::WarteAufBoxAntwort_Async(const QPointer<CZQBox>& self, const std::shared_ptr<ZQBoxShared>& shared)
{
    if (isMainThread())
        throw EZQException(u"CZQBox.WarteAufBoxAntwort_Async darf nicht im Hauptthread ausgeführt werden!"_s);
    // Only the shared state and guarded hand-offs from here on: the box lives on the
    // main thread, and its window may close it while we wait.
    QString result = u"!RELEASE!"_s;
    // Clearing both means an answer or release from an earlier wait cannot end this one. A release
    // arriving after this point is kept by ShowBox.
    shared->released.store(false);
    shared->answer.Clear();
    const auto giveUp = [&shared] {
        const TZQTask* task = TZQTask::CurrentTask();
        // Gives up when the current task is told to end, or when the program ends, unless this is
        // a system box.
        return (task && task->GetEndFlag()) || (!shared->systemBox.load() && ZQMain_Beenden());
    };
    // The slot: one box at a time.
    for (;;) {
        bool claimed = false;
        bool gone = false;
        ZQTask_SyncToMain(u"CZQBox.WarteAufBoxAntwort_Async|Slot"_s, [&claimed, &gone, self] {
            QPointer<CZQBox>& slot = activeSlot();
            gone = self.isNull();
            // Claimed when the slot is empty or already holds this box, so a repeated wait for the
            // same box passes.
            if (self && (!slot || slot == self)) {
                slot = self.data();
                claimed = true;
            }
        });
        if (claimed)
            break;
        // Closed with its window before its turn came.
        if (gone)
            return result;
        // Checked before and after sleeping, so an end is noticed without one more round on the
        // main thread.
        if (giveUp())
            return result;
        ZQTask_Sleep(100);
        if (giveUp())
            return result;
    }
    const bool status = shared->showStatus.load();
    if (status) {
        QString art;
        ZQTask_SyncToMain(u"CZQBox.WarteAufBoxAntwort_Async|Art"_s, [&art, self] {
            if (self)
                art = self->BoxArt;
        });
        // The kind of box is the text's parameter: replaced afterwards, the placeholder
        // would already be gone.
        ZQMain_SetStatus(ZQSprache_GetText(u"LOADING"_s, art));
    }
    // Runs on the main thread and only while the box still exists; a box gone by now ends the wait
    // through destroyed below.
    ZQTask_SyncToMain(u"CZQBox.ShowBox"_s, [self] {
        if (self)
            self->ShowBox();
    });
    // The box's own loading status goes; a status the user can still cancel (a location
    // wait, a scan) stays with its button.
    if (status || !ZQMain_HasStatusAction())
        ZQMain_SetStatus(QString());
    // Restarted after showing, so time spent waiting for the slot does not count against the
    // timeout.
    shared->timeoutStart.store(ZQUtils_Laufzeit());
    for (;;) {
        if (giveUp())
            return result;
        const int timeout = shared->timeout.load();
        // The worker runs the countdown itself while no answer stands; the label update is queued
        // to the main thread with a guard.
        if (!shared->answer.Get() && timeout != 0) {
            const int remaining = ZQBox_Remaining(timeout, ZQUtils_Laufzeit() - shared->timeoutStart.load());
            if (remaining != shared->lastCheck.load()) {
                shared->lastCheck.store(remaining);
                ZQTask_QueueToMain(u"CZQBox.Timeout_Check"_s, [self, remaining] {
                    if (self)
                        self->showTimeout(remaining);
                });
            }
            // The first answer stands, so a click that came just before still wins.
            if (remaining < 1)
                shared->answer.Offer(u"TIMEOUT"_s);
        }
        // Any answer ends the wait, also "TIMEOUT" and the "!RELEASE!" given by
        // ZQBox_ReleaseActive.
        if (const std::optional<QString> answer = shared->answer.Get())
            return *answer;
        // A box its window closed can no longer be answered.
        if (shared->destroyed.load())
            return result;
        // With this poll an answer is noticed within about 100 ms.
        ZQTask_Sleep(100);
    }
}

void CZQBox::LogoutUpdate(const QString& timeLeft)
{
    if (OnLogoutUpdate)
        OnLogoutUpdate(timeLeft);
}

bool CZQBox::BoxOnKeyDown(QKeyEvent* event)
{
    Q_UNUSED(event);
    // Keys for a control inside the box reach it; none reach the window below.
    return !EU_Ctrl_FocusedChild(this);
}

bool CZQBox::AnswerCancelKey(QKeyEvent* event)
{
    // Not a cancel key: false, so the caller handles the key itself.
    if (!ZQBox_IsCancelKey(ZQ_VirtualKey(event->key(), event->modifiers())))
        return false;
    SetBoxAntwort(u"CANCEL"_s);
    return true;
}

bool CZQBox::BoxOnKeyUp(QKeyEvent* event)
{
    Q_UNUSED(event);
    // Consumed unless a control inside the box has the focus, the same as for key-down.
    return !EU_Ctrl_FocusedChild(this);
}

QRectF CZQBox::FrameArea() const
{
    return {0, 0, ZQ_Width(), ZQ_Height()};
}

void CZQBox::ZQ_PreResize()
{
    RZQBoxSizeInput in;
    const QRect client = hostClientRect();
    in.clientWidth = client.width();
    in.clientHeight = client.height();
    in.maxWidth = FMaxDesktopBreite;
    if (FSnapToCtrl && FSnapToCtrl->isVisible() && ZQBox_Host()) {
        // The control's corner is mapped into the host, then into client coordinates. For example,
        // (40,120) in the host with the client area starting at (0,20) gives (40,100).
        const QPoint topLeft = FSnapToCtrl->mapTo(ZQBox_Host(), QPoint(0, 0)) - client.topLeft();
        in.snap = QRectF(topLeft, QSizeF(FSnapToCtrl->size()));
    }
    in.keyboardShown = ZQ_VKB().VKB_Sichtbar;
    in.keyboardHeight = ZQ_VKB().VKB_Hoehe;
    in.keepCenter = FBoxAlignKeepCenter;
    // A snapped box is placed next to its control and any other box is centred; ZQBox_TargetSize
    // may still return another alignment.
    in.align = in.snap ? TZQBoxAlign::None : TZQBoxAlign::Center;
    in.lastHeight = FLastInhaltHoehe;
    const RZQBoxSize size = ZQBox_TargetSize(in);
    // At least 1 wide, so the layout below never divides up zero or negative widths.
    FTargetWidth = std::max(size.width, 1.0);
    FTargetHeight = size.height;
    FBoxAlign = size.align;
    if (size.forceResize)
        FForceResize = true;
    if (FForceResize)
        setState(TZQBaseState::tzqbs_needResize, true);
}

void CZQBox::placeFrame(double frameHeight)
{
    const QRectF area = FrameArea();
    QRectF rect(0, 0, FTargetWidth, frameHeight);
    switch (FBoxAlign) {
    case TZQBoxAlign::Center:
        // For example, an 800×600 area and a 400×200 frame put the frame at (200,200).
        rect.moveCenter(area.center());
        break;
    case TZQBoxAlign::Top:
        rect.moveTopLeft(area.topLeft());
        break;
    case TZQBoxAlign::None:
        // Without a snap control or host the frame stays at the top-left corner.
        if (FSnapToCtrl && ZQBox_Host()) {
            const QRect client = hostClientRect();
            const QPoint topLeft = FSnapToCtrl->mapTo(ZQBox_Host(), QPoint(0, 0)) - client.topLeft();
            rect = ZQBox_SnapRect(QRectF(topLeft, QSizeF(FSnapToCtrl->size())), FTargetWidth, frameHeight,
                                  client.height());
        }
        break;
    }
    FBoxRahmen->ZQ_SetSize(rect.width(), rect.height());
    FBoxRahmen->ZQ_Move(rect.left(), rect.top());
    FBoxRahmen->update();
    // Outside its frame a plain box lets clicks through to the window.
    setMask(FBoxRahmen->geometry());
}

double CZQBox::ZQ_DoResize()
{
    const QMarginsF frame = FBoxRahmen->ZQ_Padding();
    // The inner width is the target minus the frame's side padding; with 10 on each side, 400
    // gives 380.
    const double w = std::max(1.0, FTargetWidth - frame.left() - frame.right());
    // Every pass measures again: the parts are few, and a title or countdown that
    // changed must show.
    FForceResize = false;
    double titleHeight = 0;
    double iconWidth = 0;
    if (!FTitelIcon->isHidden()) {
        FTitelIcon->ZQ_Resize(32, 32);
        iconWidth = FTitelIcon->ZQ_Width();
    }
    const double lead = FTitelLead && !FTitelLead->isHidden() ? FTitelLeadWidth : 0;
    // The title text gets the width left after the lead widget and the icon.
    iconWidth += lead;
    if (!FTitelLabel->ZQ_Text().GetText().isEmpty()) {
        FTitelLabel->show();
        titleHeight = FTitelLabel->ZQ_Resize(std::max(1.0, w - iconWidth), -1);
    } else {
        FTitelLabel->hide();
    }
    if (!FTitelIcon->isHidden())
        titleHeight = std::max(titleHeight, 32.0);
    FTitelLayout->setVisible(titleHeight > 0);
    const double footer = OnResizeFooter ? OnResizeFooter(w) : 0;
    // The 10-unit gaps appear only next to a title or a footer that exists.
    const double contentTop = titleHeight > 0 ? 10 : 0;
    const double contentBottom = footer > 0 ? 10 : 0;
    const QMarginsF contentPad = FBoxInhalt->ZQ_Padding();
    double countdown = 0;
    if (!FTimeoutLabel->isHidden())
        countdown = FTimeoutLabel->ZQ_Resize(w, -1) + 5;
    // For example, a 500 target with frame padding 10+10, a 32 title, a 40 footer, gaps 10+10 and
    // content padding 4+4 leaves 500−20−32−40−20−8 = 380 for the content.
    const double available = FTargetHeight - frame.top() - frame.bottom() - titleHeight - footer - contentTop -
                             contentBottom - contentPad.top() - contentPad.bottom() - countdown;
    const double contentWidth = std::max(1.0, w - contentPad.left() - contentPad.right());
    // A negative remainder reaches the callback as 0; a content height of 0 hides the content
    // frame.
    const double contentHeight = OnResizeInhalt ? OnResizeInhalt(contentWidth, std::max(available, 0.0)) : 0;
    FBoxInhalt->setVisible(contentHeight != 0);

    // The frame is as high as its measured parts, not the target, so short content gives a shorter
    // frame.
    double frameHeight = frame.top() + frame.bottom() + titleHeight + footer + countdown;
    if (contentHeight != 0)
        frameHeight += contentTop + contentBottom + contentPad.top() + contentPad.bottom() + contentHeight;

    // The parts, top to bottom.
    double y = frame.top();
    if (titleHeight > 0) {
        FTitelLayout->ZQ_SetSize(w, titleHeight);
        FTitelLayout->ZQ_Move(frame.left(), y);
        if (lead > 0)
            FTitelLead->setGeometry(0, 0, static_cast<int>(lead), static_cast<int>(titleHeight));
        // The icon sits after the lead and is centred vertically in the row.
        FTitelIcon->ZQ_Move(lead, (titleHeight - FTitelIcon->ZQ_Height()) / 2);
        FTitelLabel->ZQ_SetSize(std::max(1.0, w - iconWidth), titleHeight);
        FTitelLabel->ZQ_Move(iconWidth, 0);
        y += titleHeight;
    }
    if (contentHeight != 0) {
        y += contentTop;
        FBoxInhalt->ZQ_SetSize(w, contentHeight + contentPad.top() + contentPad.bottom());
        FBoxInhalt->ZQ_Move(frame.left(), y);
        y += FBoxInhalt->ZQ_Height() + contentBottom;
    }
    FFooterLayout->setVisible(footer > 0);
    if (footer > 0) {
        FFooterLayout->ZQ_SetSize(w, footer);
        FFooterLayout->ZQ_Move(frame.left(), y);
        y += footer;
    }
    if (!FTimeoutLabel->isHidden()) {
        // The countdown goes below the footer, 5 down, matching the 5 added to its height above.
        FTimeoutLabel->ZQ_Move(frame.left(), y + 5);
        FTimeoutLabel->ZQ_SetSize(w, countdown - 5);
    }

    placeFrame(frameHeight);
    // Fed back to ZQBox_TargetSize as lastHeight on the next pass.
    FLastInhaltHoehe = frameHeight;
    // Returns the box's own height, which covers the host's client area, not the frame's.
    return ZQ_Height();
}

// --- CZQBoxOverlayed -------------------------------------------------------------------

CZQBoxOverlayed::CZQBoxOverlayed(const QString& titel) : CZQBox(titel), FBoxBlend(new ZQBoxBlend(this))
{
    FBoxBlend->setFocusPolicy(Qt::NoFocus);
    // Kept below the frame so the frame's controls still take their clicks.
    FBoxBlend->lower();
    FBoxBlend->show();
    ZQ_SetStyleName(u"Box"_s);
    // Only the default name is changed; the rename fires the connection, so the parts follow it.
    if (objectName() == u"Box"_s)
        setObjectName(u"BoxOverlayed"_s);
    // Names the parts again for a name that was not changed above, so the overlay gets its
    // "_overlay" name either way.
    nameParts(objectName());
}

void CZQBoxOverlayed::nameParts(const QString& name)
{
    CZQBox::nameParts(name);
    // Called by the base's constructor before the overlay exists.
    if (FBoxBlend)
        FBoxBlend->setObjectName(name + u"_overlay"_s);
}

void CZQBoxOverlayed::ZQ_SetStyleName(const QString& name)
{
    // "Basis" is treated like an empty name and maps to "Box".
    const QString style = name.isEmpty() || name == u"Basis"_s ? u"Box"_s : name;
    CZQBox::ZQ_SetStyleName(style);
    if (FBoxBlend)
        FBoxBlend->ZQ_SetStyleName(style + u"_Overlayed"_s);
}

double CZQBoxOverlayed::ZQ_DoResize()
{
    // The overlay covers the whole box and is sized before the base lays out the frame above it.
    FBoxBlend->ZQ_SetSize(ZQ_Width(), ZQ_Height());
    FBoxBlend->ZQ_Move(0, 0);
    FBoxBlend->lower();
    const double h = CZQBox::ZQ_DoResize();
    // Removes the mask the base set around the frame, so the whole box, overlay included, takes
    // clicks and none reach the window.
    clearMask();
    return h;
}
