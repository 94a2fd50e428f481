#pragma once

// A loopback TCP peer that accepts one connection and never completes a TLS handshake.

#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

// Silent, or trickle: a byte now and then.
class StallingPeer {
public:
    explicit StallingPeer(bool trickle) : FTrickle(trickle)
    {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(FListen, 4);
        socklen_t length = sizeof address;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length);
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { serve(); });
    }
    ~StallingPeer()
    {
        FStop = true;
        ::shutdown(FListen, SHUT_RDWR);
        FThread.join();
        ::close(FListen);
    }
    int Port() const { return FPort; }
    bool Accepted() const { return FAccepted.load(); }

private:
    void serve()
    {
        const int fd = ::accept(FListen, nullptr, nullptr);
        if (fd < 0)
            return;
        FAccepted = true;
        while (!FStop) {
            QThread::msleep(200);
            // One byte of a TLS record header at a time: the handshake never completes.
            if (FTrickle && ::send(fd, "\x16", 1, MSG_NOSIGNAL) < 0)
                break;
        }
        ::close(fd);
    }

    bool FTrickle;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FAccepted{false};
    std::thread FThread;
};
