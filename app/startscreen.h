#pragma once

#include <QWidget>

class QLabel;

// The start screen: covers the whole window while services start and whenever no
// server window is shown; its label carries the status line until the status box
// exists. Main thread.
class RStart : public QWidget {
public:
    explicit RStart(QWidget* parent);

    // The status label's text ("Loading..." at creation).
    QString statusText() const;
    void setStatusText(const QString& text);

    QLabel* IStart() const { return FIStart; }
    QLabel* IStart_pelmora() const { return FIStartPelmora; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeChildren();

    QLabel* FIStart;
    QLabel* FIStartPelmora;
    QLabel* FTStart_Status;
};
