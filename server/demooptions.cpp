/*
 * Turns the command-line arguments into DemoOptions, a help request or a one-line reason, checking
 * each option as it is read and the combinations only after the loop. An option's value is either
 * the text after '=' or the next argument. The first bad argument ends parsing with its reason.
 * The session mode is derived last, so --idle and --scenario may come in any order. UsageText
 * documents the same options for the help and error output.
 */
#include "server/demooptions.h"

#include <QDir>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace demo {

namespace {

std::optional<quint16> parsePort(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    // Zero and anything past the 16-bit range are refused, so the cast below never truncates. "0",
    // "65536" and non-numeric text all give nullopt.
    if (!ok || value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

} // namespace

QString UsageText()
{
    return u"usage: vantor-demo [options]\n"
           u"  --port-base N      ports N, N+8, N+9, N+1..N+4 for server table indexes 0..6\n"
           u"                     (default 20120)\n"
           u"  --ports A,B,...    the seven ports of indexes 0..6 explicitly\n"
           u"  --cert FILE        server certificate (PEM, default: the bundled demo.crt)\n"
           u"  --key FILE         its private key (PEM, default: the bundled demo.key)\n"
           u"  --transcript FILE  append every connection event and message to FILE\n"
           u"  --cluster MODE     answer to cluster requests: keep, self, node:INDEX,\n"
           u"                     new:HOST:PORT, garbage or silent (default keep)\n"
           u"  --ipv6             listen on ::1 as well as on 127.0.0.1\n"
           u"  --scenario FILE    every session replays the script FILE (steps expect,\n"
           u"                     expect-prefix, send, settings, cut, wait; see server/README.md)\n"
           u"  --idle             no sessions: a session start gets the idle reply and\n"
           u"                     nothing else is answered\n"
           u"Without --scenario or --idle each session start gets the session settings\n"
           u"(id, resumption, time-out, login) one command at a time; a broken connection\n"
           u"can be resumed with the secure id.\n"_s;
}

std::variant<DemoOptions, HelpRequested, QString> ParseDemoOptions(const QStringList& arguments,
                                                                   const QString& defaultCertDir)
{
    DemoOptions options;
    // The defaults are set before the loop so a later --cert or --key replaces them; when an
    // option is given twice, the last one counts.
    options.certFile = QDir(defaultCertDir).filePath(u"demo.crt"_s);
    options.keyFile = QDir(defaultCertDir).filePath(u"demo.key"_s);
    bool haveBase = false;
    bool haveList = false;
    bool haveIdle = false;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        QString value;
        bool inlineValue = false;
        // Only "--" options are split at '=': "--port-base=20200" gives the name "--port-base" and
        // the value "20200", while "-h=x" stays whole and is reported as unknown.
        if (name.startsWith(u"--"_s)) {
            const qsizetype eq = name.indexOf(u'=');
            if (eq > 0) {
                value = name.mid(eq + 1);
                name = name.left(eq);
                inlineValue = true;
            }
        }
        // Help wins only if it is reached first: a bad argument before it returns its own error
        // instead.
        if (name == u"--help"_s || name == u"-h"_s)
            return HelpRequested{};
        if (name == u"--ipv6"_s) {
            options.listenIPv6 = true;
            continue;
        }
        if (name == u"--idle"_s) {
            haveIdle = true;
            continue;
        }
        // Every name that is not a flag handled above must be in this set, or parsing stops with
        // "unknown option" and the argument as it was typed.
        static const QSet<QString> withValue{u"--port-base"_s,  u"--ports"_s,   u"--cert"_s,    u"--key"_s,
                                             u"--transcript"_s, u"--cluster"_s, u"--scenario"_s};
        if (!withValue.contains(name))
            return u"unknown option: "_s + arguments.at(i);
        // The next argument is taken as the value even when it starts with "--": "--cert --ipv6"
        // names a certificate file "--ipv6".
        if (!inlineValue) {
            if (i + 1 >= arguments.size())
                return name + u" needs a value"_s;
            // The pre-increment consumes the value, so the loop does not read it again as an
            // option.
            value = arguments.at(++i);
        }

        if (name == u"--port-base"_s) {
            bool ok = false;
            const int base = value.toInt(&ok);
            // The upper bound keeps the highest port derived from the base within 16 bits. Zero,
            // negative and non-numeric bases are refused with the allowed range in the message.
            if (!ok || base < 1 || base + kLargestOffset > 65535)
                return u"--port-base must lie between 1 and "_s + QString::number(65535 - kLargestOffset) + u": "_s +
                       value;
            // A repeated --port-base replaces the whole table, so only the last one counts.
            options.ports = PortTableFromBase(base);
            haveBase = true;
        } else if (name == u"--ports"_s) {
            const QStringList parts = value.split(u',');
            // Exactly kTableSize parts are needed. A doubled comma yields an empty part, which
            // parsePort then rejects.
            if (parts.size() != kTableSize)
                return u"--ports needs "_s + QString::number(kTableSize) + u" ports, got: "_s + value;
            // A port listed for two indexes is refused here, while parsing, with the offending
            // part named.
            QSet<quint16> seen;
            for (qsizetype k = 0; k < parts.size(); ++k) {
                const auto port = parsePort(parts.at(k).trimmed());
                if (!port)
                    return u"--ports: not a port: "_s + parts.at(k);
                if (seen.contains(*port))
                    return u"--ports: port listed twice: "_s + parts.at(k);
                seen.insert(*port);
                // Parts are written into the default table index by index. An error part-way
                // through returns at once, so a half-written table never reaches the caller.
                options.ports[static_cast<size_t>(k)] = *port;
            }
            haveList = true;
        } else if (name == u"--cert"_s) {
            options.certFile = value;
        } else if (name == u"--key"_s) {
            options.keyFile = value;
        } else if (name == u"--transcript"_s) {
            options.transcriptFile = value;
        } else if (name == u"--cluster"_s) {
            const auto mode = ParseClusterMode(value);
            if (!mode)
                return u"--cluster: unknown mode: "_s + value;
            options.cluster = *mode;
        } else if (name == u"--scenario"_s) {
            // LoadScenario yields either the script or a reason, and the reason is reported with
            // the option name in front.
            auto loaded = LoadScenario(value);
            if (const QString* reason = std::get_if<QString>(&loaded))
                return u"--scenario "_s + *reason;
            // The loaded script is kept as a shared, read-only object.
            options.scenario = std::make_shared<const Scenario>(std::get<Scenario>(std::move(loaded)));
        }
    }
    // These combination checks run after the loop, so they hold whatever order the options came
    // in.
    if (haveBase && haveList)
        return u"--port-base and --ports exclude each other"_s;
    if (haveIdle && options.scenario)
        return u"--idle and --scenario exclude each other"_s;
    // With neither --idle nor --scenario the mode stays at its default, Sessions.
    if (haveIdle)
        options.sessionMode = SessionMode::Idle;
    else if (options.scenario)
        options.sessionMode = SessionMode::Scenario;
    return options;
}

QString SessionModeName(const DemoOptions& options)
{
    switch (options.sessionMode) {
    case SessionMode::Sessions:
        return u"sessions"_s;
    case SessionMode::Idle:
        return u"idle"_s;
    case SessionMode::Scenario:
        // The pointer is set here, because ParseDemoOptions chooses Scenario only after a script
        // has been loaded.
        return u"scenario "_s + options.scenario->path;
    }
    // Reached only for a value outside the three enum cases.
    return {};
}

} // namespace demo
