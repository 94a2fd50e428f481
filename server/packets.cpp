/*
 * Builds and recognises the text packets of the demo protocol. A command packet is FUNK, the
 * command name and its parameters joined by ErrorSep, all three joined by FieldSep. The Is… tests
 * classify a client request by its prefix alone, and WithoutRepeat strips REPEAT prefixes before
 * such tests.
 */
#include "server/packets.h"

#include "protocol/wire.h"

using namespace Qt::Literals::StringLiterals;

namespace demo {

namespace {

const QString kRepeat = u"REPEAT"_s + wire::FieldSep;

} // namespace

QString IdleReply()
{
    return wire::JoinFields({u"*"_s, u"0"_s}, wire::FieldSep);
}

QString CommandPacket(const QString& name, const QStringList& params)
{
    return wire::JoinFields({u"FUNK"_s, name, wire::JoinFields(params, wire::ErrorSep)}, wire::FieldSep);
}

QString CommandName(const QString& packet)
{
    const QString head = u"FUNK"_s + wire::FieldSep;
    if (!packet.startsWith(head))
        return {};
    // For a packet made by CommandPacket there is always a separator after the name, so "FUNK" sep
    // "LOGIN" sep "demo" gives "LOGIN". A packet with no second separator gives an empty name.
    const qsizetype end = packet.indexOf(wire::FieldSep, head.size());
    return end < 0 ? QString() : packet.mid(head.size(), end - head.size());
}

QStringList SessionSettings(const QString& sessionId, const QString& secureId)
{
    const QString set = u"SET_SETTINGS"_s;
    // The four settings are sent in this order: session id, resumption with the secure id in the
    // fourth parameter, time-out, and login.
    return {
        CommandPacket(set, {u"ZQ_SESSION_ID"_s, sessionId}),
        CommandPacket(set, {u"TCP_RECONNECT"_s, u"AKTIV"_s, QString(), secureId}),
        CommandPacket(set, {u"ZQ_SESSION_TIMEOUT"_s, u"600"_s}),
        CommandPacket(set, {u"LOGIN"_s, u"demo"_s}),
    };
}

QString UnknownSessionRelease()
{
    return CommandPacket(u"RELEASE"_s,
                         {u"Sitzung unbekannt"_s, u"Die Sitzung ist auf dem Server nicht mehr vorhanden."_s});
}

bool IsPoll(const QString& request)
{
    return request.startsWith(u"*"_s + wire::FieldSep);
}

// A resize poll also passes IsPoll, so this test has to come first when the two must be told
// apart.
bool IsResizePoll(const QString& request)
{
    return request.startsWith(u"*"_s + wire::FieldSep + u"RESIZE_"_s);
}

bool IsSessionStart(const QString& request)
{
    return request.startsWith(u"INIT"_s + wire::FieldSep);
}

bool IsResumeRequest(const QString& request)
{
    return request.startsWith(u"KORVELAPP_RECONNECT"_s + wire::LineSep);
}

QString WithoutRepeat(const QString& request, int* repeats)
{
    qsizetype at = 0;
    int count = 0;
    // Counts and skips each leading REPEAT prefix: two prefixes before "*" sep … give a count of 2
    // and the request after them. A request made only of prefixes gives an empty result.
    while (QStringView(request).sliced(at).startsWith(kRepeat)) {
        at += kRepeat.size();
        ++count;
    }
    if (repeats)
        *repeats = count;
    return count == 0 ? request : request.mid(at);
}

} // namespace demo
