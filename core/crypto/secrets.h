#pragma once

#include <cstddef>

// Every fixed secret built into the program, in one place so that none is forgotten
// when they are reviewed or replaced. Every client carries the same values, so a file
// or database written by one client version stays readable by the next: changing a
// value makes what was stored under it unreadable. Never logged, never shown, never
// part of an error text.
namespace secrets {

// The local key/value database's passphrase (the database file is SQLCipher-encrypted).
inline constexpr char DatenbankPassphrase[] = "q7#Vt2!mLx9$Rb4@Kp8&Zw3^Hn6*Jd5%";

// The AES-256 key of the stored auto-login password, its characters used as the key's
// bytes.
inline constexpr char AutoLoginKey[] = "Rtqho@ha=gDdd%sv(Kjz8;L$zq#f:T7<";

// The AES-256 key of the stored proxy password; deliberately not the auto-login key, so
// that one stored password cannot be copied into the other's place.
inline constexpr char ProxyKey[] = "gX4;pN7-eR2+wK9=tJ5_mV8~qA3:zH6,";

// Shared by the client and its notification service, which stores the online id under
// it.
inline constexpr char NotificationPassword[] = "-S%g8]CHc8";

// The two secrets around the server's challenge in the device-authentication proof; the
// server knows them too, which is what makes the proof worth anything.
inline constexpr char DevAuthSecret1[] = "xz5miZ3HXpYgF7E2MUUBHaUgZM2hNbFS";
inline constexpr char DevAuthSecret2[] = "FWINXYadGA95Y7N1clUMrApF3qeQfAeD";

namespace detail {

template <std::size_t N> constexpr bool allOf(const char (&text)[N], bool (*accept)(char))
{
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (!accept(text[i]))
            return false;
    return true;
}

constexpr bool printableAscii(char c)
{
    return c >= 0x20 && c <= 0x7E;
}

constexpr bool letterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace detail

// AES-256 takes the key's characters as its 32 bytes: a shorter key would be padded
// with zeros, a longer one cut, both silently.
static_assert(sizeof(DatenbankPassphrase) - 1 == 32 && detail::allOf(DatenbankPassphrase, detail::printableAscii));
static_assert(sizeof(AutoLoginKey) - 1 == 32 && detail::allOf(AutoLoginKey, detail::printableAscii));
static_assert(sizeof(ProxyKey) - 1 == 32 && detail::allOf(ProxyKey, detail::printableAscii));
static_assert(sizeof(NotificationPassword) - 1 == 10 && detail::allOf(NotificationPassword, detail::printableAscii));
static_assert(sizeof(DevAuthSecret1) - 1 == 32 && detail::allOf(DevAuthSecret1, detail::letterOrDigit));
static_assert(sizeof(DevAuthSecret2) - 1 == 32 && detail::allOf(DevAuthSecret2, detail::letterOrDigit));

} // namespace secrets
