#pragma once

#include "ui/widgets/box.h"
#include "ui/widgets/textfeld.h"

#include <array>

// A message with up to three answer buttons; answers with the key of the button
// pressed. Main thread.
class CZQMessageBox : public CZQBoxOverlayed {
public:
    CZQMessageBox(const QString& titel, const QString& bild, int defBtn, const QString& options, const QString& text);

    const RZQMessageBoxOptions& Options() const { return FOptions; }
    CZQTextFeld* MessageObj() const { return FMessageObj; }
    // The button of slot 1..3, once shown.
    CZQButton* SlotButton(int slot) const;

    bool BoxOnKeyUp(QKeyEvent* event) override;

private:
    void createButtons();
    double resizeFooter(double width);
    void focusSlot(int slot);

    CZQTextFeld* FMessageObj;
    RZQMessageBoxOptions FOptions;
    std::array<QPointer<CZQButton>, 3> FButtons;
    int msg_cur_btn = 0;
    int msg_bt_anz = 0;
};

// A spinning mark that says the program is busy.
class ZQBusyIndicator : public QWidget {
public:
    explicit ZQBusyIndicator(QWidget* parent = nullptr);
    void SetAnimating(bool on);
    bool Animating() const { return FTimer != 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int FTimer = 0;
    int FStep = 0;
};

// The client's current status with a busy indicator and an optional cancel button,
// while the start screen is hidden. Shown and hidden again and again; it neither takes
// the active-box slot nor waits for an answer. Main thread.
class CZQStatusBox : public CZQBoxOverlayed {
public:
    CZQStatusBox();
    ~CZQStatusBox() override;
    CZQStatusBox(const CZQStatusBox&) = delete;
    CZQStatusBox& operator=(const CZQStatusBox&) = delete;

    void SetStatus(const QString& stxt, const QString& atxt);
    CZQButton* AbbruchButton() const { return FAbbruchButton; }
    ZQBusyIndicator* Indicator() const { return FIndicator; }

private:
    ZQBusyIndicator* FIndicator;
    CZQButton* FAbbruchButton;
};

// While the status box shows (the browser pane hides its window meanwhile). Any thread.
bool ZQStatusBox_Shown();

// Worker thread only: the questions. Their answers are the keys of the buttons,
// "TIMEOUT" or "!RELEASE!".
QString ZQBox_Meldung(const QString& titel, const QString& text, const QString& options, int defBtn,
                      const QString& bild);
