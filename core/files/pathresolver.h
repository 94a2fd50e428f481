#pragma once

#include "core/base/exceptions.h"

#include <QString>

PELMORA_DECLARE_EXCEPTION(EZQFile_Exception, EZQException);

// Resolves a path as the server and the program write it: "\" becomes "/", a leading
// "[APP]" is dropped, the placeholders "*Home*", "*Bin*", "*Daten*", "*Resources*",
// "*Debug*", "*Temp*", "*Error*", "*Download*" become folders of the work folder
// ("*Temp*" and "*Download*" with the session sub-folder). Links ("http://", "mailto:"
// ...) stay as they are. Throws EZQFile_Exception with a marker text for an unknown
// placeholder or a path that is not absolute (drive letters and UNC paths are not).
// Any thread.
QString ZQFile_Pfad(const QString& path);

// True for texts that name a link rather than a file.
bool ZQFile_IstLink(const QString& path);
