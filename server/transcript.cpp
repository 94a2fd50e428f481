/*
 * Keeps an append-only transcript file. Write formats one line from port, connection, event and
 * text. The text is shortened by Abbreviated and then escaped by Visible, and the line is written
 * and flushed under a mutex so that lines from different threads never interleave.
 */
#include "server/transcript.h"

#include "protocol/wire.h"

#include <QDateTime>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace demo {

Transcript::Transcript(const QString& path) : FPath(path)
{
    // An empty path, or a file that fails to open, leaves FFile null, and every Write then returns
    // at once.
    if (!path.isEmpty())
        FFile = std::fopen(QFile::encodeName(path).constData(), "ab");
}

Transcript::~Transcript()
{
    if (FFile)
        std::fclose(FFile);
}

QString Transcript::Visible(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A byte 0x02 becomes "{02}", and a literal "{" becomes "{7B}", so a brace in the output
        // always starts an escape.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == u'{')
            out += u'{' + QString::number(u, 16).toUpper().rightJustified(2, u'0') + u'}';
        else
            out += c;
    }
    return out;
}

namespace {
// A 1000-character text exceeds 300, so it keeps its first 200 characters plus " …(1000 chars)".
constexpr qsizetype kLongest = 300;
constexpr qsizetype kKept = 200;

QString shortened(const QString& kept, qsizetype size)
{
    return kept + u" \u2026("_s + QString::number(size) + u" chars)"_s;
}

} // namespace

QString Transcript::Abbreviated(const QString& text)
{
    return text.size() <= kLongest ? text : shortened(text.left(kKept), text.size());
}

QString Transcript::Abbreviated(QByteArrayView message)
{
    // Only the part shown becomes text.
    return message.size() <= kLongest ? wire::Decode(message)
                                      : shortened(wire::Decode(message.first(kKept)), message.size());
}

void Transcript::Write(quint16 port, quint64 connection, const QString& event, const QString& text)
{
    if (!FFile)
        return;
    // Shortening happens before escaping, so the escapes can make a line longer than the 200
    // characters kept.
    const QString line = QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u' ' +
                         (port ? QString::number(port) : u"-"_s) + u" #"_s + QString::number(connection) + u' ' +
                         event + (text.isEmpty() ? QString() : QString(u' ' + Visible(Abbreviated(text)))) + u'\n';
    const QByteArray bytes = line.toUtf8();
    // The line is built outside the lock; only the write and flush need it.
    const std::lock_guard lock(FMutex);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), FFile);
    std::fflush(FFile);
}

} // namespace demo
