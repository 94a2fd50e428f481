#pragma once

#include <QString>

#include <variant>
#include <vector>

// A scripted server for one session, read from a file (the --scenario option). One step
// per line; blank lines and lines starting with "#" are ignored; "{XX}" in a text stands
// for the character U+00XX. Steps:
//
//   expect TEXT         the session's next request is exactly TEXT
//   expect-prefix TEXT  the session's next request starts with TEXT
//   send TEXT           sends TEXT as one message
//   settings            the four session settings with a fresh id and secure id, each
//                       sent once the previous one has been answered
//   cut                 ends the connection without a word; the session stays resumable
//   wait MS             pauses the session
//   idle-reply TEXT     answers the polls that follow with TEXT instead of "*" {02} "0"
//   hold-resume MS      the session's next resume is accepted MS later
//
// A poll ("*" {02} ...) is answered with the idle reply on the script's behalf unless the
// expectation waiting for it starts with "*" {02} itself. A repeated request ("REPEAT"
// {02} ...) meets an expectation written with or without its prefix.
//
// Parsed once, shared read-only by every session. Any thread.

namespace demo {

struct ScenarioStep {
    enum class Kind { Expect, ExpectPrefix, Send, Settings, Cut, Wait, IdleReply, HoldResume };
    Kind kind = Kind::Send;
    QString text;   // Expect, ExpectPrefix, Send, IdleReply: escapes resolved
    int ms = 0;     // Wait, HoldResume
    int number = 0; // counts steps from 1, skipping comments and blank lines
    int line = 0;   // in the file, from 1
};

struct Scenario {
    QString path;
    std::vector<ScenarioStep> steps;
};

// The longest pause a step may ask for.
inline constexpr int kLongestWaitMs = 600000;

// The steps of a script text, or the reason it cannot run, naming the line.
std::variant<Scenario, QString> ParseScenario(const QString& text);
// Reads a UTF-8 file; the reason names the file.
std::variant<Scenario, QString> LoadScenario(const QString& path);

// A step as the script spells it, escapes resolved (the transcript shows them again).
QString ScenarioStepText(const ScenarioStep& step);

} // namespace demo
