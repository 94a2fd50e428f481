/*
 * Answers the server's device-authentication functions. ZQDevAuth_ServerFunktion takes the
 * function name from the first parameter. FunctionCheck reports whether the platform offers
 * authentication, and DoAuth runs ZQDevAuth_Authentifiziere and answers an "OK" with the proof
 * from ZQDevAuth_Nachweis for the server's challenge. The platform comes from the services or,
 * when none is set, from the built-in one, which always reports itself unavailable. A status
 * addition is shown while authentication runs and is reset when it ends, also through an
 * exception.
 */
#include "commands/devauth.h"

#include "commands/dispatcher.h"
#include "core/base/exceptions.h"
#include "core/crypto/crypto.h"
#include "core/crypto/secrets.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/language.h"
#include "core/tasks/shell.h"
#include "core/threading/threads.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A Linux desktop offers no authentication the client could count on (a fingerprint
// daemon is optional and set up per machine), so the client offers none.
class CNoPlatformAuth final : public IZQDevAuthPlattform {
public:
    QString Verfuegbarkeit() const override { return u"<Error:nv_fuer_os>"_s; }
    // Only asked when available; answers as a platform that refuses.
    QString Authentifiziere(const QString&) const override { return Verfuegbarkeit(); }
};

// A platform passed in the services takes precedence; otherwise the process-wide one is used.
const IZQDevAuthPlattform& platformOf(const ZQDevAuthServices& services)
{
    return services.platform ? *services.platform : ZQDevAuth_Plattform();
}

// The status addition belongs to the authentication for as long as it runs, also when
// the box is abandoned with the session.
class StatusZusatz {
public:
    explicit StatusZusatz(const QString& text) { ZQMain_SetStatusZusatz(text); }
    ~StatusZusatz() { ZQMain_SetStatusZusatz(u"*"_s); }
    StatusZusatz(const StatusZusatz&) = delete;
    StatusZusatz& operator=(const StatusZusatz&) = delete;
};

} // namespace

const IZQDevAuthPlattform& ZQDevAuth_Plattform()
{
    // A function-local static, made once on first use and shared by every caller.
    static const CNoPlatformAuth platform;
    return platform;
}

QString ZQDevAuth_Authentifiziere(const QString& reason, const ZQDevAuthServices& services)
{
    ZQJumpScope scope(u"UZQ.Device.Auth.ZQDevAuth_Authentifiziere"_s);
    // Authentication waits on the platform and possibly a box, so it must not run on the main
    // thread; calling it there throws.
    if (ZQTask_IsMainThread())
        throw EZQException(u"ZQDevAuth_Authentifiziere darf nicht im Hauptthread ausgeführt werden!"_s);
    const StatusZusatz status(ZQSprache_GetText(u"STARTING"_s, u"DEVAUTH"_s));
    const IZQDevAuthPlattform& platform = platformOf(services);
    QString result = platform.Verfuegbarkeit();
    // The platform is asked only when it reports itself available; any other availability answer
    // becomes the result.
    if (result == u"OK"_s)
        result = platform.Authentifiziere(reason);
    if (result == u"OK"_s)
        return result;
    // Any failure other than "CANCELED" is shown in a box when boxes are given. Every non-OK
    // result, cancel included, becomes "USE_PASSWORD", so the built-in platform always ends here.
    if (result != u"CANCELED"_s && services.boxes)
        services.boxes->Meldung({.titel = u"<Error:no_success#devauth>"_s,
                                 .text = result,
                                 .buttons = u"OK"_s,
                                 .bild = QString(),
                                 .standard = 0});
    return u"USE_PASSWORD"_s;
}

QString ZQDevAuth_Nachweis(const QString& challenge)
{
    // Builds the proof by hashing the challenge, placed between two built-in secrets and framed by
    // "*FA*", with SHA256, and returns the digest as upper-case hex.
    const QString text = u"*FA*"_s + QString::fromLatin1(secrets::DevAuthSecret1) + u'*' + challenge + u'*' +
                         QString::fromLatin1(secrets::DevAuthSecret2) + u"*FA*"_s;
    return QString::fromLatin1(ZQ8Bit_Bytes(ZQHash(u"SHA256"_s, text)).toHex().toUpper());
}

QString ZQDevAuth_ServerFunktion(const QStringList& params, const ZQDevAuthServices& services)
{
    const QString function = ZQParam(params, 0);
    if (function == u"FunctionCheck"_s)
        return platformOf(services).Verfuegbarkeit();
    if (function == u"DoAuth"_s) {
        // DoAuth takes the reason from parameter 1 and the challenge from parameter 2.
        const QString result = ZQDevAuth_Authentifiziere(ZQParam(params, 1), services);
        return result == u"OK"_s ? ZQDevAuth_Nachweis(ZQParam(params, 2)) : result;
    }
    // An unknown function name gets an error text naming it, not an exception.
    return u"Funktion '"_s + function + u"' nicht definiert!"_s;
}
