/*
 * Answers only a session start, with the idle reply; every other message gets no reply at all.
 */
#include "server/demosession.h"

#include "protocol/wire.h"
#include "server/connection.h"

using namespace Qt::Literals::StringLiterals;

namespace demo {

void IdleSession::OnMessage(const QString& message, Connection& connection)
{
    if (message.startsWith(u"INIT"_s + wire::FieldSep))
        connection.SendMessage(wire::JoinFields({u"*"_s, u"0"_s}, wire::FieldSep));
}

} // namespace demo
