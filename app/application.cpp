/*
 * Routes every event through one override: tooltips are dropped while hints are off, an EZQAbort
 * ends the event quietly, and any other escaping exception goes to the main window or, without
 * one, the log.
 */
#include "app/application.h"

#include "app/mainwindow.h"
#include "core/base/exceptions.h"

#include <QEvent>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    if (!FHintsShown && event->type() == QEvent::ToolTip)
        return true;
    try {
        return QApplication::notify(receiver, event);
    } catch (const EZQAbort&) {
        return false;
    } catch (...) {
        if (TMain* main = TMain::Instance())
            main->AppException(std::current_exception());
        else
            qCritical("pelmora: an exception escaped an event handler while no main window exists");
        return false;
    }
}
