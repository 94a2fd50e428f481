/*
 * Turns a script text into a list of steps and a step back into text. ParseScenario trims each
 * line, skips blank and "#" lines, takes the keyword before the first space, and checks the rest
 * by kind. Texts pass through unescape, which resolves "{XX}" and refuses characters above U+00FF.
 * An error comes back as the string side of the variant, starting with its line. LoadScenario adds
 * the file path to an error, and on success stores the path in the scenario.
 */
#include "server/scenario.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace demo {

namespace {

// Gives 0 to 15 for a hex digit in either case and -1 for anything else, so a caller tests one
// sign.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Resolves "{XX}" into out; false with the reason when the text cannot be a message.
bool unescape(const QString& text, bool expected, QString* out, QString* reason)
{
    out->reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'{') {
            // The test i + 3 < size makes sure i+1 to i+3 exist before any is read. For "{4" at
            // the end, high is -1 and low is -1, and the || skips reading text.at(i + 3).
            const int high = i + 3 < text.size() ? hexDigit(text.at(i + 1)) : -1;
            const int low = high >= 0 ? hexDigit(text.at(i + 2)) : -1;
            if (low < 0 || text.at(i + 3) != u'}') {
                *reason = u"\"{\" must start {XX} with two hex digits (a brace itself is {7B})"_s;
                return false;
            }
            *out += QChar(static_cast<char16_t>(high * 16 + low));
            // Together with the loop's ++i, this moves past all four characters of the escape.
            i += 3;
        } else if (c.unicode() > 0xFF) {
            *reason = u"U+"_s + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0') +
                      u" cannot travel on the wire, which carries one byte per character"_s;
            return false;
        } else {
            *out += c;
        }
    }
    // Every escape adds a character, so this only happens when the argument itself is empty.
    if (out->isEmpty()) {
        *reason = u"needs a text"_s;
        return false;
    }
    // A request never holds its own end mark, so such an expectation could never be met.
    if (expected && out->contains(QChar(0x01))) {
        *reason = u"an expected request never contains {01}"_s;
        return false;
    }
    return true;
}

QString lineError(int line, const QString& reason)
{
    return u"line "_s + QString::number(line) + u": "_s + reason;
}

} // namespace

std::variant<Scenario, QString> ParseScenario(const QString& text)
{
    Scenario scenario;
    const QStringList lines = text.split(u'\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int lineNumber = static_cast<int>(index + 1);
        // Trailing blanks are invisible in an editor; a text that must end in one says {20}.
        QString line = lines.at(index);
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        qsizetype start = 0;
        // After both trims, "  send  x " becomes "send  x".
        while (start < line.size() && line.at(start).isSpace())
            ++start;
        line = line.mid(start);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;

        // Only the first space splits the line, so later spaces belong to the text: "send  x"
        // gives the text " x".
        const qsizetype space = line.indexOf(u' ');
        const QString keyword = space < 0 ? line : line.left(space);
        const QString argument = space < 0 ? QString() : line.mid(space + 1);
        ScenarioStep step;
        step.line = lineNumber;
        // Taken before the push, so the step's number counts only accepted steps. Comments and
        // blank lines do not shift it.
        step.number = static_cast<int>(scenario.steps.size()) + 1;

        if (keyword == u"expect"_s || keyword == u"expect-prefix"_s || keyword == u"send"_s ||
            keyword == u"idle-reply"_s) {
            step.kind = keyword == u"send"_s         ? ScenarioStep::Kind::Send
                        : keyword == u"idle-reply"_s ? ScenarioStep::Kind::IdleReply
                        : keyword == u"expect"_s     ? ScenarioStep::Kind::Expect
                                                     : ScenarioStep::Kind::ExpectPrefix;
            // The {01} check applies only to expectations; a sent text may contain it.
            const bool expected =
                step.kind == ScenarioStep::Kind::Expect || step.kind == ScenarioStep::Kind::ExpectPrefix;
            QString reason;
            if (!unescape(argument, expected, &step.text, &reason))
                return lineError(lineNumber, keyword + u": "_s + reason);
        } else if (keyword == u"cut"_s || keyword == u"settings"_s) {
            step.kind = keyword == u"cut"_s ? ScenarioStep::Kind::Cut : ScenarioStep::Kind::Settings;
            if (!argument.isEmpty())
                return lineError(lineNumber, keyword + u" takes nothing after it: "_s + argument);
        } else if (keyword == u"wait"_s || keyword == u"hold-resume"_s) {
            step.kind = keyword == u"wait"_s ? ScenarioStep::Kind::Wait : ScenarioStep::Kind::HoldResume;
            bool ok = false;
            // An empty or non-numeric argument leaves ok false and is refused like a value out of
            // range.
            step.ms = argument.toInt(&ok);
            if (!ok || step.ms < 0 || step.ms > kLongestWaitMs)
                return lineError(lineNumber, keyword + u" needs milliseconds from 0 to "_s +
                                                 QString::number(kLongestWaitMs) + u", got \""_s + argument + u'"');
        } else {
            return lineError(lineNumber, u"unknown step \""_s + keyword + u'"');
        }
        scenario.steps.push_back(std::move(step));
    }
    // A file that holds only comments or blank lines is refused.
    if (scenario.steps.empty())
        return u"no steps"_s;
    return scenario;
}

std::variant<Scenario, QString> LoadScenario(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return path + u": "_s + file.errorString();
    auto parsed = ParseScenario(QString::fromUtf8(file.readAll()));
    // The reason already starts with "line N:", so the error reads "path line N: ...".
    if (const QString* reason = std::get_if<QString>(&parsed))
        return path + u' ' + *reason;
    Scenario scenario = std::get<Scenario>(std::move(parsed));
    scenario.path = path;
    return scenario;
}

QString ScenarioStepText(const ScenarioStep& step)
{
    switch (step.kind) {
    case ScenarioStep::Kind::Expect:
        return u"expect "_s + step.text;
    case ScenarioStep::Kind::ExpectPrefix:
        return u"expect-prefix "_s + step.text;
    case ScenarioStep::Kind::Send:
        return u"send "_s + step.text;
    case ScenarioStep::Kind::Settings:
        return u"settings"_s;
    case ScenarioStep::Kind::Cut:
        return u"cut"_s;
    case ScenarioStep::Kind::Wait:
        return u"wait "_s + QString::number(step.ms);
    case ScenarioStep::Kind::IdleReply:
        return u"idle-reply "_s + step.text;
    case ScenarioStep::Kind::HoldResume:
        return u"hold-resume "_s + QString::number(step.ms);
    }
    // Reached only for a value outside the listed kinds.
    return {};
}

} // namespace demo
