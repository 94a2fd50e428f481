#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>

// Secrets that travel in protocol texts, and how debug logs and error reports show them.
// The table below is the one place that says which command carries a secret where; the
// dispatch table and the settings handlers take these names from here, so a setting
// cannot be renamed without its masking following it. Pure functions; any thread.

namespace logmask {

// What a log shows in place of a secret.
inline const QString Mask = QStringLiteral("*****");

inline constexpr QStringView SetSettings = u"SET_SETTINGS";
inline constexpr QStringView GetSettings = u"GET_SETTINGS";
// SET_SETTINGS: "AKTIV" carries the session-resume secret (the secure id) as p3.
inline constexpr QStringView TcpReconnect = u"TCP_RECONNECT";
// SET_SETTINGS and GET_SETTINGS: values of the local key/value database.
inline constexpr QStringView DbSystem = u"DB_SYSTEM";
// GET_SETTINGS: the stored credentials, user U+008A password.
inline constexpr QStringView AutoLogin = u"AutoLogin";

enum class AnswerSecret {
    None,
    // user U+008A password: the password is masked, the user stays readable.
    Password,
    // The whole answer is a value; error answers ("!FEHLER!" ...) carry none and stay.
    Value,
};

// A second-level name (p0) of a command and what of it is secret.
struct SecretSetting {
    QStringView command;
    QStringView setting;
    // Parameters from this index on are secret (p0 is the setting itself); -1: none.
    int firstSecretParam = -1;
    AnswerSecret answer = AnswerSecret::None;
};

std::span<const SecretSetting> SecretSettings();
// nullptr when that command and setting carry no secret.
const SecretSetting* FindSecretSetting(QStringView command, QStringView setting);

// The parameter list of a command as a log may show it.
QStringList MaskParams(QStringView command, const QStringList& params);
// How the answer to a command with these parameters is secret.
AnswerSecret AnswerSecretOf(QStringView command, const QStringList& params);
QString MaskAnswer(AnswerSecret kind, const QString& answer);

} // namespace logmask

// A protocol text as logs and reports may show it: the secret parameters of a server
// command (plain or "*ZQCOMP*"), also of a packet cut short for the log, and the new
// secure id of an accepted session resume ("RECONNECT" U+0002 "OK" U+0002 id) become
// "*****". Mask before shortening a text: a cut packet hides where its fields end.
// Everything else is returned unchanged.
QString ZQLog_MaskForLog(const QString& text);

// A command answer request ("FUNK" s name s answer s, also after "REPEAT" s prefixes)
// with its answer masked as kind says; the request text alone cannot tell whether its
// answer is secret, the dispatch of the command can.
QString ZQLog_MaskAnswerRequest(const QString& requestText, logmask::AnswerSecret kind);

// Every occurrence of a known secure id in text becomes "*****"; the secure-id request
// of a resume is the bare id and has no pattern to recognise. An empty id changes
// nothing.
QString ZQLog_MaskSecureId(const QString& text, const QString& secureId);
