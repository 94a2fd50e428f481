#include "app/mainwindow.h"

#include "app/startscreen.h"
#include "core/base/appinfo.h"
#include "core/base/exceptions.h"
#include "core/base/textforms.h"
#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/errorreport.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/language.h"
#include "core/storage/deployment.h"
#include "core/tasks/shell.h"
#include "core/threading/mainthread.h"
#include "core/threading/projectlock.h"
#include "core/threading/threads.h"
#include "ui/model/style.h"
#include "ui/widgets/box.h"
#include "ui/widgets/ctrlbase.h"
#include "ui/widgets/debugpanel.h"
#include "ui/widgets/messagebox.h"
#include "ui/widgets/navitop.h"
#include "ui/widgets/text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QThread>

#include <cmath>
#include <mutex>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

std::atomic<TMain*> mainInstance{nullptr};
// Counts the main windows made: a job queued for one never reaches a later one.
std::atomic<quint64> windowsMade{0};

// The main window the job was queued for, if it is still the one.
TMain* windowOf(quint64 generation)
{
    TMain* window = TMain::Instance();
    return window && window->Generation() == generation ? window : nullptr;
}

const QString kPushServiceArgument = u"-StartAsPushService"_s;
// The banner's fill: amber while the session is being resumed, green once it is back.
const QString kBannerWaitColour = u"RGB:176 096 000"_s;
const QString kBannerDoneColour = u"RGB:030 126 052"_s;

void logPlain(const QString& caller, const QString& text)
{
    ZQDebug_Write(QString(), caller, text);
}

} // namespace

TMain::TMain(const QStringList& arguments, TMainServices services)
    : FApp(std::make_unique<CZQAppServices>(std::move(services))),
      FSession(std::make_unique<CZQSessionLifecycle>(*FApp, static_cast<IZQAppWindow&>(*this)))
{
    setObjectName(u"TMain"_s);
    FGeneration = ++windowsMade;
    mainInstance.store(this);

    ZQJumpH_Enter(u"**APP**"_s);
    InstallHooks();
    FMain_Init = true;
    shellvalues::SetStartPhase(true);
    // The application-event service (suspend/resume) and the push-token messages of
    // mobile platforms have no counterpart on a Linux desktop.

    ZQMain_SetCaption(QString());
    shellvalues::SetPushServiceMode(arguments.size() == 1 && arguments.first() == kPushServiceArgument);
    if (shellvalues::PushServiceMode())
        ZQMain_SetCaption(u"Benachrichtigungsdienst"_s);

    FDebugZustand = ZQDebugPanelZustand();
    shellvalues::ClearUmgebung(false);

    FRStart = new RStart(this);
    FRStart->IStart()->setVisible(false);
    FRStart->IStart_pelmora()->setVisible(true);
    FRStart->setVisible(true);
    createDebugPanel();

    resize(1024, 768);
    ZQMain_SetStatus(ZQSprache_GetText(u"STARTING"_s, u"App"_s));
    // An open box sees keys before the focused control; releases the controls let pass
    // are the window's.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Main_FocusChange(now); });
    connectPlatformEvents();
    const QPointer<TMain> self(this);
    ZQBox_SetHost(this, [self] { return self ? self->ClientRect() : QRect(); });
}

TMain::~TMain()
{
    Main_Destroy();
}

TMain* TMain::Instance()
{
    return mainInstance.load();
}

void TMain::InstallHooks()
{
    auto hooks = std::make_shared<ZQShellHooks>();
    const QPointer<TMain> self(this);
    hooks->OnBeendeSession = &TMain::Beende_Session;
    hooks->OnSetStatus = [self](const QString& stxt, const QString& atxt, const ZQStatusBanner& banner) {
        if (self)
            self->SetStatus(stxt, atxt, banner);
    };
    hooks->OnStatusZusatzCleared = [self] {
        if (self)
            self->StatusZusatzCleared();
    };
    hooks->OnBeenden = &TMain::Beenden;
    hooks->OnRefreshScreen = [self] {
        if (self)
            self->RefreshScreen();
    };
    hooks->OnUmgebungChanged = [self] {
        if (self)
            self->UpdateBottomInfo();
    };
    hooks->OnSetCaption = [self](const QString& text) {
        ZQTask_SyncToMain(u"TMain.SetCaptionInfo"_s, [self, text] {
            if (self)
                self->SetCaptionInfo(text);
        });
    };
    hooks->OnSystemfehler = &TMain::OnSystemfehler;
    hooks->OnNotifBadge = [self](const QString& count) {
        if (self)
            self->SetNotifBadge(count);
    };
    // Log lines come from any thread, also from inside the logger's lock: the memo gets
    // them queued, never through a blocking hand-off.
    hooks->OnDebugLine = [self](const QString&, const QString& line) {
        ZQTask_QueueToMain(
            u"DebugLogWrite"_s,
            [self, line] {
                if (self)
                    self->DebugLine(line);
            },
            {}, true);
    };
    hooks->OnDebugOption = [self](const CZQDebug_Option& option) {
        ZQTask_SyncToMain(u"TMain.DebugOptionsUpdate"_s, [self, option] {
            if (self)
                self->DebugOptionsUpdate(option);
        });
    };
    hooks->OnDebugModus = [self](bool) {
        ZQTask_QueueToMain(u"TMain.DebugResize"_s, [self] {
            if (self)
                self->DebugResize();
        });
    };
    ZQMain_SetHooks(std::move(hooks));
}

bool TMain::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Main_Activate();
    else if (event->type() == QEvent::WindowDeactivate)
        Main_Deactivate();
    return QWidget::event(event);
}

void TMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Autostart, or a window manager that does not focus new windows, may never activate
    // the window: the start queue must not depend on it.
    StartQueueOnce();
}

void TMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceChildren();
    Main_Resize();
}

void TMain::Main_Resize()
{
    if (FMain_Init || shellvalues::StartPhase()) {
        GoForResize();
        return;
    }
    // A window being dragged to size sends many events; the server hears of the size
    // once it settled.
    FTask_Resize.CallOnce(u"TMain.Main_Resize"_s, 250, [this] { GoForResize(); });
}

void TMain::GoForResize()
{
    ZQJumpScope scope(u"TMain.GoForResize"_s);
    // The other steps (minimum size, debug panel, navigation bar, object controller,
    // active box) join as those pieces arrive.
    resize(std::max(width(), 200), std::max(height(), 200));
    if (DeviceInfo())
        DeviceInfo()->UpdateScreenInfos();
    // What lies below the panel is laid out next in any case.
    DebugPanelPlace();
    PlaceChildren();
    if (FStatusBox && FStatusBox->isVisible())
        ZQBox_PlaceInHost(FStatusBox);
    if (ObjCtrl()) {
        ObjCtrl()->VKB_RecalcBounds();
        ObjCtrl()->Navi_Update();
        ObjCtrl()->Window_Resize();
    }
    ZQBox_CheckResize();
    if (SessionClient())
        SessionClient()->PingTimer()->SendResize(true);
}

QRect TMain::ClientRect() const
{
    const int bottom = FBottomInfo ? FBottomInfo->y() : height();
    const int top = FDebugPanel && !FDebugPanel->isHidden() ? std::min(FDebugPanel->height(), bottom) : 0;
    return {0, top, width(), std::max(0, bottom - top)};
}

void TMain::PlaceChildren()
{
    int bottom = height();
    if (FBottomInfo) {
        const int lineHeight = static_cast<int>(std::ceil(FBottomInfo->ZQ_Resize(width(), -1)));
        bottom -= lineHeight;
        FBottomInfo->setGeometry(0, bottom, width(), lineHeight);
    }
    if (FRStart)
        FRStart->setGeometry(ClientRect());
    if (FBanner && !FBanner->isHidden()) {
        const int lineHeight = static_cast<int>(std::ceil(FBanner->ZQ_Resize(width(), -1)));
        const int top = FBottomInfo ? bottom : height() - lineHeight;
        FBanner->setGeometry(0, top, width(), FBottomInfo ? height() - bottom : lineHeight);
        FBanner->raise();
    }
    PlaceNaviTop();
}

CZQNaviTop* TMain::NaviTop() const
{
    return FNaviTop;
}

void TMain::PlaceNaviTop()
{
    if (!FNaviTop || FNaviTop->isHidden())
        return;
    const double h = FNaviTop->ZQ_Resize(width(), -1);
    FNaviTop->setGeometry(0, ClientRect().top(), width(), static_cast<int>(std::ceil(h)));
}

void TMain::CreateNaviTop()
{
    FNaviTop = new CZQNaviTop(this);
    const QPointer<TMain> self(this);
    FNaviTop->OnAktion = [self](const QString& action) {
        if (self)
            self->Navi_Aktion(action);
    };
}

void TMain::Main_Activate()
{
    {
        ZQJumpScope scope(u"TMain.Main_Activate"_s);
        logPlain(u"TMain.Main_Activate"_s, u"#### Became Active"_s);
        if (FMain_Init) {
            StartQueueOnce();
            return;
        }
    }
    Main_ShowPriority();
    if (SessionClient())
        SessionClient()->PingTimer()->SendPingNow();
}

void TMain::StartQueueOnce()
{
    if (!FMain_Init)
        return;
    FMain_Init = false;
    HandleAppEvents(TZQAppEvent::FinishedLaunching);
    shellvalues::SetStartPhase(true);
    // Run from the event loop, once the window's activation has been handled.
    FTask_Start.CallOnce(
        u"TMain.Main_Activate|DelayedStart"_s, 0, [this] { Main_Start_Queue(); },
        [](const QString&) { shellvalues::SetStartPhase(false); });
}

void TMain::Main_Start_Queue()
{
    ZQJumpScope scope(u"TMain.Main_Start_Queue"_s);
    FApp->Main_Start_Queue(*this);
}

void TMain::DebugStarted()
{
    FDebugZustand = ZQDebugPanelZustand();
    DebugResize();
}

QSize TMain::WindowSize() const
{
    return size();
}

void TMain::DestroyPanels()
{
    delete FNaviTop.data();
    delete FStatusBox.data();
}

ZQObjCtrlServices TMain::ObjCtrlWindowServices()
{
    ZQObjCtrlServices services;
    services.host = this;
    const QPointer<TMain> self(this);
    services.clientRect = [self] { return self ? self->ClientRect() : QRect(); };
    services.setCaption = [self](const QString& text) {
        if (!self)
            return;
        // The program's own name stands alone; a window's title follows it.
        if (text == appinfo::AppName || text == u"vantor - PushService"_s)
            self->setWindowTitle(text);
        else
            self->SetCaptionInfo(text);
    };
    services.raiseLayer = [self](QWidget*) {
        if (self)
            self->Main_ShowPriority();
    };
    services.naviHeight = [self]() -> double {
        return self && self->FNaviTop && !self->FNaviTop->isHidden() ? self->FNaviTop->ZQ_Height() : -1;
    };
    services.naviShow = [self](const QString& title, bool back) {
        if (!self || !self->FNaviTop)
            return;
        self->FNaviTop->SetTitel(title);
        self->FNaviTop->SetBack(back);
        self->FNaviTop->show();
        self->FNaviTop->raise();
        self->PlaceNaviTop();
    };
    services.naviHide = [self] {
        if (self && self->FNaviTop)
            self->FNaviTop->hide();
    };
    services.naviTitle = [self](const QString& title) {
        if (self && self->FNaviTop)
            self->FNaviTop->SetTitel(title);
    };
    services.isNaviButton = [self](const QObject* o) {
        return self && self->FNaviTop && self->FNaviTop->IsNaviButton(o);
    };
    return services;
}

void TMain::SetStatus(const QString& stxt, const QString& atxt, const ZQStatusBanner& banner)
{
    if (!FRStart)
        return;
    ZQJumpScope scope(u"TMain.SetStatus"_s, true);
    ZQJumpH_Info(stxt);

    const bool ending = Beenden();
    const bool overWindow = !stxt.isEmpty() && !ending && !shellvalues::StartPhase() && FRStart->isHidden();
    if (overWindow && banner.shown) {
        // The user goes on working: the keyboard stays and nothing covers the window.
        if (FStatusBox)
            FStatusBox->SetStatus(QString(), QString());
        ShowBanner(stxt, banner);
        return;
    }
    HideBanner();
    if (QInputMethod* input = QGuiApplication::inputMethod(); input && input->isVisible())
        input->hide();

    if (!stxt.isEmpty() || ending || shellvalues::StartPhase()) {
        if (ending) {
            FRStart->show();
            delete FStatusBox.data();
            Main_ShowPriority();
        }
        if (!FRStart->isHidden()) {
            FRStart->setStatusText(ZQ_DisplayText(stxt));
            // The start screen has no button: its action runs at once.
            if (!atxt.isEmpty())
                ZQMain_StatusAction();
            return;
        }
        if (!FStatusBox)
            FStatusBox = new CZQStatusBox;
        FStatusBox->SetStatus(ZQ_DisplayText(stxt), atxt);
        Main_ShowPriority();
        ZQDebug_Write(u"STATUS"_s, u"TMain.SetStatus"_s, u"Status-Änderung -ENDE-"_s);
        return;
    }
    if (shellvalues::PushServiceMode())
        return;
    if (!FRStart->isHidden()) {
        FRStart->hide();
        FRStart->setStatusText(QString());
    }
    if (FStatusBox)
        FStatusBox->SetStatus(QString(), QString());
}

void TMain::ShowBanner(const QString& stxt, const ZQStatusBanner& banner)
{
    if (!FBanner) {
        FBanner = new CZQText(this);
        FBanner->setObjectName(u"StatusBanner"_s);
        FBanner->ZQ_SetStyleName(u"Navi"_s);
        FBanner->ZQ_Text().SetGroesse(u"0.8"_s);
        FBanner->SetTrimming(true);
    }
    // One line over the bottom line, so the windows keep their size: the steps of the
    // resume follow each other on it.
    FBanner->ZQ_Frame().SetFuellFarbe(banner.clearAfterMs > 0 ? kBannerDoneColour : kBannerWaitColour);
    FBanner->ZQ_Text().SetText(QString(stxt).replace(appinfo::LineMarker, u"   \u00B7   "_s));
    FBanner->ZQ_NeedResize();
    FBanner->show();
    PlaceChildren();
    if (banner.clearAfterMs > 0) {
        FBannerClear.CallOnce(u"TMain.BannerClear"_s, banner.clearAfterMs,
                              [serial = banner.serial] { ZQMain_ClearStatusBanner(serial); });
    } else {
        FBannerClear.Cancel();
    }
}

void TMain::HideBanner()
{
    FBannerClear.Cancel();
    if (FBanner)
        FBanner->hide();
}

void TMain::StatusZusatzCleared()
{
    if (!FRStart || Beenden())
        return;
    // Something newer may have shown in the meantime; it stays.
    const RECM_StatusData current = ZQMain_GetStatus();
    if (!current.text.isEmpty() || current.ZusatzZeigt())
        return;
    if (!FRStart->isHidden())
        FRStart->setStatusText(QString());
    if (FStatusBox)
        FStatusBox->SetStatus(QString(), QString());
}

void TMain::SetCaptionInfo(const QString& text)
{
    setWindowTitle(appinfo::AppName + u" | "_s + text);
}

void TMain::UpdateBottomInfo()
{
    QString colour;
    QString text;
    const QString testUmgebung = shellvalues::TestUmgebung();
    const QString testMandant = shellvalues::TestMandant();
    const QString umgebungsinfo = shellvalues::Umgebungsinfo();
    if (!testUmgebung.isEmpty()) {
        colour = u"RGB:220 020 020"_s;
        text += appinfo::LineMarker + u"Testumgebung: "_s + testUmgebung;
    }
    if (!testMandant.isEmpty()) {
        colour = u"RGB:220 020 060"_s;
        text += appinfo::LineMarker + testMandant;
    }
    if (!umgebungsinfo.isEmpty())
        text += appinfo::LineMarker + umgebungsinfo;
    text += appinfo::LineMarker + appinfo::AppName + u" "_s + appinfo::ClientVersion + u"("_s + appinfo::ClientBits +
            u"Bit) ("_s + ZQDeployment_Value(u"Maker"_s, u"WebAddress"_s) + u")"_s;
    text.remove(0, 1);

    if (!FBottomInfo) {
        FBottomInfo = new CZQText(this);
        FBottomInfo->setObjectName(u"BottomInfo"_s);
        FBottomInfo->ZQ_SetStyleName(u"Navi"_s);
        FBottomInfo->ZQ_Text().SetGroesse(u"0.8"_s);
        FBottomInfo->show();
    }
    // No colour of its own: the style's ("Navi") fills the line.
    FBottomInfo->ZQ_Frame().SetFuellFarbe(colour);
    FBottomInfo->ZQ_Text().SetText(text);
    FBottomInfo->ZQ_Text().RK_Export = ZQ_TextRKExportDefault();
    FBottomInfo->ZQ_NeedResize();
    PlaceChildren();
}

void TMain::RefreshScreen()
{
    // What shows the status is painted now, without running the event loop: a status is
    // set inside constructors, the session's reset and hand-offs, where queued jobs and
    // input must not run in the middle.
    for (QWidget* shown : {static_cast<QWidget*>(FRStart), static_cast<QWidget*>(FStatusBox.data())})
        if (shown && shown->isVisible())
            shown->repaint();
}

void TMain::SetNotifBadge(const QString& count)
{
    if (FNaviTop)
        FNaviTop->SetBadge(count);
}

void TMain::Main_ShowPriority()
{
    PlaceChildren();
    if (ZQBox_BringToFront())
        return;
    if (FStatusBox && FStatusBox->isVisible()) {
        FStatusBox->raise();
    } else if (FRStart && !FRStart->isHidden()) {
        FRStart->raise();
        if (FBottomInfo)
            FBottomInfo->raise();
    } else if (ObjCtrl() && ObjCtrl()->GetActiveWindow()) {
        ObjCtrl()->GetActiveWindow()->raise();
    }
}

bool TMain::Beenden()
{
    // A plain read: asked from every layer, inside read loops and under locks, so it must
    // never wait for the main thread.
    return !Instance() || CZQSessionLifecycle::Ending();
}

void TMain::Beende_Session(const QString& titel, const QString& text, bool restart)
{
    if (!Instance())
        return;
    const bool serviceMode = shellvalues::PushServiceMode();
    // With restart the notification service goes on: nothing ends.
    if (serviceMode && restart)
        return;
    // A session ends once: the first caller, on whatever thread, claims the end and its
    // texts; every later call returns here.
    if (!CZQSessionLifecycle::ClaimEnd())
        return;
    ZQJumpScope scope(u"TMain.Beende_Session"_s);
    // Always queued, also from the main thread: an end asked inside a hand-off (a failed
    // creation's error report) must let that hand-off and its exchange finish and give up
    // the line first, or the reset could not send RELEASE.
    const quint64 generation = windowsMade.load();
    if (serviceMode) {
        ZQTask_QueueToMainLater(u"TMain.Beende_Session|CloseService"_s, [generation] {
            if (TMain* self = windowOf(generation))
                self->close();
        });
        return;
    }
    ZQTask_QueueToMainLater(u"TMain.Beende_Session|Reset"_s, [generation, titel, text] {
        if (TMain* self = windowOf(generation))
            self->FSession->ResetSession(titel, text);
    });
}

void TMain::ShowStartScreen()
{
    FRStart->show();
    Main_ShowPriority();
}

void TMain::WillkommenShow()
{
    FSession->WillkommenShow();
}

void TMain::ForceKillApp()
{
    CZQSessionLifecycle::SetEnding(true);
    close();
    if (QCoreApplication::instance()) {
        QCoreApplication::exit(0);
        return;
    }
    std::_Exit(99);
}

void TMain::AppException(const std::exception_ptr& error)
{
    if (Beenden() || FSession->SystemError()) {
        const QList<ZQExceptionLevel> chain = ZQExceptionChain(error);
        const QString message =
            (chain.isEmpty() ? QString() : chain.first().message) +
            u"\r\n\r\nSehr kritischer Fehler!\r\nFehler-Report zum ursprünglichen Fehler war ggf. nicht möglich!"_s;
        // The message may carry server text: shown as it stands, never as rich text.
        QMessageBox box(QMessageBox::Critical, appinfo::AppName, message, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        ForceKillApp();
        return;
    }
    ZQJumpScope scope(u"TMain.AppException"_s);
    FSession->MarkSystemError();
    ZQLogException(QString(), u"TMain.AppException"_s, error, true);
}

void TMain::OnSystemfehler(const QString& title, const QString& text, bool critical)
{
    // Beenden is true when there is no main window.
    if (!Beenden())
        Beende_Session(title, text, !critical);
}

void TMain::WaitForTask(const QString& logText, ZQTaskRef& task, int timeout)
{
    logPlain(u"TMain.Main_Destroy"_s, logText);
    ZQTask_Beenden(task, timeout);
}

void TMain::CancelTimer(const QString& logText, CZQTimer& timer)
{
    logPlain(u"TMain.Main_Destroy"_s, logText);
    timer.Cancel();
}

void TMain::Main_Destroy()
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    ZQJumpH_Leave(u"**APP**"_s);
    if (!ZQMain_Beenden())
        CZQSessionLifecycle::SetEnding(true);
    WaitForTask(u"**Warte auf BeendenFrageTask(FTask_BeendenFrage)...**"_s, FTask_BeendenFrage, 0);
    CancelTimer(u"**Warte auf ResizeTask(FTask_Resize)...**"_s, FTask_Resize);
    CancelTimer(u"**Warte auf Task(FTask_Start)...**"_s, FTask_Start);
    FKeyboardHide.Cancel();
    WaitForTask(u"**Warte auf Task(FTask_ReleaseMeld)...**"_s, FSession->EndMessageTask(), 0);
    WaitForTask(u"**Warte auf Task(FTask_NotifRcv)...**"_s, FTask_NotifRcv, 500);
    ZQBox_EndFokusCheck();
    EU_Ctrl_FocusCancel();

    FApp->End(*this);
    ZQSprache_Freigeben();
    Style_Freigeben();
    // Late tasks get their last hand-offs served; queued jobs no longer run (the window
    // they would touch is being torn down).
    ZQTask_ServeMainThreadWork(500, false);

    if (ZQBox_Host() == this)
        ZQBox_SetHost(nullptr, {});
    ZQMain_SetHooks(nullptr);
    mainInstance.store(nullptr);
}
