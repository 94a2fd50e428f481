#pragma once

#include "server/demooptions.h"
#include "server/demosession.h"
#include "server/transcript.h"

#include <QString>

#include <openssl/ssl.h>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The demo vantor server: TLS listeners on the port table, one thread per connection,
// the cluster answer chosen on the command line and a pluggable session per connection
// (by default the sessions of the options, see SessionsFor).
namespace demo {

class DemoServer {
public:
    // Without a factory, the sessions the options ask for.
    explicit DemoServer(DemoOptions options, SessionFactory sessions = {});
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    struct StartError {
        QString message;
        bool addressInUse = false;
    };
    // Loads certificate and key and opens every listener. Main thread, once.
    std::optional<StartError> Start();
    // "127.0.0.1 ports 20120,20128,...": where Start listens.
    QString ListeningDescription() const;

    // Accepts connections until a stop is requested, then ends every connection and
    // returns once all their threads have finished. Main thread.
    void Run();

    // Any thread, and from a signal handler: only writes one byte to a pipe.
    void RequestStop();

private:
    struct Listener {
        int fd = -1;
        QString address;
        quint16 port = 0;
    };
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    std::optional<StartError> openListener(const QString& address, int family, quint16 port);
    void acceptOn(const Listener& listener);
    void serve(int fd, const Listener& listener);
    void answerClusterRequest(const QString& request, Connection& connection);
    void reapFinishedWorkers();

    DemoOptions FOptions;
    SessionFactory FSessions;
    Transcript FTranscript;
    SSL_CTX* FContext = nullptr;
    std::vector<Listener> FListeners;
    int FStopPipe[2] = {-1, -1};
    std::atomic<quint64> FNextConnection{1};
    std::list<Worker> FWorkers; // accept loop only
};

} // namespace demo
