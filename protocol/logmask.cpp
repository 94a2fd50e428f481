#include "protocol/logmask.h"

#include "core/base/appinfo.h"
#include "protocol/wire.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace logmask {

namespace {

constexpr SecretSetting kSecretSettings[] = {
    {SetSettings, TcpReconnect, 3, AnswerSecret::None},
    {SetSettings, DbSystem, 2, AnswerSecret::None},
    {GetSettings, AutoLogin, -1, AnswerSecret::Password},
    {GetSettings, DbSystem, -1, AnswerSecret::Value},
};

} // namespace

std::span<const SecretSetting> SecretSettings()
{
    return kSecretSettings;
}

const SecretSetting* FindSecretSetting(QStringView command, QStringView setting)
{
    for (const SecretSetting& row : kSecretSettings)
        if (row.command == command && row.setting == setting)
            return &row;
    return nullptr;
}

QStringList MaskParams(QStringView command, const QStringList& params)
{
    const SecretSetting* row = params.isEmpty() ? nullptr : FindSecretSetting(command, params.first());
    if (!row || row->firstSecretParam < 0)
        return params;
    QStringList shown = params;
    for (qsizetype i = row->firstSecretParam; i < shown.size(); ++i)
        if (!shown.at(i).isEmpty())
            shown[i] = Mask;
    return shown;
}

AnswerSecret AnswerSecretOf(QStringView command, const QStringList& params)
{
    const SecretSetting* row = params.isEmpty() ? nullptr : FindSecretSetting(command, params.first());
    return row ? row->answer : AnswerSecret::None;
}

QString MaskAnswer(AnswerSecret kind, const QString& answer)
{
    // An error answer reports why there is no value; it is what a log is read for.
    if (kind == AnswerSecret::None || answer.isEmpty() || answer.startsWith(u"!FEHLER!"_s))
        return answer;
    if (kind == AnswerSecret::Password) {
        const qsizetype marker = answer.indexOf(appinfo::LineMarker);
        // Without the marker there is no telling user from password.
        if (marker < 0)
            return Mask;
        // An empty password is no secret, and seeing it is what support needs.
        if (marker + 1 == answer.size())
            return answer;
        return answer.left(marker + 1) + Mask;
    }
    return Mask;
}

} // namespace logmask

namespace {

using logmask::Mask;

const QString kRepeat = u"REPEAT"_s;
const QString kFunk = u"FUNK"_s;
const QString kCompressed = u"*ZQCOMP*"_s;

// Names are letters, digits and "_"; whatever else follows a name ends it.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Where the parts of "FUNK" s name s block... lie in a text. The separator is the one
// after "FUNK", not the text's last character: a text cut for the log has none.
struct CommandText {
    QChar sep;
    qsizetype nameStart = 0;
    qsizetype nameEnd = 0;
    qsizetype blockStart = 0;
};

std::optional<CommandText> parseCommand(const QString& text)
{
    qsizetype pos = 0;
    // A repeated request is the whole request after each "REPEAT" s.
    while (QStringView(text).sliced(pos).startsWith(kRepeat) && pos + kRepeat.size() < text.size() &&
           !isNameChar(text.at(pos + kRepeat.size())))
        pos += kRepeat.size() + 1;
    if (!QStringView(text).sliced(pos).startsWith(kFunk) || pos + kFunk.size() >= text.size())
        return std::nullopt;
    CommandText c;
    c.sep = text.at(pos + kFunk.size());
    if (isNameChar(c.sep))
        return std::nullopt;
    c.nameStart = pos + kFunk.size() + 1;
    c.nameEnd = text.indexOf(c.sep, c.nameStart);
    if (c.nameEnd < 0)
        return std::nullopt;
    c.blockStart = c.nameEnd + 1;
    return c;
}

bool hasSecretParams(QStringView command)
{
    for (const logmask::SecretSetting& row : logmask::SecretSettings())
        if (row.command == command && row.firstSecretParam >= 0)
            return true;
    return false;
}

QString maskCompressedBlock(const QString& text, const CommandText& cmd, QStringView name)
{
    qsizetype end = text.indexOf(cmd.sep, cmd.blockStart);
    if (end < 0)
        end = text.size();
    // A block that does not decode (cut for the log, or broken) may still inflate far
    // enough to show a secret: for a command that can carry one, it is masked whole.
    bool secret = true;
    try {
        const QStringList params =
            wire::SplitFields(wire::DecodeParameterBlock(text.mid(cmd.blockStart, end - cmd.blockStart)));
        const logmask::SecretSetting* row =
            params.isEmpty() ? nullptr : logmask::FindSecretSetting(name, params.first());
        secret = row && row->firstSecretParam >= 0;
    } catch (...) {
    }
    return secret ? text.left(cmd.blockStart) + Mask + text.sliced(end) : text;
}

// Each non-empty field between separators c from pos up to listEnd becomes the mask; the
// separators stay, so the dump still shows how many fields there were.
QString maskFields(const QString& text, qsizetype pos, qsizetype listEnd, QChar c)
{
    QString out = text.left(pos);
    while (pos < listEnd) {
        qsizetype next = text.indexOf(c, pos);
        if (next < 0 || next > listEnd)
            next = listEnd;
        if (next > pos)
            out += Mask;
        if (next == listEnd)
            break;
        out += c;
        pos = next + 1;
    }
    return out + text.sliced(listEnd);
}

QString maskCommand(const QString& text, const CommandText& cmd)
{
    const QStringView name = QStringView(text).sliced(cmd.nameStart, cmd.nameEnd - cmd.nameStart);
    if (!hasSecretParams(name))
        return text;
    const QStringView block = QStringView(text).sliced(cmd.blockStart);
    if (block.startsWith(kCompressed))
        return maskCompressedBlock(text, cmd, name);
    for (const logmask::SecretSetting& row : logmask::SecretSettings()) {
        if (row.command != name || row.firstSecretParam < 0 || !block.startsWith(row.setting))
            continue;
        const qsizetype p0End = cmd.blockStart + row.setting.size();
        if (p0End >= text.size())
            return text;
        // The parameter list's own separator is the character that ends p0.
        const QChar c = text.at(p0End);
        if (isNameChar(c))
            continue;
        // The list ends where the packet's next field begins; parameters separated by
        // the packet's own separator spread over all further fields, and a secret among
        // them is still a secret, although no handler will see it.
        qsizetype listEnd = text.size();
        if (c != cmd.sep) {
            const qsizetype next = text.indexOf(cmd.sep, p0End);
            if (next >= 0)
                listEnd = next;
        }
        qsizetype pos = p0End + 1;
        for (int i = 1; i < row.firstSecretParam && pos < listEnd; ++i) {
            const qsizetype next = text.indexOf(c, pos);
            pos = next < 0 || next >= listEnd ? listEnd : next + 1;
        }
        return maskFields(text, pos, listEnd, c);
    }
    return text;
}

} // namespace

QString ZQLog_MaskForLog(const QString& text)
{
    if (const std::optional<CommandText> cmd = parseCommand(text))
        return maskCommand(text, *cmd);
    // The same recognition the resume uses: what it would store as secure id is masked.
    const wire::ResumeReply reply = wire::ParseResumeReply(text);
    if (reply.kind == wire::ResumeReplyKind::Ok && !reply.text.isEmpty())
        return text.left(text.size() - reply.text.size()) + Mask;
    return text;
}

QString ZQLog_MaskAnswerRequest(const QString& requestText, logmask::AnswerSecret kind)
{
    if (kind == logmask::AnswerSecret::None)
        return requestText;
    const std::optional<CommandText> cmd = parseCommand(requestText);
    if (!cmd)
        return requestText;
    // The answer may itself hold the separator: it runs to the request's last one.
    const bool closed = requestText.size() > cmd->blockStart && requestText.endsWith(cmd->sep);
    const qsizetype end = closed ? requestText.size() - 1 : requestText.size();
    return requestText.left(cmd->blockStart) +
           logmask::MaskAnswer(kind, requestText.mid(cmd->blockStart, end - cmd->blockStart)) + requestText.sliced(end);
}

QString ZQLog_MaskSecureId(const QString& text, const QString& secureId)
{
    if (secureId.isEmpty())
        return text;
    return QString(text).replace(secureId, Mask);
}
