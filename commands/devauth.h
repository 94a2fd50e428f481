#pragma once

#include "commands/boxes.h"

#include <QString>
#include <QStringList>

#include <functional>

// Device authentication: the server may ask the client to confirm the user with the
// platform's own authentication (a fingerprint, a face) and to prove the result with a
// keyed hash of its challenge. Where the platform offers none, the user is told and the
// server falls back to the password.

// The platform's own user authentication.
class IZQDevAuthPlattform {
public:
    virtual ~IZQDevAuthPlattform() = default;
    // "OK" when the user can be authenticated here, otherwise the reason why not (a text
    // or an error marker). Any thread.
    virtual QString Verfuegbarkeit() const = 0;
    // reason is shown to the user; waits for them. "OK", "CANCELED" or an error text.
    // Never called on the main thread.
    virtual QString Authentifiziere(const QString& reason) const = 0;
};

// The authentication of the platform the program runs on. A Linux desktop has no
// service the client could rely on: it is not available ("<Error:nv_fuer_os>"). Any
// thread.
const IZQDevAuthPlattform& ZQDevAuth_Plattform();

struct ZQDevAuthServices {
    // The session's boxes, never asked on the main thread. Null: a failure is not shown.
    IZQBoxes* boxes = nullptr;
    // Null: ZQDevAuth_Plattform(). Must outlive every call that is given it.
    const IZQDevAuthPlattform* platform = nullptr;
};

// "OK" or "USE_PASSWORD": every failure ends in the password, after a message box that
// names it unless the user cancelled. While it runs, the status line says that device
// authentication is starting. Worker thread only, because the platform's dialog and the
// box wait for the user; on the main thread it throws EZQException.
QString ZQDevAuth_Authentifiziere(const QString& reason, const ZQDevAuthServices& services = {});

// The proof of a successful authentication for the server's challenge: SHA-256 of
// "*FA*" secret 1 "*" challenge "*" secret 2 "*FA*" (each character one byte), as
// upper-case hexadecimal. Any thread.
QString ZQDevAuth_Nachweis(const QString& challenge);

// The server function "FINGERAUTH" with the parameters [function, reason, challenge]:
// "FunctionCheck" answers the availability, "DoAuth" the authentication's result (the
// proof in place of "OK"), any other function that it is not defined. A parameter the
// server did not send raises EZQParameterFehlt. Runs on the command's task.
QString ZQDevAuth_ServerFunktion(const QStringList& params, const ZQDevAuthServices& services = {});
