#pragma once

#include <QApplication>

// The application object. Catches exceptions that escape event handlers (they would
// otherwise terminate the process) and hands them to the main window, and suppresses
// the toolkit's own tooltips: the client shows tooltips of its own.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
    void setHintsShown(bool shown) { FHintsShown = shown; }

private:
    bool FHintsShown = true;
};
