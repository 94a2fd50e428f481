#pragma once

#include "server/porttable.h"

#include <QString>

#include <optional>

// What the demo server answers to a client's cluster request. Any thread.

namespace demo {

struct ClusterMode {
    enum class Kind {
        Keep,    // empty address and port 0: stay on this connection
        Self,    // the address and port the client says it is connected to
        Node,    // another entry of this server's port table: the client moves there
        New,     // a node the client does not know: it learns it as an extra entry
        Garbage, // an answer that lacks its final separator
        Silent,  // no answer at all
    };
    Kind kind = Kind::Keep;
    int nodeIndex = 0; // Node
    QString host;      // New
    quint16 port = 0;  // New
};

// "keep", "self", "node:INDEX", "new:HOST:PORT", "garbage", "silent"; nullopt when the
// text names no valid mode.
std::optional<ClusterMode> ParseClusterMode(const QString& text);
QString ClusterModeName(const ClusterMode& mode);

// Where the request arrived, for answers that describe the connection itself.
struct ClusterContext {
    QString localAddress;
    quint16 localPort = 0;
    // Port of each server table index on this server.
    PortTable tablePorts{};
};

// The bytes to send for a cluster request (the answer carries no end-of-message mark),
// or nullopt when the mode sends nothing.
std::optional<QString> ClusterAnswerFor(const ClusterMode& mode, const QString& request, const ClusterContext& context);

} // namespace demo
