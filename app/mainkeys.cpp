// The main window's keys and the ways out of a session: the zoom and function keys,
// the keys that go back or end the session, the end question, closing the window and
// the navigation actions.

#include "app/mainwindow.h"

#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/language.h"
#include "core/diagnostics/shellhooks.h"
#include "core/tasks/shell.h"
#include "ui/model/keys.h"
#include "ui/model/zoom.h"
#include "ui/widgets/box.h"
#include "ui/widgets/navitop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>

using namespace Qt::Literals::StringLiterals;

bool TMain::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if ((!press && event->type() != QEvent::KeyRelease) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // A key travels from the focused control up to its parents; only an open box looks
    // at it before the focused control does.
    if (widget->window() != this || (widget != QApplication::focusWidget() && widget != this))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (ZQBox_GetActive()) {
        FKeysPassedOn.clear();
        // The window below an open box gets no key, not even those the box's focused
        // control let pass.
        if (widget != QApplication::focusWidget())
            return true;
        return press ? ZQBox_KeyDown(key) : ZQBox_KeyUp(key);
    }
    // A release belongs to the window when the focused control let its press pass: the
    // editors keep their releases to themselves, so they are looked at here, at the
    // first stop. What the window does not use goes on to the control (a switch toggles
    // on the release of Space).
    if (!press && FKeysPassedOn.contains(key->key())) {
        if (!key->isAutoRepeat())
            FKeysPassedOn.remove(key->key());
        return Main_KeyUp(*key);
    }
    return false;
}

void TMain::keyPressEvent(QKeyEvent* event)
{
    if (Main_KeyDown(*event)) {
        event->accept();
        return;
    }
    // Nobody took the press: its release is the window's.
    FKeysPassedOn.insert(event->key());
    QWidget::keyPressEvent(event);
}

bool TMain::Main_KeyDown(const QKeyEvent& key)
{
    if (key.key() == 0 && key.text().isEmpty())
        return false;
    ZQJumpScope scope(u"TMain.Main_KeyDown"_s);
    ZQJumpH_Info(u"Taste("_s + QString::number(ZQ_VirtualKey(key.key(), key.modifiers())) + u"): '"_s + key.text() +
                 u"'"_s);
    ZQJumpH_InfoObj(u"Fenster"_s, this);
    ZQJumpH_InfoObj(u"Sender"_s, QApplication::focusWidget());
    // Support staff open the debug panel here; it shows while the server runs a debug
    // mode.
    if (key.key() == Qt::Key_D && key.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
        DebugUmschalten();
        return true;
    }
    const std::optional<double> zoom = ZQ_ZoomKey(key.key(), key.modifiers());
    if (!zoom)
        return false;
    if (ObjCtrl())
        ObjCtrl()->Window_ChangeZoom(*zoom);
    return true;
}

bool TMain::Main_KeyUp(const QKeyEvent& key)
{
    if (key.key() == 0 && key.text().isEmpty())
        return false;
    if (shellvalues::StartPhase())
        return true;
    // A held key repeats its release: one F5 must not flood the server.
    if (key.isAutoRepeat())
        return true;
    const int vk = ZQ_VirtualKey(key.key(), key.modifiers());
    if (vk == zqvk::HardwareBack && QGuiApplication::inputMethod()->isVisible()) {
        QGuiApplication::inputMethod()->hide();
        return true;
    }
    // While the status box shows, keys do nothing below it; leaving keys run its action.
    if (FStatusBox && FStatusBox->isVisible()) {
        if ((vk == zqvk::Escape || vk == zqvk::HardwareBack) && ZQMain_HasStatusAction())
            ZQMain_StatusAction();
        return true;
    }
    const bool naviBack = FNaviTop && FNaviTop->isVisible() && FNaviTop->Back();
    const bool loggedIn = !shellvalues::UserLoggedIn().isEmpty();
    if (vk == zqvk::HardwareBack) {
        if (naviBack) {
            if (!SessionClient() || !SessionClient()->KommuniziertGerade())
                Navi_Aktion(u"BACK"_s);
            return true;
        }
        if (loggedIn) {
            Main_BeendenFrage();
            return true;
        }
        Beende_Session(QString(), QString(), true);
    }
    if (vk == zqvk::F4) {
        if (naviBack)
            Navi_Aktion(u"BACK"_s);
        return naviBack;
    }
    if (vk == zqvk::Escape) {
        // The main menu's button would toggle the menu here; it shows only with a menu.
        if (!loggedIn)
            Beende_Session(QString(), QString(), false);
        else
            Main_BeendenFrage();
        return true;
    }
    if (const int n = ZQ_FTaste(vk); n > 0) {
        ZQDebug_Write(u"OC"_s, u"TMain.Main_KeyUp"_s, u"*FTaste* "_s + QString::number(n));
        if (ObjCtrl() && ObjCtrl()->GetActiveWindow())
            ObjCtrl()->Ctrl_SendOnChangeEvent(ObjCtrl()->GetActiveWindow(),
                                              u"*FTASTE:F"_s + QString::number(n) + u'@' + FTasteCtrlName());
        return true;
    }
    return false;
}

QWidget* TMain::GetFokusCtrl() const
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused))
        return nullptr;
    // The inner editor of a control has the focus; the control is what counts.
    QWidget* control = GetZQCtrlOfObject(focused);
    return control && control->isVisible() ? control : nullptr;
}

QString TMain::FTasteCtrlName() const
{
    // The rule of the events: the active window, its controls and the bar's buttons.
    QWidget* control = GetFokusCtrl();
    return control && ObjCtrl() && ObjCtrl()->OC_CtrlValid(control) ? control->objectName() : QString();
}

void TMain::Main_BeendenFrage()
{
    ZQJumpScope scope(u"TMain.Main_BeendenFrage"_s);
    if (ZQTask_Aktiv(FTask_BeendenFrage))
        return;
    ZQTask_Beenden(FTask_BeendenFrage, 0);
    const std::shared_ptr<IZQBoxes> boxes = FApp->Boxes();
    FTask_BeendenFrage = ZQTask_NeuerTask(
        u"TMain.Main_BeendenFrage|MsgBox"_s,
        [boxes] {
            const ZQMeldungRequest question{.titel = ZQSprache_GetText(u"LOGOUT"_s) + u"?"_s,
                                            .text = ZQSprache_GetText(u"LOGOUT_FRAGE"_s),
                                            .buttons = u"YESNO"_s,
                                            .bild = u"?"_s,
                                            .standard = 2};
            if (boxes && boxes->Meldung(question) == u"YES"_s)
                Beende_Session(QString(), QString(), false);
        },
        {}, false, 0);
}

bool TMain::Main_CloseQuery()
{
    if (shellvalues::PushServiceMode() || !SessionClient())
        return true;
    if (!shellvalues::UserLoggedIn().isEmpty()) {
        Main_BeendenFrage();
        return false;
    }
    // While connected the window stays: the end releases the session on the server and
    // then closes the window itself.
    const bool connected = SessionClient()->GetTcpConnected(CTCP_vantor_Send_Typ::tstRelease);
    Beende_Session(QString(), QString(), false);
    return !connected;
}

void TMain::closeEvent(QCloseEvent* event)
{
    // While the program ends, the window closes: the end has run its course.
    if (Beenden() || Main_CloseQuery())
        event->accept();
    else
        event->ignore();
}

void TMain::Navi_Aktion(const QString& action)
{
    if (action == u"LOGOUT"_s) {
        Main_BeendenFrage();
        return;
    }
    if (ObjCtrl() && ObjCtrl()->GetActiveWindow())
        ObjCtrl()->Ctrl_SendOnChangeEvent(ObjCtrl()->GetActiveWindow(), u"*NAVI:"_s + action);
}

void TMain::Main_FocusChange(QWidget* sender)
{
    ZQJumpScope scope(u"TMain.Main_FocusChange"_s);
    ZQJumpH_InfoObj(u"Sender"_s, sender);
    if (Beenden()) {
        ZQJumpH_Info(u"!!! MainWillEnd"_s);
        return;
    }
    const QString caller = u"TMain.Main_FocusChange"_s;
    QWidget* control = nullptr;
    if (sender == this) {
        ZQDebug_Write(u"FOC_CHANGE"_s, caller, u"Mainpanel"_s);
        control = GetFokusCtrl();
    } else if (sender && isAncestorOf(sender)) {
        control = GetZQCtrlOfObject(sender);
    }
    if (control && control->isVisible()) {
        ZQDebug_Write(u"FOC_CHANGE"_s, caller,
                      u"Ctrl (TabOrder="_s + control->property("zqTabOrder").toString() + u") "_s +
                          control->objectName());
    } else {
        ZQDebug_Write(u"FOC_CHANGE"_s, caller,
                      u"??? Unbekanntes Control "_s + (control ? control->objectName() : QString()));
        ZQDebug_Write(u"FOC_CHANGE"_s, caller, u" - Sender "_s + (sender ? sender->objectName() : QString()));
    }
    // Focus that wandered out of an open box (or to nothing) is pulled back shortly
    // after; a dialog of its own keeps it.
    if (!sender || sender == this || isAncestorOf(sender))
        ZQBox_CheckFokus();
}

void TMain::Main_Deactivate()
{
    // The main menu hides here once it exists.
    ZQDebug_Write(QString(), u"TMain.Main_Deactivate"_s, u"#### Entered Background"_s);
}
