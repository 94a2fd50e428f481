#pragma once

#include <QString>

// The display form of a server or language text: U+0080 becomes the euro sign, the
// line marker CR LF, U+009B "›"; leading and trailing line breaks are removed.
// Pure; any thread.
QString ZQ_DisplayText(const QString& text);
