#pragma once

#include <QString>
#include <Qt>

#include <optional>

// The zoom of a scroll box's content.
struct RZQCtrl_Zoom {
    bool Enabled = false;
    double Scale = 1;
    // The pinch distance of the last gesture event.
    double LastDistance = 0;
    double MinScale = 0.5;
    double MaxScale = 2;
    // A reset goes to the smallest scale instead of 1.
    bool ResetToMinScale = false;
};

// How far one zoom step (Ctrl+wheel, a zoom key) moves the scale.
inline constexpr double ZoomStep = 0.05;

// The scale a request leads to, or nothing when nothing changes. The request is rounded
// to two decimals (equal to the current scale: nothing); -1 asks for the reset scale; a
// disabled zoom only goes back to 1; the result stays within the smallest and largest
// scale. contentScale is the scale the content shows now.
std::optional<double> ZQ_ZoomTarget(const RZQCtrl_Zoom& zoom, double requested, double contentScale);
// The smallest scale a content of contentWidth may take in requestedWidth: the scale
// that fits it, at most 1 (1 for a content without width).
double ZQ_MinScale(double requestedWidth, double contentWidth);
// "Zoom: 105%".
QString ZQ_ZoomText(double scale);

// Window zoom requests a key makes with Shift or Ctrl held: one step larger, one step
// smaller (the values the object controller's window zoom takes) or back to 1.
inline constexpr double ZoomStepLarger = -98;
inline constexpr double ZoomStepSmaller = -99;
// The window zoom a key asks for: Up, "+" and the keypad's add one step larger, Down,
// "-" and the keypad's subtract one step smaller, "0" (keypad too) back to 1; nothing
// for any other key or without Shift or Ctrl.
std::optional<double> ZQ_ZoomKey(int key, Qt::KeyboardModifiers modifiers);
