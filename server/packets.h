#pragma once

#include <QString>
#include <QStringList>

// The packets the demo server composes and the requests it recognises, in one place so
// that sessions, the resume handshake and scenarios agree on every byte. Any thread.

namespace demo {

// "*" {02} "0" {02}: no command, the client's exchange ends.
QString IdleReply();
// "FUNK" {02} name {02} each parameter followed by {03} {02}.
QString CommandPacket(const QString& name, const QStringList& params);
// The name of a "FUNK" packet or answer; empty for anything else.
QString CommandName(const QString& packet);
// The four settings that give a session its identity, its resumption and its user.
QStringList SessionSettings(const QString& sessionId, const QString& secureId);
// Ends a session the server does not (or no longer) knows.
QString UnknownSessionRelease();

bool IsPoll(const QString& request);
// A poll that announces a new window size ("*" {02} "RESIZE_" n {02}).
bool IsResizePoll(const QString& request);
bool IsSessionStart(const QString& request);
bool IsResumeRequest(const QString& request);
// The request without any "REPEAT" {02} prefixes; repeats counts how many there were.
QString WithoutRepeat(const QString& request, int* repeats);

} // namespace demo
