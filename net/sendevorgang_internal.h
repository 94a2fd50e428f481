#pragma once

// Shared by the sources of CTCP_vantor_SendeVorgang (sendevorgang.cpp, uploadsource.cpp,
// downloadsink.cpp) and by nothing else. Not to be included outside net/.

#include "core/base/exceptions.h"
#include "net/sendevorgang.h"

#include <QList>
#include <QString>

#include <cmath>
#include <exception>

namespace sendevorgang_detail {

using Typ = CTCP_vantor_Send_Typ;

inline constexpr int kLoggedReplyLength = 300;

inline bool isPingType(Typ t)
{
    return t == Typ::tstPing || t == Typ::tstPingAntwort;
}

inline QString exceptionMessage(const std::exception_ptr& error)
{
    const QList<ZQExceptionLevel> chain = ZQExceptionChain(error);
    return chain.isEmpty() ? QString() : chain.first().message;
}

// Rounding half to even, as everywhere in the program.
inline qint64 rounded(double value)
{
    return static_cast<qint64>(std::nearbyint(value));
}

} // namespace sendevorgang_detail
