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
#include "ui/widgets/switch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethod>
#include <QMutex>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

QPointer<CZQObjCtrl>& instance()
{
    static QPointer<CZQObjCtrl> controller;
    return controller;
}

// The names of the active and the previous window, for crash reports from any thread.
struct WindowNames {
    QMutex mutex;
    QString active = u"-"_s;
    QString previous = u"-"_s;
};

WindowNames& windowNames()
{
    static WindowNames names;
    return names;
}

QString messageOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const EZQException*>(&e))
        return own->message();
    return QString::fromLocal8Bit(e.what());
}

QString quoted(const QString& text)
{
    return u'\'' + text + u'\'';
}

// The items of a description, one per line, for error reports.
QString listing(const QStringList& d)
{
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

QString ZQObjCtrl_AktivesFenster()
{
    QMutexLocker lock(&windowNames().mutex);
    return windowNames().active;
}

QString ZQObjCtrl_VorherigesFenster()
{
    QMutexLocker lock(&windowNames().mutex);
    return windowNames().previous;
}

CZQObjCtrl::CZQObjCtrl(ZQObjCtrlServices services)
    : FServices(std::move(services)),
      FOCQueue([](const QString& text) { ZQDebug_Write(u"OC"_s, u"CZQObjCtrl.OC"_s, text); })
{
    FVKBBounds = QRectF();
    FCreateLastTick = 0;
    FCreateTickCheck = 0.5;
    Ctrl_CalcDimensions();
    if (FServices.deviceInfoEntry)
        FServices.deviceInfoEntry(u"Obj_Pro_Zeile"_s, QString::number(ZQ_Layout().ObjProZeile));
    VKB_Reset();
    instance() = this;
    const QPointer<CZQObjCtrl> self(this);
    ZQ_SetChangeEventCallback([self](QObject* c, const QString& data) {
        if (self)
            self->Ctrl_SendOnChangeEvent(c, data);
    });
}

CZQObjCtrl::~CZQObjCtrl()
{
    // Windows go first, while the controller they may ask still exists.
    for (auto it = FWindows.rbegin(); it != FWindows.rend(); ++it)
        delete it->data();
    FWindows.clear();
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
    if (command == u"FENSTER_OBJEKTE_ERSTELLEN"_s)
        return Fenster_Objekte_Erstellen(data);
    if (command == u"FENSTER_OBJEKTE_AENDERN"_s)
        return Fenster_Objekte_Aendern(data);
    if (command == u"OBJEKT_ERSTELLEN"_s)
        return Objekt_Erstellen(data);

    QString result = u"FEHLER:Objekt-Steuerungsbefehl "_s + quoted(command) + u" nicht definiert!"_s;
    if (command == u"FENSTER_ANZEIGEN"_s && FServices.resetKeepAlive)
        FServices.resetKeepAlive();
    const QPointer<CZQObjCtrl> self(this);
    ZQTask_SyncToMain(u"CZQObjCtrl.TCPFunctions|"_s + command, [self, &command, &data, &result] {
        if (!self)
            return;
        try {
            if (command == u"FENSTER_ERSTELLEN"_s)
                result = self->Fenster_Erstellen(data);
            else if (command == u"FENSTER_ANZEIGEN"_s)
                result = self->Fenster_Anzeigen(data);
            else if (command == u"FENSTER_LOESCHEN"_s)
                result = self->Fenster_Loeschen(data);
            else if (command == u"OBJEKT_AENDERN"_s)
                result = self->Objekt_Aendern(data);
            else if (command == u"OBJEKT_SET_FOKUS"_s)
                result = self->Objekt_Set_Fokus(data);
            else if (command == u"OBJEKT_GET_INHALT"_s)
                result = self->Objekt_Get_Inhalt(data);
            else if (command == u"OBJEKTCTRL_RESETOCQUEUE"_s) {
                self->OC_ResetQueue();
                result = u"OK"_s;
            }
        } catch (const std::exception& e) {
            result = u"FEHLER:"_s + messageOf(e);
        }
    });
    return result;
}

// --- windows -------------------------------------------------------------------------

ZQ_Fenster* CZQObjCtrl::Window(int index) const
{
    return index >= 0 && index < Window_Anz() ? FWindows[size_t(index)].data() : nullptr;
}

int CZQObjCtrl::Fenster_Index(const QString& name) const
{
    for (size_t i = 0; i < FWindows.size(); ++i)
        if (FWindows[i] && FWindows[i]->objectName() == name)
            return static_cast<int>(i);
    return -1;
}

ZQ_Fenster* CZQObjCtrl::windowByName(const QString& name) const
{
    return Window(Fenster_Index(name));
}

QString CZQObjCtrl::Fenster_Erstellen(const QStringList& data)
{
    QString result = u"FEHLER:Ungültige Übergabe"_s;
    if (data.size() < 2)
        return result;
    const QString& name = data.at(0);
    const QString& titel = data.at(1);
    // A list of exactly two items fails here, on the missing options.
    const QString options = ZQParam(data, 2);
    if (Fenster_Index(name) >= 0)
        return u"FEHLER:Fenster"_s + quoted(name) + u" existiert bereits!"_s;
    auto* window = new ZQ_Fenster(name, options, titel, FServices.host);
    FWindows.emplace_back(window);
    return u"OK"_s;
}

QString CZQObjCtrl::Fenster_Anzeigen(const QStringList& data)
{
    const QString name = ZQParam(data, 0);
    OC_ResetQueue();
    Window_Hide();
    Navi_Update();
    if (ZQ_Fenster* window = windowByName(name)) {
        SetActiveWindow(window);
        window->EndUpdate();
    }
    if (FAktiv) {
        Window_Show();
        const QPointer<CZQObjCtrl> self(this);
        ZQTask_RunDelayed(
            u"CZQObjCtrl.Fenster_Anzeigen|Repaint"_s,
            [self] {
                ZQTask_QueueToMain(u"CZQObjCtrl.Fenster_Anzeigen|Repaint"_s, [self] {
                    if (self && self->FAktiv)
                        self->FAktiv->update();
                });
            },
            100);
        return u"OK"_s;
    }
    if (FServices.naviTitle)
        FServices.naviTitle(u"!FEHLER!"_s);
    return u"FEHLER:Fenster "_s + quoted(name) + u" existiert nicht!"_s;
}

void CZQObjCtrl::Window_Show()
{
    ZQ_Fenster* window = FAktiv;
    if (!window)
        return;
    QElapsedTimer timer;
    timer.start();
    Navi_Update();
    if (FServices.clientRect)
        window->setGeometry(windowRect());
    if (window->isHidden() && window->HasState(TZQBaseState::tzqbs_needResize)) {
        // Laid out before it shows (nothing paints before this returns anyway): controls
        // that move while hidden cost Qt no repaint bookkeeping, which for thousands of
        // them grows with the square of their number.
        window->ZQ_ApplyChanges();
        Ctrl_CalcDimensions();
        window->ZQ_Resize(-1, -1);
    }
    window->show();
    window->ZQ_SetAlign(TZQAlign::None);
    window->ZQ_SetAlign(TZQAlign::Client);
    if (FServices.raiseLayer)
        FServices.raiseLayer(window);
    else
        window->raise();
    const qint64 shown = timer.elapsed();
    window->ZQ_ApplyChanges();
    Ctrl_CalcDimensions();
    FVKBNeedOffsetChange = true;
    window->Fenster_Restore();
    window->ZQ_ApplyChanges();
    ZQDebug_Write(u"OBJCTRL"_s, u"CZQObjCtrl.Window_Show"_s,
                  window->objectName() + u": sichtbar nach "_s + QString::number(shown) + u" ms, fertig nach "_s +
                      QString::number(timer.elapsed()) + u" ms"_s);
}

void CZQObjCtrl::Window_Hide()
{
    QPointer<ZQ_Fenster> window = FAktiv;
    SetActiveWindow(nullptr);
    if (window) {
        window->Fenster_Save();
        window->hide();
    }
    if (FServices.naviHide)
        FServices.naviHide();
    if (FServices.menuSwitches)
        FServices.menuSwitches(false, false, false);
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
    if (window != FAktiv)
        return;
    OC_ResetQueue();
    dropFocusAndKeyboard();
    Window_Hide();
}

void CZQObjCtrl::dropFocusAndKeyboard()
{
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
    if (!window) {
        if (index >= 0 && index < Window_Anz())
            FWindows.erase(FWindows.begin() + index);
        return;
    }
    window->SetWirdGeloescht();
    const bool wasActive = window == FAktiv;
    windowGone(window);
    FWindows.erase(FWindows.begin() + index);
    const QString name = window->objectName();
    try {
        delete window;
    } catch (const std::exception& e) {
        ZQDebug_Write(u"EXCEPTION"_s, u"CZQObjCtrl.Fenster_Loeschen"_s,
                      messageOf(e) + u" "_s + name + (wasActive ? u" .. war aktiv"_s : QString()));
    }
}

void CZQObjCtrl::Reset()
{
    OC_ResetQueue();
    dropFocusAndKeyboard();
    while (!FWindows.empty())
        Fenster_Loeschen(Window_Anz() - 1);
    if (FServices.setCaption)
        FServices.setCaption(FServices.pushService ? u"vantor - PushService"_s : u"pelmora"_s);
}

void CZQObjCtrl::SetActiveWindow(ZQ_Fenster* window)
{
    FAktiv = window;
    // The previous window is the last other one that was active (a hide in between,
    // which every switch makes, does not count).
    const QString name = window ? window->objectName() : u"-"_s;
    QMutexLocker lock(&windowNames().mutex);
    if (name == windowNames().active)
        return;
    if (windowNames().active != u"-"_s)
        windowNames().previous = windowNames().active;
    windowNames().active = name;
}

ZQ_Fenster* CZQObjCtrl::GetActiveWindow() const
{
    return FAktiv;
}

QString CZQObjCtrl::GetActiveWindowName() const
{
    return FAktiv ? FAktiv->objectName() : u"- kein aktives Fenster -"_s;
}

void CZQObjCtrl::Window_Resize()
{
    Ctrl_CalcDimensions();
    if (!FAktiv)
        return;
    if (FServices.clientRect)
        FAktiv->setGeometry(windowRect());
    FAktiv->ZQ_ResizeNow(false);
    FVKBNeedOffsetChange = true;
    Ctrl_Check_View_Pos(QApplication::focusWidget());
}

void CZQObjCtrl::Window_ChangeZoom(double scale)
{
    if (!FAktiv)
        return;
    if (scale == -99)
        scale = FAktiv->ZoomScale() - ZoomStep;
    else if (scale == -98)
        scale = FAktiv->ZoomScale() + ZoomStep;
    FAktiv->SetZoomScale(scale);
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
    const QRect client = FServices.clientRect();
    const int navi = static_cast<int>(ZQ_Layout().NaviOffset);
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
    if (!FAktiv) {
        if (FServices.naviHide)
            FServices.naviHide();
        if (FServices.menuSwitches)
            FServices.menuSwitches(false, false, false);
        return;
    }
    if (FServices.setCaption)
        FServices.setCaption(FAktiv->Titel());
    if (FServices.menuSwitches)
        FServices.menuSwitches(FAktiv->Navi_LOGOUT(), FAktiv->Navi_MENU(), FAktiv->Navi_SETTINGS());
    if (FServices.naviShow)
        FServices.naviShow(FAktiv->Titel(), FAktiv->Navi_BACK());
    // The windows start below the bar, so its height counts only once it shows.
    Ctrl_CalcDimensions();
    Navi_Logout_Update();
}

void CZQObjCtrl::Navi_Logout_Update()
{
    if (!FServices.sessionClientExists || !FServices.sessionClientExists())
        return;
    QString text;
    if (const std::optional<qint64> seconds =
            FServices.secondsToLogout ? FServices.secondsToLogout() : std::optional<qint64>()) {
        const bool longForm = FServices.testEnvironment && FServices.testEnvironment();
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
    ZQ_VKB().VKB_Sichtbar = true;
    ZQ_VKB().VKB_Hoehe = bounds.height();
    FVKBNeedOffsetChange = true;
    vkbCheck(FVKBNeedOffsetChange, FAktiv, FVKBWindow);
    Ctrl_Check_View_Pos(QApplication::focusWidget());
}

void CZQObjCtrl::VKB_Reset()
{
    ZQ_VKB().VKB_Sichtbar = false;
    ZQ_VKB().VKB_Hoehe = 0;
    FVKBBounds = QRectF();
    FVKBNeedOffsetChange = true;
    vkbCheck(FVKBNeedOffsetChange, FAktiv, FVKBWindow);
    Ctrl_Check_View_Pos(QApplication::focusWidget());
}

void CZQObjCtrl::VKB_RecalcBounds()
{
    // Desktop Linux has no on-screen keyboard that reports its rectangle; the platform's
    // input method shows itself again for the focused control.
    QWidget* focused = QApplication::focusWidget();
    if (!ZQ_VKB().VKB_Sichtbar || !focused)
        return;
    focused->clearFocus();
    focused->setFocus(Qt::OtherFocusReason);
}

// --- objects -------------------------------------------------------------------------

QWidget* CZQObjCtrl::GetObjektByName(const QString& name) const
{
    return GetObjektByName(name, FAktiv);
}

QWidget* CZQObjCtrl::GetObjektByName(const QString& name, QWidget* parent)
{
    if (name.isEmpty() || !parent)
        return nullptr;
    QWidget* found = nullptr;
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
    return FLastInputCtrl && ZQUtils_Laufzeit() - FLastInputTime <= 5.0;
}

// --- object creation -----------------------------------------------------------------

void CZQObjCtrl::showProgress(const QString& type)
{
    const double now = ZQUtils_Laufzeit();
    if (now - FCreateLastTick <= FCreateTickCheck)
        return;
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
        window->BeginUpdate();
        createObject(window, d);
    } catch (const std::exception& e) {
        report(u"CZQObjCtrl.Objekt_Erstellen"_s, u"Fehler beim Erstellen eines Objektes"_s + ZQ_LB + u"Typ: "_s + type +
                                                     ZQ_LB + u"Fehler: "_s + messageOf(e) + ZQ_LB + ZQ_LB + listing(d));
    }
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
        self->FCreateLastTick = ZQUtils_Laufzeit();
        self->FCreateTickCheck = 0.5;
        const qsizetype n = data.size();
        for (qsizetype i = 0; i < n; ++i) {
            self->FCreateLastInfo = QString::number(i) + u"/"_s + QString::number(n) + u" ("_s +
                                    QString::number(std::nearbyint(100.0 * double(i) / double(n))) + u" %)"_s;
            const QString reply = self->createOne(wire::SplitFields(data.at(i)));
            if (reply != u"OK"_s)
                errors += reply + ZQ_LB;
        }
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
        std::vector<QPointer<ZQ_Fenster>> touched;
        for (const QString& item : data) {
            const QStringList d = wire::SplitFields(item);
            QString reply;
            try {
                reply = self->Objekt_Aendern(d);
            } catch (const std::exception& e) {
                // A type error of one item becomes its line; the batch goes on.
                reply = u"FEHLER:"_s + messageOf(e);
            }
            if (reply != u"OK"_s)
                errors += reply + ZQ_LB;
            else if (ZQ_Fenster* window = self->windowByName(ZQ_Item(d, 0));
                     window && std::find(touched.begin(), touched.end(), window) == touched.end())
                touched.emplace_back(window);
        }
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
    const bool auswBox = name.startsWith(u"AUSWBOX_"_s);
    if (auswBox)
        name.remove(0, 8);
    QWidget* c = GetObjektByName(windowName + u'_' + name, window);
    if (!c || window->WirdGeloescht())
        return u"FEHLER:Objekt "_s + quoted(name) + u" im Fenster "_s + windowName + u" nicht vorhanden!"_s;

    QStringList unknown;
    for (const QString& entry : wire::SplitFields(ZQParam(d, 2))) {
        const qsizetype at = entry.indexOf(QChar(0x0005));
        const QString key = at < 0 ? QString() : entry.left(at);
        const QString value = at < 0 ? entry : entry.mid(at + 1);
        if (key == u"INHALT"_s)
            Ctrl_SetValue(c, value);
        else if (key == u"BILD"_s)
            Ctrl_SetBild(c, value);
        else if (key == u"TEXTFARBE"_s)
            Ctrl_SetTextColor(c, value);
        else if (key == u"BACKFARBE"_s)
            Ctrl_SetBackColor(c, value);
        else if (key == u"BADGE"_s)
            Ctrl_SetBadge(c, value);
        else if (key == u"AC_WERTE"_s || key == u"AC_EINTRAG"_s)
            // Only a selection control has entries; there is none of those yet.
            throw EZQException(u"Ungültige Typumwandlung: "_s + EU_Ctrl_ClassName(c) + u" ist keine Auswahl"_s);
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

void CZQObjCtrl::Ctrl_SetValue(QWidget* c, const QString& value)
{
    if (auto* withValue = dynamic_cast<IZQCtrl_Value*>(c)) {
        withValue->SetZQ_Value(value);
    } else if (auto* withText = dynamic_cast<IZQCtrl_Text*>(c)) {
        withText->ZQ_Text().SetText(value);
    } else if (auto* toggle = dynamic_cast<ZQ_Switch*>(c)) {
        toggle->SetSwitchValue(value);
    } else {
        report(u"CZQObjCtrl.Ctrl_SetValue"_s,
               u"Wert-Setzen für Obj nicht definiert: "_s + EU_Ctrl_ClassName(c) + u" ("_s + c->objectName() + u")"_s);
        return;
    }
    if (auto* control = dynamic_cast<CZQCtrl_Base*>(c)) {
        if (FInChangeBatch)
            control->ZQ_NeedResize();
        else
            control->ZQ_ResizeNow(false);
    }
}

void CZQObjCtrl::Ctrl_SetBild(QWidget* c, const QString& value)
{
    if (auto* withPicture = dynamic_cast<IZQCtrl_Bild*>(c)) {
        withPicture->ZQ_Bild().SetBild(value);
        if (auto* control = dynamic_cast<CZQCtrl_Base*>(c))
            control->ZQ_ApplyChanges();
        return;
    }
    report(u"CZQObjCtrl.Ctrl_SetBild"_s,
           u"Bild-Setzen für Obj nicht definiert: "_s + EU_Ctrl_ClassName(c) + u" ("_s + c->objectName() + u")"_s);
}

void CZQObjCtrl::Ctrl_SetTextColor(QWidget* c, const QString& value)
{
    if (auto* withText = dynamic_cast<IZQCtrl_Text*>(c)) {
        withText->ZQ_Text().SetFarbe(value);
        if (auto* control = dynamic_cast<CZQCtrl_Base*>(c))
            control->ZQ_ApplyChanges();
        return;
    }
    report(u"CZQObjCtrl.Ctrl_SetTextColor"_s,
           u"Textfarbe-Setzen für Obj nicht definiert: "_s + EU_Ctrl_ClassName(c) + u" ("_s + c->objectName() + u")"_s);
}

void CZQObjCtrl::Ctrl_SetBackColor(QWidget* c, const QString& value)
{
    if (auto* control = dynamic_cast<CZQCtrl_Base*>(c)) {
        control->ZQ_Frame().SetFuellFarbe(value);
        control->ZQ_ApplyChanges();
        return;
    }
    report(u"CZQObjCtrl.Ctrl_SetBackColor"_s, u"Hintergrundfarbe-Setzen für Obj nicht definiert: "_s +
                                                  EU_Ctrl_ClassName(c) + u" ("_s + c->objectName() + u")"_s);
}

void CZQObjCtrl::Ctrl_SetBadge(QWidget* c, const QString& value)
{
    if (auto* button = dynamic_cast<CZQButton*>(c)) {
        button->SetBadge(value);
        return;
    }
    report(u"CZQObjCtrl.Ctrl_SetBadge"_s,
           u"Badge-Setzen für Obj nicht definiert: "_s + EU_Ctrl_ClassName(c) + u" ("_s + c->objectName() + u")"_s);
}

// --- focus and content ---------------------------------------------------------------

QString CZQObjCtrl::Objekt_Set_Fokus(const QStringList& d)
{
    const QString windowName = ZQParam(d, 0);
    if (!FAktiv || FAktiv->objectName() != windowName)
        return u"FEHLER:Fenster "_s + quoted(windowName) + u" ist nicht aktiv!"_s;
    const QString name = ZQParam(d, 1);
    if (name == u"NEXT"_s)
        return u"OK"_s;
    QWidget* c = GetObjektByName(windowName + u'_' + name);
    if (!c)
        return u"FEHLER:Objekt"_s + quoted(name) + u" im Fenster "_s + windowName + u" nicht vorhanden!"_s;
    EU_Ctrl_FocusCancel();
    // The server moved the focus: the status box must not move it back.
    ZQBox_ForgetFocus();
    EU_Ctrl_Focus(u"|OBJEKT_SET_FOKUS"_s, c);
    return u"OK"_s;
}

QString CZQObjCtrl::Objekt_Get_Inhalt(const QStringList& d)
{
    const QString sep(QChar(0x0003));
    const QString fehler = u"!FEHLER!"_s + sep;
    try {
        const QString windowName = ZQParam(d, 0);
        if (!FAktiv || FAktiv->objectName() != windowName)
            return fehler + u"Fenster "_s + quoted(windowName) + u" ist nicht aktiv!"_s;
        if (FAktiv->WirdGeloescht())
            return fehler + u"Fenster "_s + quoted(windowName) + u" wird gelöscht!"_s;
        const QString name = ZQParam(d, 1);
        QWidget* c = GetObjektByName(windowName + u'_' + name);
        if (!c)
            return fehler + u"Objekt "_s + name + u" nicht vorhanden!"_s;
        if (auto* input = dynamic_cast<CZQEingabe*>(c)) {
            const QString value = input->GetZQ_Value();
            return value.isEmpty() ? u"*"_s + sep + u"*"_s : value;
        }
        return fehler + quoted(u"Objekt_Get_Inhalt"_s) + u" für die Klasse "_s + quoted(EU_Ctrl_ClassName(c)) +
               u" nicht definiert o. fehlgeschlagen!"_s;
    } catch (const std::exception& e) {
        return fehler + u"Unerwarteter Fehler!"_s + ZQ_LB + u"Systemmeldung: "_s + messageOf(e);
    }
}
