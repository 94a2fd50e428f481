#pragma once

#include <QChar>
#include <QString>

// Process-wide constants of the client. Any thread.
namespace appinfo {

inline const QString AppName = QStringLiteral("pelmora");
inline const QString ClientVersion = QStringLiteral("1.6.1.18555");
// The server reads the bitness as a plain number; this build only exists for 64-bit Linux.
inline const QString ClientBits = QStringLiteral("64");

// Line break inside server texts, language texts and log entries; shown as CR LF.
inline constexpr QChar LineMarker{0x008A};
// Asks the receiver for its own default text.
inline constexpr QChar DefaultMarker{0x00FF};

inline const QString CrLf = QStringLiteral("\r\n");

} // namespace appinfo
