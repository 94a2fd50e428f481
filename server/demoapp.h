#pragma once

#include <QStringList>

#include <optional>

namespace demo {

// The small application a standard session shows after its session settings: the
// command packets that build a welcome window (title, texts, pictures, buttons, a group
// box with fields, a vertical group box, a switch, a text field), a second window with a
// table of customers, and show the welcome window.
QStringList DemoApplication();

// One object description as the client reads it: every item followed by U+0004.
QString Description(const QStringList& items);

// The customers window's table: a grid box with a fixed header row and a fixed first
// column over CustomerRows customers, closed at its end.
inline constexpr int CustomerRows = 300;
QStringList CustomerTable(const QString& window);

// A pause of ms between two commands of the list (the client shows a status meanwhile);
// never sent. PauseOf gives the milliseconds of such an entry.
QString PausePacket(int ms);
std::optional<int> PauseOf(const QString& packet);

// What the demo does for one user event (the text between "OC" {02} and the closing
// {02}): the commands it sends, none when it has nothing to show.
QStringList DemoEvent(const QString& daten);

// The commands that follow the client's answer to a demo command (the answer shown in
// the window); none for most commands.
QStringList DemoFollowUp(const QString& command, const QString& answer);

} // namespace demo
