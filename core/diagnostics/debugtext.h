#pragma once

#include <QString>
#include <QStringList>

#include <exception>

// Text forms used in log entries, jump-history information and error reports.
// Pure; any thread.

// "Exception(Class:C):message" + line marker, then one line per inner exception.
QString ZQDebug_ExceptionText(const std::exception_ptr& e);
// "'name' = Hnd:<number> || "
QString ZQDebug_ObjText(const QString& name, const void* object);
// "name = value" with control characters made visible.
QString ZQDebug_ValueText(const QString& name, const QString& value);
QString ZQDebug_ArrayText(const QString& name, const QStringList& list);
