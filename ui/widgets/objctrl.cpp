/*
 * Keeps the program's windows in a registry with one active window, answers the object commands
 * routed to it, and drives the navigation bar, the layout dimensions and the on-screen keyboard
 * offset through the callbacks in its services. Commands come in through TCPFunctions and the
 * router. The create and change batches move to the main thread themselves and call createOne and
 * Objekt_Aendern for each item. Showing a window hides the previous one, updates the bar, fits and
 * lays out the window and restores its saved state. Deleting the active window first resets the
 * event queue and drops focus and keyboard. The constructed instance is remembered for Instance()
 * and the change-event callback, and both are cleared when it is destroyed.
 */
#include "ui/widgets/objctrl.h"

#include "commands/dispatcher.h"
#include "core/base/exceptions.h"
#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/errorreport.h"
#include "core/tasks/shell.h"
#include "core/tasks/tasks.h"
#include "core/threading/clock.h"
#include "protocol/wire.h"
#include "ui/model/layout.h"
#include "ui/model/objoptions.h"
#include "ui/widgets/box.h"
#include "ui/widgets/eingabe.h"
#include "ui/widgets/objchangekeys.h"
#include "ui/widgets/objfactory.h"
#include "ui/widgets/switch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethod>
#include <QMutex>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// A function-local static, so Instance() reads it at any time. The QPointer turns null by itself
// once the controller is destroyed.
QPointer<CZQObjCtrl>& instance()
{
    static QPointer<CZQObjCtrl> controller;
    return controller;
}

QString quoted(const QString& text)
{
    return u'\'' + text + u'\'';
}

// The items of a description, one per line, for error reports.
QString listing(const QStringList& d)
{
    // Example: {"A", "B"} gives "[0] A" and "[1] B", each followed by ZQ_LB.
    QString text;
    for (qsizetype i = 0; i < d.size(); ++i)
        text += u"["_s + QString::number(i) + u"] "_s + d.at(i) + ZQ_LB;
    return text;
}

void report(const QString& caller, const QString& text)
{
    ZQFehlerbehandlung(caller, QString(), text);
}

} // namespace

CZQObjCtrl::CZQObjCtrl(ZQObjCtrlServices services)
    : FServices(std::move(services)), FRouter(std::make_unique<CZQObjCommandRouter>(*this, FServices.resetKeepAlive))
{
    ZQObjEventQueueServices events;
    // The event queue asks the registry each time, so it always sees the current active window,
    // not the one at construction.
    events.activeWindow = [this]() -> QWidget* { return FRegistry.Active(); };
    events.isNaviButton = FServices.isNaviButton;
    events.sendEvent = FServices.sendEvent;
    events.host = FServices.host;
    FEvents = std::make_unique<CZQObjEventQueue>(std::move(events));
    FVKBBounds = QRectF();
    FCreateLastTick = 0;
    // This is the first throttle interval for showProgress, which lengthens it after each status
    // update.
    FCreateTickCheck = 0.5;
    // The layout is computed before the device-info entry reads ObjProZeile from it.
    Ctrl_CalcDimensions();
    if (FServices.deviceInfoEntry)
        FServices.deviceInfoEntry(u"Obj_Pro_Zeile"_s, QString::number(ZQ_Layout().ObjProZeile));
    VKB_Reset();
    instance() = this;
    const QPointer<CZQObjCtrl> self(this);
    // The callback holds only a QPointer, so an event that arrives after destruction does nothing.
    ZQ_SetChangeEventCallback([self](QObject* c, const QString& data) {
        if (self)
            self->Ctrl_SendOnChangeEvent(c, data);
    });
}

CZQObjCtrl::~CZQObjCtrl()
{
    // Windows go first, while the controller they may ask still exists.
    for (int last = FRegistry.Count() - 1; last >= 0; --last) {
        delete FRegistry.At(last);
        FRegistry.RemoveAt(last);
    }
    // Only the registered instance clears the global pointer and the callback, so destroying
    // another controller leaves the live one hooked up.
    if (instance() == this) {
        instance() = nullptr;
        ZQ_SetChangeEventCallback({});
    }
}

CZQObjCtrl* CZQObjCtrl::Instance()
{
    return instance();
}

// --- command routing -----------------------------------------------------------------

QString CZQObjCtrl::TCPFunctions(const QString& command, const QStringList& data)
{
    return FRouter->Route(command, data);
}

// --- windows -------------------------------------------------------------------------

QString CZQObjCtrl::Fenster_Erstellen(const QStringList& data)
{
    QString result = u"FEHLER:Ungültige Übergabe"_s;
    // With fewer than two items, the reply is the generic invalid-transfer error.
    if (data.size() < 2)
        return result;
    const QString& name = data.at(0);
    const QString& titel = data.at(1);
    // A list of exactly two items fails here, on the missing options.
    const QString options = ZQParam(data, 2);
    // A duplicate name leaves the registry unchanged.
    if (Fenster_Index(name) >= 0)
        return u"FEHLER:Fenster"_s + quoted(name) + u" existiert bereits!"_s;
    // The registry holds the window until Fenster_Loeschen or the destructor deletes it.
    auto* window = new ZQ_Fenster(name, options, titel, FServices.host);
    FRegistry.Append(window);
    return u"OK"_s;
}

QString CZQObjCtrl::Fenster_Anzeigen(const QStringList& data)
{
    const QString name = ZQParam(data, 0);
    // The order matters. The queue is emptied first, then the current window is saved and hidden,
    // and the bar is hidden while no window is active. Only then does the new window become
    // active.
    OC_ResetQueue();
    Window_Hide();
    Navi_Update();
    if (ZQ_Fenster* window = windowByName(name)) {
        // The window becomes active and EndUpdate is called on it before Window_Show fits and lays
        // it out.
        SetActiveWindow(window);
        window->EndUpdate();
    }
    if (FRegistry.Active()) {
        Window_Show();
        // The delayed call repaints whichever window is active when it runs, not necessarily this
        // one.
        FRepaint.CallOnce(u"CZQObjCtrl.Fenster_Anzeigen|Repaint"_s, 100, [this] {
            if (FRegistry.Active())
                FRegistry.Active()->update();
        });
        return u"OK"_s;
    }
    // An unknown name leaves no window active, and the bar's title reads "!FEHLER!".
    if (FServices.naviTitle)
        FServices.naviTitle(u"!FEHLER!"_s);
    return u"FEHLER:Fenster "_s + quoted(name) + u" existiert nicht!"_s;
}

void CZQObjCtrl::Window_Show()
{
    ZQ_Fenster* window = FRegistry.Active();
    if (!window)
        return;
    QElapsedTimer timer;
    timer.start();
    Navi_Update();
    if (FServices.clientRect)
        window->setGeometry(windowRect());
    // The early layout runs only for a hidden window that has a resize pending; otherwise the
    // layout after show() is the only one.
    if (window->isHidden() && window->HasState(TZQBaseState::tzqbs_needResize)) {
        // Laid out before it shows (nothing paints before this returns anyway): controls
        // that move while hidden cost Qt no repaint bookkeeping, which for thousands of
        // them grows with the square of their number.
        window->ZQ_ApplyChanges();
        Ctrl_CalcDimensions();
        window->ZQ_Resize(-1, -1);
    }
    window->show();
    // Going through None makes the Client alignment apply anew, even if the window was already
    // aligned Client.
    window->ZQ_SetAlign(TZQAlign::None);
    window->ZQ_SetAlign(TZQAlign::Client);
    if (FServices.raiseLayer)
        FServices.raiseLayer(window);
    else
        window->raise();
    // "shown" is the time until the window was visible and raised; the log adds the total
    // including restore.
    const qint64 shown = timer.elapsed();
    window->ZQ_ApplyChanges();
    Ctrl_CalcDimensions();
    // The flag lets the next keyboard check adjust the new window's content.
    FVKBNeedOffsetChange = true;
    window->Fenster_Restore();
    window->ZQ_ApplyChanges();
    ZQDebug_Write(u"OBJCTRL"_s, u"CZQObjCtrl.Window_Show"_s,
                  window->objectName() + u": sichtbar nach "_s + QString::number(shown) + u" ms, fertig nach "_s +
                      QString::number(timer.elapsed()) + u" ms"_s);
}

void CZQObjCtrl::Window_Hide()
{
    QPointer<ZQ_Fenster> window = FRegistry.Active();
    // The active window is cleared before the window is saved and hidden, so no window is active
    // from here on.
    SetActiveWindow(nullptr);
    if (window) {
        window->Fenster_Save();
        window->hide();
    }
    if (FServices.naviHide)
        FServices.naviHide();
    if (FServices.menuSwitches)
        FServices.menuSwitches(false, false, false);
    // Forgetting the last input control makes IsUserTyping report false until the next input.
    FLastInputCtrl = nullptr;
}

QString CZQObjCtrl::Fenster_Loeschen(const QStringList& data)
{
    const QString name = ZQParam(data, 0);
    const int index = Fenster_Index(name);
    if (index < 0)
        return u"FEHLER:Fenster "_s + quoted(name) + u" existiert nicht!"_s;
    Fenster_Loeschen(index);
    return u"OK"_s;
}

void CZQObjCtrl::windowGone(ZQ_Fenster* window)
{
    // Only the active window needs its queue, focus, keyboard and bar torn down.
    if (window != FRegistry.Active())
        return;
    OC_ResetQueue();
    dropFocusAndKeyboard();
    Window_Hide();
}

void CZQObjCtrl::dropFocusAndKeyboard()
{
    // Only focus inside the host loses it; focus elsewhere is left alone.
    if (QWidget* focused = QApplication::focusWidget();
        focused && FServices.host && FServices.host->isAncestorOf(focused))
        focused->clearFocus();
    // The platform's on-screen keyboard, where there is one, goes with the focus.
    QGuiApplication::inputMethod()->hide();
    VKB_Reset();
}

void CZQObjCtrl::Fenster_Loeschen(int index)
{
    ZQ_Fenster* window = Window(index);
    // A null entry is just dropped from the registry.
    if (!window) {
        FRegistry.RemoveAt(index);
        return;
    }
    // The mark comes first, so Objekt_Aendern and Objekt_Get_Inhalt refuse the window while it is
    // torn down.
    window->SetWirdGeloescht();
    const bool wasActive = window == FRegistry.Active();
    // This runs while the window is still in the registry and possibly active, so the hide path
    // can still save it.
    windowGone(window);
    FRegistry.RemoveAt(index);
    // The name is read before delete, for the log line.
    const QString name = window->objectName();
    try {
        delete window;
    } catch (const std::exception& e) {
        ZQDebug_Write(u"EXCEPTION"_s, u"CZQObjCtrl.Fenster_Loeschen"_s,
                      ZQExceptionMessage(e) + u" "_s + name + (wasActive ? u" .. war aktiv"_s : QString()));
    }
}

void CZQObjCtrl::Reset()
{
    OC_ResetQueue();
    dropFocusAndKeyboard();
    // Each call removes one entry from the end, so the loop always ends.
    while (FRegistry.Count() > 0)
        Fenster_Loeschen(Window_Anz() - 1);
    if (FServices.setCaption)
        FServices.setCaption(FServices.pushService ? u"vantor - PushService"_s : u"pelmora"_s);
}

void CZQObjCtrl::SetActiveWindow(ZQ_Fenster* window)
{
    FRegistry.SetActive(window);
}

ZQ_Fenster* CZQObjCtrl::GetActiveWindow() const
{
    return FRegistry.Active();
}

QString CZQObjCtrl::GetActiveWindowName() const
{
    return FRegistry.Active() ? FRegistry.Active()->objectName() : u"- kein aktives Fenster -"_s;
}

void CZQObjCtrl::Window_Resize()
{
    Ctrl_CalcDimensions();
    if (!FRegistry.Active())
        return;
    if (FServices.clientRect)
        FRegistry.Active()->setGeometry(windowRect());
    FRegistry.Active()->ZQ_ResizeNow(false);
    FVKBNeedOffsetChange = true;
    Ctrl_Check_View_Pos(QApplication::focusWidget());
}

void CZQObjCtrl::Window_ChangeZoom(double scale)
{
    if (!FRegistry.Active())
        return;
    // -99 and -98 mean one step out or in. With zoom z, -99 gives z minus ZoomStep and -98 gives z
    // plus ZoomStep. Any other value is taken as the new scale.
    if (scale == -99)
        scale = FRegistry.Active()->ZoomScale() - ZoomStep;
    else if (scale == -98)
        scale = FRegistry.Active()->ZoomScale() + ZoomStep;
    FRegistry.Active()->SetZoomScale(scale);
}

void CZQObjCtrl::Ctrl_CalcDimensions()
{
    const QRect client = FServices.clientRect ? FServices.clientRect() : QRect();
    // The client rectangle already leaves the status line out; the navigation bar, when
    // there is one, lies at its top.
    const double navi = FServices.naviHeight ? FServices.naviHeight() : -1;
    ZQ_Layout() = ::Ctrl_CalcDimensions(client.width(), client.height(), navi, -1, Obj_Std_Width);
}

QRect CZQObjCtrl::windowRect() const
{
    // This requires the clientRect callback; both callers check for it first.
    const QRect client = FServices.clientRect();
    const int navi = static_cast<int>(ZQ_Layout().NaviOffset);
    // Example: for a client of (0, 0, 800, 600) and a NaviOffset of 40, the window starts at 40 +
    // Rand and ends Rand above the bottom.
    return client.adjusted(0, navi + ZQ_Fenster::Rand, 0, -ZQ_Fenster::Rand);
}

int CZQObjCtrl::Obj_Pro_Zeile() const
{
    return ZQ_Layout().ObjProZeile;
}

double CZQObjCtrl::Obj_Def_Width() const
{
    return ZQ_Layout().ObjDefBreite;
}

void CZQObjCtrl::Navi_Update()
{
    // With no active window, the bar hides and all three menu switches go off.
    if (!FRegistry.Active()) {
        if (FServices.naviHide)
            FServices.naviHide();
        if (FServices.menuSwitches)
            FServices.menuSwitches(false, false, false);
        return;
    }
    if (FServices.setCaption)
        FServices.setCaption(FRegistry.Active()->Titel());
    if (FServices.menuSwitches)
        FServices.menuSwitches(FRegistry.Active()->Navi_LOGOUT(), FRegistry.Active()->Navi_MENU(),
                               FRegistry.Active()->Navi_SETTINGS());
    if (FServices.naviShow)
        FServices.naviShow(FRegistry.Active()->Titel(), FRegistry.Active()->Navi_BACK());
    // The windows start below the bar, so its height counts only once it shows.
    Ctrl_CalcDimensions();
    Navi_Logout_Update();
}

void CZQObjCtrl::Navi_Logout_Update()
{
    // Without a session client, the logout display is left unchanged.
    if (!FServices.sessionClientExists || !FServices.sessionClientExists())
        return;
    QString text;
    if (const std::optional<qint64> seconds =
            FServices.secondsToLogout ? FServices.secondsToLogout() : std::optional<qint64>()) {
        const bool longForm = FServices.testEnvironment && FServices.testEnvironment();
        // The text is short unless the test environment asks for the long form. An empty duration
        // text shows "!TIMEOUT", and no seconds at all shows an empty text.
        text = DurationText(*seconds, !longForm);
        if (text.isEmpty())
            text = u"!TIMEOUT"_s;
    }
    if (FServices.logoutDisplay)
        FServices.logoutDisplay(text);
}

// --- on-screen keyboard --------------------------------------------------------------

namespace {

void vkbCheck(bool& needOffsetChange, ZQ_Fenster* active, QPointer<ZQ_Fenster>& vkbWindow)
{
    // Without an active window, the flag stays set, so the next show or resize does the
    // adjustment.
    if (!needOffsetChange || !active)
        return;
    vkbWindow = active;
    active->VKB_AdjustContent();
    needOffsetChange = false;
}

} // namespace

void CZQObjCtrl::VKB_Set(const QRectF& bounds)
{
    FVKBBounds = bounds;
    // The visible flag and height are read by other code through ZQ_VKB. The check right after
    // adjusts the active window for them.
    ZQ_VKB().VKB_Sichtbar = true;
    ZQ_VKB().VKB_Hoehe = bounds.height();
    FVKBNeedOffsetChange = true;
    vkbCheck(FVKBNeedOffsetChange, FRegistry.Active(), FVKBWindow);
    Ctrl_Check_View_Pos(QApplication::focusWidget());
}

void CZQObjCtrl::VKB_Reset()
{
    ZQ_VKB().VKB_Sichtbar = false;
    ZQ_VKB().VKB_Hoehe = 0;
    FVKBBounds = QRectF();
    FVKBNeedOffsetChange = true;
    vkbCheck(FVKBNeedOffsetChange, FRegistry.Active(), FVKBWindow);
    Ctrl_Check_View_Pos(QApplication::focusWidget());
}

void CZQObjCtrl::VKB_RecalcBounds()
{
    // Desktop Linux has no on-screen keyboard that reports its rectangle; the platform's
    // input method shows itself again for the focused control.
    QWidget* focused = QApplication::focusWidget();
    // Clearing and then setting the focus again makes the input method show itself anew, but only
    // while the keyboard counts as visible.
    if (!ZQ_VKB().VKB_Sichtbar || !focused)
        return;
    focused->clearFocus();
    focused->setFocus(Qt::OtherFocusReason);
}

// --- objects -------------------------------------------------------------------------

QWidget* CZQObjCtrl::GetObjektByName(const QString& name) const
{
    return GetObjektByName(name, FRegistry.Active());
}

QWidget* CZQObjCtrl::GetObjektByName(const QString& name, QWidget* parent)
{
    // An empty name or a null parent gives null without searching.
    if (name.isEmpty() || !parent)
        return nullptr;
    QWidget* found = nullptr;
    // A window searches by its own FindByName; any other parent searches its children.
    if (const auto* window = dynamic_cast<const ZQ_Fenster*>(parent))
        found = window->FindByName(name);
    else
        found = ZQ_FindChildByName(name, parent);
    if (ZQDebug_Enabled(u"GETOBJ"_s))
        ZQDebug_Write(u"GETOBJ"_s, u"CZQObjCtrl.GetObjektByName"_s,
                      name + u" in "_s + parent->objectName() + (found ? u": gefunden"_s : u": nicht gefunden"_s));
    return found;
}

void CZQObjCtrl::Ctrl_Check_View_Pos(QWidget* c)
{
    // A widget with no ZQ control behind it is ignored.
    if (CZQCtrl_Base* control = GetZQCtrlOfObject(c))
        control->ZQ_CheckIfChildIsInView(nullptr);
}

void CZQObjCtrl::SetLastInputControl(QWidget* c)
{
    FLastInputCtrl = c;
    FLastInputTime = ZQUtils_Laufzeit();
    FLastInputValue.clear();
}

bool CZQObjCtrl::IsUserTyping() const
{
    // The user counts as typing only within 5.0 of ZQUtils_Laufzeit after SetLastInputControl.
    return FLastInputCtrl && ZQUtils_Laufzeit() - FLastInputTime <= 5.0;
}

// --- object creation -----------------------------------------------------------------

void CZQObjCtrl::showProgress(const QString& type)
{
    const double now = ZQUtils_Laufzeit();
    // This throttles the status line. The interval starts at 0.5, becomes 1.0 after the first
    // update and 2.0 after the next, then stays at 2.0.
    if (now - FCreateLastTick <= FCreateTickCheck)
        return;
    // A tick of 0 means no batch is running, so the text names the single type being created.
    if (FCreateLastTick == 0)
        FCreateLastInfo = u"Einzeln: "_s + type;
    ZQMain_SetStatusZusatz(u"Anzeige wird erstellt"_s + ZQ_LB + FCreateLastInfo);
    FCreateLastTick = now;
    FCreateTickCheck = FCreateTickCheck >= 1.0 ? 2.0 : 1.0;
}

QString CZQObjCtrl::createOne(const QStringList& d)
{
    const QString windowName = ZQ_Item(d, 0);
    const QString type = ZQ_Item(d, 1);
    ZQ_Fenster* window = windowByName(windowName);
    if (!window)
        return u"FEHLER:Fenster "_s + quoted(windowName) + u" nicht vorhanden!"_s;
    showProgress(type);
    // A failure here reaches the user, not the reply.
    try {
        // Creation happens in update mode; Fenster_Anzeigen later calls EndUpdate, and the batch
        // change skips windows still InUpdate.
        window->BeginUpdate();
        CZQObjFactory::Create(window, d);
    } catch (const std::exception& e) {
        report(u"CZQObjCtrl.Objekt_Erstellen"_s, u"Fehler beim Erstellen eines Objektes"_s + ZQ_LB + u"Typ: "_s + type +
                                                     ZQ_LB + u"Fehler: "_s + ZQExceptionMessage(e) + ZQ_LB + ZQ_LB +
                                                     listing(d));
    }
    // The reply is "OK" even when the factory failed; only a missing window is an error here.
    return u"OK"_s;
}

QString CZQObjCtrl::Objekt_Erstellen(const QStringList& d)
{
    QString result;
    const QPointer<CZQObjCtrl> self(this);
    // The window is looked up on the main thread too, where windows live.
    ZQTask_SyncToMain(u"CZQObjCtrl.Objekt_Erstellen|T:"_s + ZQ_Item(d, 1), [self, &d, &result] {
        if (self)
            result = self->createOne(d);
    });
    return result;
}

QString CZQObjCtrl::Fenster_Objekte_Erstellen(const QStringList& data)
{
    QString errors;
    const QPointer<CZQObjCtrl> self(this);
    ZQTask_SyncToMain(u"CObjCtrl.Fenster_Objekte_Erstellen"_s, [self, &data, &errors] {
        if (!self)
            return;
        // Setting the tick to now keeps the first status line back for at least one interval of
        // the batch.
        self->FCreateLastTick = ZQUtils_Laufzeit();
        self->FCreateTickCheck = 0.5;
        const qsizetype n = data.size();
        for (qsizetype i = 0; i < n; ++i) {
            // Example: item 3 of 8 gives "3/8 (38 %)", since 37.5 rounds to the even 38.
            self->FCreateLastInfo = QString::number(i) + u"/"_s + QString::number(n) + u" ("_s +
                                    QString::number(std::nearbyint(100.0 * double(i) / double(n))) + u" %)"_s;
            const QString reply = self->createOne(wire::SplitFields(data.at(i)));
            if (reply != u"OK"_s)
                errors += reply + ZQ_LB;
        }
        // Resetting to 0 makes later single creations show the "Einzeln:" text again.
        self->FCreateLastTick = 0;
        self->FCreateTickCheck = 0.5;
        ZQDebug_Write(u"OBJCTRL"_s, u"CZQObjCtrl.Fenster_Objekte_Erstellen"_s, QString::number(n) + u" Objekte"_s);
    });
    if (errors.isEmpty())
        return u"OK"_s;
    return u"Beim Erstellen folgender Objekte traten Fehler auf:"_s + ZQ_LB + errors;
}

// --- object changes ------------------------------------------------------------------

QString CZQObjCtrl::Fenster_Objekte_Aendern(const QStringList& data)
{
    QString errors;
    const QPointer<CZQObjCtrl> self(this);
    ZQTask_SyncToMain(u"CObjCtrl.Fenster_Objekte_Aendern"_s, [self, &data, &errors] {
        if (!self)
            return;
        // One layout per window at the end instead of one per change.
        self->FInChangeBatch = true;
        // QPointer entries, so a window deleted during the batch is skipped at the end.
        std::vector<QPointer<ZQ_Fenster>> touched;
        for (const QString& item : data) {
            const QStringList d = wire::SplitFields(item);
            QString reply;
            try {
                reply = self->Objekt_Aendern(d);
            } catch (const std::exception& e) {
                // A type error of one item becomes its line; the batch goes on.
                reply = u"FEHLER:"_s + ZQExceptionMessage(e);
            }
            if (reply != u"OK"_s)
                errors += reply + ZQ_LB;
            else if (ZQ_Fenster* window = self->windowByName(ZQ_Item(d, 0));
                     window && std::find(touched.begin(), touched.end(), window) == touched.end())
                touched.emplace_back(window);
        }
        // The flag is cleared before the final resizes, so later single changes resize at once
        // again.
        self->FInChangeBatch = false;
        for (const QPointer<ZQ_Fenster>& window : touched) {
            if (!window || window->InUpdate())
                continue;
            window->ZQ_ResizeNow(false);
        }
    });
    if (errors.isEmpty())
        return u"OK"_s;
    return u"Beim Ändern folgender Objekte traten Fehler auf:"_s + ZQ_LB + errors;
}

QString CZQObjCtrl::Objekt_Aendern(const QStringList& d)
{
    const QString windowName = ZQParam(d, 0);
    ZQ_Fenster* window = windowByName(windowName);
    if (!window)
        return u"FEHLER:Fenster "_s + quoted(windowName) + u" nicht vorhanden!"_s;
    QString name = ZQParam(d, 1);
    // Example: "AUSWBOX_KUNDE" becomes "KUNDE" after the 8-character prefix is removed, and its
    // changes go to the search's result list.
    const bool auswBox = name.startsWith(u"AUSWBOX_"_s);
    if (auswBox)
        name.remove(0, 8);
    // Objects are named by the window name, an underscore and the object name.
    QWidget* c = GetObjektByName(windowName + u'_' + name, window);
    if (!c || window->WirdGeloescht())
        return u"FEHLER:Objekt "_s + quoted(name) + u" im Fenster "_s + windowName + u" nicht vorhanden!"_s;

    QStringList unknown;
    for (const QString& entry : wire::SplitFields(ZQParam(d, 2))) {
        // An entry without a separator gets an empty key and is taken whole as the value.
        const qsizetype at = entry.indexOf(wire::KeyValueSep);
        const QString key = at < 0 ? QString() : entry.left(at);
        const QString value = at < 0 ? entry : entry.mid(at + 1);
        if (const ZQChangeKeyRow* row = ZQChangeKey_Find(key))
            row->set(c, value, {.inBatch = FInChangeBatch, .suchliste = auswBox});
        else if (!unknown.contains(key))
            unknown.append(key);
    }
    if (!unknown.isEmpty()) {
        QString lines;
        for (const QString& key : unknown)
            lines += u"- "_s + key + ZQ_LB;
        report(u"CZQObjCtrl.Objekt_Aendern"_s,
               u"Änderung folgender Eigenschaften unbekannt:"_s + ZQ_LB + lines + ZQ_LB + ZQ_LB + listing(d));
    }
    return u"OK"_s;
}

// --- focus and content ---------------------------------------------------------------

QString CZQObjCtrl::Objekt_Set_Fokus(const QStringList& d)
{
    const QString windowName = ZQParam(d, 0);
    // Focus can only be set in the active window.
    if (!FRegistry.Active() || FRegistry.Active()->objectName() != windowName)
        return u"FEHLER:Fenster "_s + quoted(windowName) + u" ist nicht aktiv!"_s;
    const QString name = ZQParam(d, 1);
    // "NEXT" is accepted without moving the focus.
    if (name == u"NEXT"_s)
        return u"OK"_s;
    QWidget* c = GetObjektByName(windowName + u'_' + name);
    if (!c)
        return u"FEHLER:Objekt"_s + quoted(name) + u" im Fenster "_s + windowName + u" nicht vorhanden!"_s;
    // Any pending focus change is cancelled before the new one is set.
    EU_Ctrl_FocusCancel();
    // The server moved the focus: the status box must not move it back.
    ZQBox_ForgetFocus();
    EU_Ctrl_Focus(u"|OBJEKT_SET_FOKUS"_s, c);
    return u"OK"_s;
}

QString CZQObjCtrl::Objekt_Get_Inhalt(const QStringList& d)
{
    const QString sep(wire::ErrorSep);
    // Every error reply starts with "!FEHLER!" and the error separator, unlike the "FEHLER:"
    // replies of the other commands.
    const QString fehler = u"!FEHLER!"_s + sep;
    try {
        const QString windowName = ZQParam(d, 0);
        if (!FRegistry.Active() || FRegistry.Active()->objectName() != windowName)
            return fehler + u"Fenster "_s + quoted(windowName) + u" ist nicht aktiv!"_s;
        if (FRegistry.Active()->WirdGeloescht())
            return fehler + u"Fenster "_s + quoted(windowName) + u" wird gelöscht!"_s;
        const QString name = ZQParam(d, 1);
        QWidget* c = GetObjektByName(windowName + u'_' + name);
        if (!c)
            return fehler + u"Objekt "_s + name + u" nicht vorhanden!"_s;
        if (auto* input = dynamic_cast<CZQEingabe*>(c)) {
            const QString value = input->GetZQ_Value();
            // An empty value comes back as "*", the separator and "*", never as an empty reply.
            return value.isEmpty() ? u"*"_s + sep + u"*"_s : value;
        }
        // Only CZQEingabe controls can report content; any other class gets this error.
        return fehler + quoted(u"Objekt_Get_Inhalt"_s) + u" für die Klasse "_s + quoted(EU_Ctrl_ClassName(c)) +
               u" nicht definiert o. fehlgeschlagen!"_s;
    } catch (const std::exception& e) {
        return fehler + u"Unerwarteter Fehler!"_s + ZQ_LB + u"Systemmeldung: "_s + ZQExceptionMessage(e);
    }
}
