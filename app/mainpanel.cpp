// The main window's panels and platform events: the debug panel, the on-screen keyboard
// and the application's state changes.

#include "app/mainwindow.h"

#include "commands/deviceinfo.h"
#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/jumphistory.h"
#include "net/pingtimer.h"
#include "ui/widgets/box.h"
#include "ui/widgets/debugpanel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>

using namespace Qt::Literals::StringLiterals;

CZQDebugPanel* TMain::DebugPanel() const
{
    return FDebugPanel;
}

// The panel starts hidden. Every callback holds a QPointer, so a button pressed after the window
// is destroyed does nothing.
void TMain::createDebugPanel()
{
    FDebugPanel = new CZQDebugPanel(this);
    FDebugPanel->hide();
    const QPointer<TMain> self(this);
    // Each panel button runs a different change on FDebugZustand through the same step, and then
    // lays the window out again.
    const auto step = [self](void (*action)(ZQDebugPanelZustand&)) {
        if (!self)
            return;
        action(self->FDebugZustand);
        self->DebugResize();
    };
    FDebugPanel->OnMore = [step] { step(&ZQDebugPanel_More); };
    FDebugPanel->OnLess = [step] { step(&ZQDebugPanel_Less); };
    FDebugPanel->OnOptions = [step] { step(&ZQDebugPanel_Options); };
    FDebugPanel->OnReset = [self] {
        if (self)
            self->FDebugPanel->ClearMemo();
    };
    // Options reach the debug service only once it exists, because Debug() stays null until the
    // start queue has created it.
    FDebugPanel->OnOptionChecked = [self](const QString& kennung, bool aktiv) {
        if (self && self->Debug())
            self->Debug()->Option_Set(kennung, aktiv);
    };
}

void TMain::DebugResize()
{
    // The panel takes its share off the top: everything below moves with it.
    if (!DebugPanelPlace())
        return;
    // The children are placed before the object controller is updated, because ClientRect starts
    // below the panel's current height and the controller's windows are sized from it.
    PlaceChildren();
    if (ObjCtrl()) {
        ObjCtrl()->Navi_Update();
        ObjCtrl()->Window_Resize();
    }
    ZQBox_CheckResize();
}

bool TMain::DebugPanelPlace()
{
    ZQJumpScope scope(u"TMain.DebugResize"_s);
    if (!FDebugPanel)
        return false;
    // The view follows from the stored panel state, whether debug mode is on, the window height
    // and the panel's header-plus-footer height.
    const bool debugModus = Debug() && Debug()->Aktiv();
    const ZQDebugPanelAnsicht ansicht =
        ZQDebugPanel_Ansicht(FDebugZustand, debugModus, height(), FDebugPanel->KopfFussHoehe());
    FDebugPanel->Anwenden(ansicht);
    // This is read before show or hide changes anything. Example: the panel is hidden and the view
    // wants it visible, so isHidden() is true and Sichtbar is true, giving true == true and
    // changed is true. If the panel is already visible at 200 and the view asks for 240, the
    // height test reports the change instead.
    const bool changed =
        FDebugPanel->isHidden() == ansicht.Sichtbar || (ansicht.Sichtbar && FDebugPanel->height() != ansicht.Hoehe);
    if (ansicht.Sichtbar) {
        // The panel takes the full width at the top, so ClientRect's top moves down by its height.
        FDebugPanel->setGeometry(0, 0, width(), ansicht.Hoehe);
        FDebugPanel->show();
        // Raising keeps the panel above the server windows placed in the client area.
        FDebugPanel->raise();
    } else {
        FDebugPanel->hide();
    }
    return changed;
}

void TMain::DebugUmschalten()
{
    ZQDebugPanel_Umschalten(FDebugZustand);
    DebugResize();
}

void TMain::DebugOptionsUpdate(const CZQDebug_Option& option)
{
    if (FDebugPanel)
        FDebugPanel->SetOption(option);
    // Device details are logged only when DEVINFO is switched on, never when it is switched off,
    // and only while the device-info service exists.
    if (option.Kennung == u"DEVINFO"_s && option.Aktiv && DeviceInfo())
        DeviceInfo()->DbgDeviceInfos(u"DEVINFO aktiviert"_s);
}

void TMain::DebugLine(const QString& line)
{
    if (FDebugPanel)
        FDebugPanel->AddLine(line);
}

bool TMain::VKB_CheckValidBounds(const QRectF& bounds)
{
    // A rectangle that is too low is rejected and FVKBBounds keeps its last valid value.
    // Main_Keyboard_Show then passes that earlier value on.
    if (!ZQ_VKB_GueltigeHoehe(bounds))
        return false;
    FVKBBounds = bounds;
    ZQDebug_Write(u"VKB"_s, u"TMain.VKB_CheckValidBounds"_s,
                  u"----> Gültige Höhe erhalten: "_s + QString::number(bounds.height()));
    return true;
}

void TMain::Main_Keyboard_Show(const QRectF& bounds)
{
    ZQDebug_Write(u"VKB"_s, u"TMain.Main_Keyboard_Show"_s,
                  u"----> Keyboard anzeigen: "_s + QString::number(bounds.height()));
    VKB_CheckValidBounds(bounds);
    if (ObjCtrl()) {
        ObjCtrl()->VKB_Set(FVKBBounds);
        ObjCtrl()->Navi_Update();
    }
    ZQBox_CheckResize();
}

void TMain::Main_Keyboard_Hide(const QRectF& bounds)
{
    ZQDebug_Write(u"VKB"_s, u"TMain.Main_Keyboard_Hide"_s,
                  u"----> Keyboard verstecken: "_s + QString::number(bounds.height()));
    // The reset waits 50 ms on a timer instead of running at once. Main_Destroy cancels this
    // timer, so the lambda capturing this cannot run after teardown.
    FKeyboardHide.CallOnce(u"TMain.Main_Keyboard_Hide"_s, 50, [this] {
        if (ObjCtrl()) {
            ObjCtrl()->VKB_Reset();
            ObjCtrl()->Navi_Update();
        }
        ZQBox_CheckResize();
    });
}

void TMain::HandleAppEvents(TZQAppEvent event)
{
    ZQDebug_Write(QString(), u"TMain.HandleAppEvents"_s, ZQ_AppEventText(static_cast<int>(event)));
    // The main menu hides at "will become background" once it exists.
    if (event == TZQAppEvent::BecameActive) {
        // Only BecameActive acts here: it raises the topmost layer and sends a ping to the server
        // straight away. Every other event is only logged.
        Main_ShowPriority();
        if (SessionClient())
            SessionClient()->PingTimer()->SendPingNow();
    }
}

void TMain::connectPlatformEvents()
{
    // The platform's on-screen keyboard, where there is one (an input-method plugin): its
    // rectangle makes room below the focused field.
    QInputMethod* inputMethod = QGuiApplication::inputMethod();
    connect(inputMethod, &QInputMethod::keyboardRectangleChanged, this, [this, inputMethod] {
        const QRectF bounds = inputMethod->keyboardRectangle();
        // A keyboard that is invisible or has an empty rectangle counts as hidden.
        if (inputMethod->isVisible() && !bounds.isEmpty())
            Main_Keyboard_Show(bounds);
        else
            Main_Keyboard_Hide(bounds);
    });
    // The desktop reports its application state only as active or not; the window's own
    // activation does the work of becoming active, so these only log what happens, with
    // one exception: the end of the program.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        switch (state) {
        case Qt::ApplicationActive:
            HandleAppEvents(TZQAppEvent::WillBecomeActive);
            break;
        case Qt::ApplicationInactive:
            HandleAppEvents(TZQAppEvent::WillBecomeBackground);
            break;
        case Qt::ApplicationHidden:
        case Qt::ApplicationSuspended:
            HandleAppEvents(TZQAppEvent::EnteredBackground);
            break;
        }
    });
    // aboutToQuit is reported as WillTerminate, which HandleAppEvents logs like the other events.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { HandleAppEvents(TZQAppEvent::WillTerminate); });
}
