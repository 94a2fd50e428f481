#include "server/clustermode.h"

#include "protocol/wire.h"

using namespace Qt::Literals::StringLiterals;

namespace demo {

namespace {

std::optional<quint16> parsePort(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

QString answerText(const QString& address, const QString& port)
{
    return wire::JoinFields({u"CL_CONN"_s, address, port}, wire::FieldSep);
}

struct Endpoint {
    QString host;
    QString port;
};

// The address and port the client reports as its current connection. The client
// compares a cluster answer with exactly these values (its own table's spelling, e.g.
// "localhost"), so they are echoed as sent; a request too short to carry them falls
// back to the socket's own address.
Endpoint clientEndpoint(const QString& request, const ClusterContext& context)
{
    const QStringList fields = wire::SplitFields(request);
    if (fields.size() >= 4)
        return {fields.at(2), fields.at(3)};
    return {context.localAddress, QString::number(context.localPort)};
}

} // namespace

std::optional<ClusterMode> ParseClusterMode(const QString& text)
{
    ClusterMode mode;
    if (text == u"keep"_s) {
        mode.kind = ClusterMode::Kind::Keep;
    } else if (text == u"self"_s) {
        mode.kind = ClusterMode::Kind::Self;
    } else if (text == u"garbage"_s) {
        mode.kind = ClusterMode::Kind::Garbage;
    } else if (text == u"silent"_s) {
        mode.kind = ClusterMode::Kind::Silent;
    } else if (text.startsWith(u"node:"_s)) {
        bool ok = false;
        const int index = text.mid(5).toInt(&ok);
        if (!ok || index < 0 || index >= kTableSize)
            return std::nullopt;
        mode.kind = ClusterMode::Kind::Node;
        mode.nodeIndex = index;
    } else if (text.startsWith(u"new:"_s)) {
        // The port follows the last colon, so a host may itself contain colons (IPv6).
        const QString rest = text.mid(4);
        const qsizetype colon = rest.lastIndexOf(u':');
        if (colon <= 0)
            return std::nullopt;
        const auto port = parsePort(rest.mid(colon + 1));
        if (!port)
            return std::nullopt;
        mode.kind = ClusterMode::Kind::New;
        mode.host = rest.left(colon);
        mode.port = *port;
    } else {
        return std::nullopt;
    }
    return mode;
}

QString ClusterModeName(const ClusterMode& mode)
{
    switch (mode.kind) {
    case ClusterMode::Kind::Keep:
        return u"keep"_s;
    case ClusterMode::Kind::Self:
        return u"self"_s;
    case ClusterMode::Kind::Node:
        return u"node:"_s + QString::number(mode.nodeIndex);
    case ClusterMode::Kind::New:
        return u"new:"_s + mode.host + u':' + QString::number(mode.port);
    case ClusterMode::Kind::Garbage:
        return u"garbage"_s;
    case ClusterMode::Kind::Silent:
        return u"silent"_s;
    }
    return {};
}

std::optional<QString> ClusterAnswerFor(const ClusterMode& mode, const QString& request, const ClusterContext& context)
{
    switch (mode.kind) {
    case ClusterMode::Kind::Keep:
        return answerText(QString(), u"0"_s);
    case ClusterMode::Kind::Self: {
        const Endpoint self = clientEndpoint(request, context);
        return answerText(self.host, self.port);
    }
    case ClusterMode::Kind::Node: {
        // Outside the internal network the client reaches every table index under the
        // address of index 0, which is the one it connected to; only the port tells the
        // nodes apart.
        const Endpoint self = clientEndpoint(request, context);
        return answerText(self.host, QString::number(context.tablePorts[static_cast<size_t>(mode.nodeIndex)]));
    }
    case ClusterMode::Kind::New:
        return answerText(mode.host, QString::number(mode.port));
    case ClusterMode::Kind::Garbage: {
        const Endpoint self = clientEndpoint(request, context);
        QString text = answerText(self.host, self.port);
        text.chop(1);
        return text;
    }
    case ClusterMode::Kind::Silent:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace demo
