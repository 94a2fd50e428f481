/*
 * Maps server and language texts to their display form character by character, then trims line
 * breaks.
 */
#include "core/base/textforms.h"

#include "core/base/appinfo.h"

using namespace Qt::Literals::StringLiterals;

QString ZQ_DisplayText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (c == QChar(0x0080))
            out += QChar(0x20AC);
        else if (c == appinfo::LineMarker)
            out += appinfo::CrLf;
        else if (c == QChar(0x009B))
            out += QChar(0x203A);
        else
            out += c;
    }
    // Trimming comes after mapping, so a leading or trailing line marker, now CR LF, is removed as
    // well.
    qsizetype begin = 0;
    qsizetype end = out.size();
    auto isBreak = [&](qsizetype i) { return out.at(i) == u'\r' || out.at(i) == u'\n'; };
    while (begin < end && isBreak(begin))
        ++begin;
    while (end > begin && isBreak(end - 1))
        --end;
    return out.mid(begin, end - begin);
}
