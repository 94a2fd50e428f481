/*
 * Builds the text forms used by logs and reports: an exception chain, an object handle, an escaped
 * value and a numbered list of values, with lines closed by the line marker.
 */
#include "core/diagnostics/debugtext.h"

#include "core/base/appinfo.h"
#include "core/base/exceptions.h"

using namespace Qt::Literals::StringLiterals;

QString ZQDebug_ExceptionText(const std::exception_ptr& e)
{
    const QList<ZQExceptionLevel> chain = ZQExceptionChain(e);
    QString text;
    for (qsizetype n = 0; n < chain.size(); ++n) {
        const ZQExceptionLevel& level = chain.at(n);
        if (n == 0)
            text += u"Exception(Class:"_s;
        else
            text += u"InnerException"_s + QString::number(n) + u"(Class:"_s;
        // Example: a chain of A with "x" and inner B with "y" gives "Exception(Class:A):x", then
        // "InnerException1(Class:B):y", each followed by the line marker.
        text += level.className + u"):"_s + level.message + appinfo::LineMarker;
    }
    return text;
}

QString ZQDebug_ObjText(const QString& name, const void* object)
{
    // The address is printed as a decimal number.
    return u"'"_s + name + u"' = Hnd:"_s + QString::number(reinterpret_cast<quintptr>(object)) + u" || "_s;
}

QString ZQDebug_ValueText(const QString& name, const QString& value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A CR LF pair becomes a single <CRLF>, and the index skips the LF. Example: "a\r\nb\tc"
        // gives "a<CRLF>b<$9$>c".
        if (c == u'\r' && i + 1 < value.size() && value.at(i + 1) == u'\n') {
            escaped += u"<CRLF>"_s;
            ++i;
        } else if (c == u'\r') {
            escaped += u"<CR>"_s;
        } else if (c == u'\n') {
            escaped += u"<LF>"_s;
        } else if (c == appinfo::LineMarker) {
            escaped += u"<SEP>"_s;
        } else if (c.unicode() >= 1 && c.unicode() <= 31) {
            escaped += u"<$"_s + QString::number(c.unicode()) + u"$>"_s;
        } else {
            escaped += c;
        }
    }
    return name.isEmpty() ? escaped : name + u" = "_s + escaped;
}

QString ZQDebug_ArrayText(const QString& name, const QStringList& list)
{
    QString text = u"Array-Inhalt von '"_s + name + u"[]' (Count: "_s + QString::number(list.size()) + u")"_s +
                   appinfo::LineMarker;
    // An empty list still yields the header with count 0, followed by the empty notice.
    if (list.isEmpty())
        return text + u"... Array ist leer!"_s + appinfo::LineMarker;
    for (qsizetype i = 0; i < list.size(); ++i)
        text += ZQDebug_ValueText(name + u"["_s + QString::number(i) + u"]"_s, list.at(i)) + appinfo::LineMarker;
    return text;
}
