#pragma once

#include <QStringList>

namespace demo {

// The small application a standard session shows after its session settings: the
// command packets that build a welcome window (title, texts, pictures, buttons, a group
// box with fields, a vertical group box, a switch, a text field), a second window of
// customers, and show the welcome window.
QStringList DemoApplication();

// One object description as the client reads it: every item followed by U+0004.
QString Description(const QStringList& items);

} // namespace demo
