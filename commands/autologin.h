#pragma once

#include <QString>

// The auto-login credentials in the local settings file "vantor", section "AutoLogin":
// the user name as typed, the password in its stored form (AES-256 under the built-in
// auto-login key, Base64). The server asks for them to log in without asking the user.
// Any thread; only the settings file is touched.

// user U+008A password, the password in plain text; either may be empty. A password
// found in plain text (an administrator typed it into the file) is returned as it is
// and replaced in the file by its stored form, which leaves the file readable by its
// owner only. Neither the password nor its stored form reaches a log or the jump
// history.
QString ZQAutoLogin_Lesen();
