/*
 * Reads the auto-login user and password from the local-only settings file and turns the stored
 * password into plain text. When reading yields a stored form that differs from the one in the
 * file, that form is written back. The result joins user and password with appinfo::LineMarker; an
 * empty stored password gives an empty password part.
 */
#include "commands/autologin.h"

#include "core/base/appinfo.h"
#include "core/crypto/crypto.h"
#include "core/crypto/secrets.h"
#include "core/storage/settings.h"

using namespace Qt::Literals::StringLiterals;

QString ZQAutoLogin_Lesen()
{
    const QString file = u"vantor"_s;
    const QString section = u"AutoLogin"_s;
    const QString user = ZQIni_Read(file, section, u"User"_s, ZQIni_LocalOnly, QString());
    const QString stored = ZQIni_Read(file, section, u"Password"_s, ZQIni_LocalOnly, QString());
    QString password;
    if (!stored.isEmpty()) {
        const ZQStoredPassword read = ZQCrypt_KennwortLesen(QString::fromLatin1(secrets::AutoLoginKey), stored, true);
        password = read.plain;
        // A failed write leaves the plain text in the file; it is tried again at the next
        // read.
        if (!read.storedForm.isEmpty() && read.storedForm != stored)
            ZQIni_WriteStoredPassword(file, section, u"Password"_s, ZQIni_LocalOnly, read.storedForm);
    }
    return user + appinfo::LineMarker + password;
}
