#pragma once

#include "ui/widgets/text.h"

#include <functional>

// An on/off switch: a rounded track with a knob, painted by itself; a click or Space
// turns it over. Main thread.
class CZQSwitchToggle : public CZQCtrl_Base {
public:
    explicit CZQSwitchToggle(QWidget* parent = nullptr);

    static constexpr double Breite = 44;
    static constexpr double Hoehe = 24;

    bool IsOn() const { return FOn; }
    void SetOn(bool on);
    // Called when the user turned it over.
    std::function<void(bool)> OnSwitched;
    // Called when the user pressed Enter on it: the value is confirmed as it stands.
    std::function<void(bool)> OnEnter;

protected:
    double ZQ_DoResize() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void toggle();
    bool FOn = false;
};

// A text with a switch at its right ("SWITCH" in server windows). The value "J" (any
// case) or "1" turns it on, anything else off.
class ZQ_Switch : public CZQCtrl_Base {
public:
    explicit ZQ_Switch(QWidget* parent = nullptr);

    CZQText* TextControl() const { return FObjText; }
    CZQSwitchToggle* Toggle() const { return FObjSwitch; }
    void SetSwitchValue(const QString& value);
    bool IsOn() const { return FObjSwitch->IsOn(); }

protected:
    double ZQ_DoResize() override;

private:
    CZQText* FObjText;
    CZQContent* FObjLayout;
    CZQSwitchToggle* FObjSwitch;
};
