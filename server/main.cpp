#include "server/demooptions.h"
#include "server/demoserver.h"

#include <atomic>
#include <csignal>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

// The demo vantor server for trying out and testing the client on one machine.
// Exit codes: 0 after a stop signal, 1 when it cannot start, 2 for a bad command line,
// 3 when a port is taken (a caller that picked the ports may try others).

namespace {

std::atomic<demo::DemoServer*> g_server{nullptr};

void onStopSignal(int)
{
    if (demo::DemoServer* server = g_server.load())
        server->RequestStop();
}

void printLine(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    const auto parsed = demo::ParseDemoOptions(arguments, QStringLiteral(VANTOR_DEMO_CERT_DIR));
    if (std::holds_alternative<demo::HelpRequested>(parsed)) {
        std::fputs(demo::UsageText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (const QString* error = std::get_if<QString>(&parsed)) {
        printLine(stderr, u"vantor-demo: "_s + *error);
        std::fputs(demo::UsageText().toLocal8Bit().constData(), stderr);
        return 2;
    }
    const demo::DemoOptions& options = std::get<demo::DemoOptions>(parsed);

    // A client that vanishes while we write must cost its connection, not the process.
    std::signal(SIGPIPE, SIG_IGN);

    demo::DemoServer server(options);
    if (const auto error = server.Start()) {
        printLine(stderr, u"vantor-demo: "_s + error->message);
        return error->addressInUse ? 3 : 1;
    }

    g_server = &server;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    printLine(stdout, u"vantor-demo listening on "_s + server.ListeningDescription() + u" (cluster "_s +
                          demo::ClusterModeName(options.cluster) + u", "_s + demo::SessionModeName(options) + u')');
    server.Run();
    g_server = nullptr;
    printLine(stdout, u"vantor-demo stopped"_s);
    return 0;
}
