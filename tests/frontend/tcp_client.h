// A loopback client for the TCP control server's tests and its flood benchmark: a free port, a
// connected socket, then one request line at a time with its reply line.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

inline int free_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (sockaddr *)&a, sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, (sockaddr *)&a, &len);
    close(fd);
    return ntohs(a.sin_port);
}

// A socket connected to 127.0.0.1:port, or -1. A receive buffer of rcvbuf bytes (when > 0) is
// set before connecting, so the small window is what the server sees from the start.
inline int loopback_connect(int port, int rcvbuf = 0) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((unsigned short)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (sockaddr *)&a, sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

struct Client {
    int fd = -1;
    std::string pending;
    // A window takes a moment to start listening: retried for up to 10 s.
    bool connect_to(int port) {
        for (int i = 0; i < 200 && fd < 0; i++) {
            fd = loopback_connect(port);
            if (fd < 0) usleep(50000);
        }
        return fd >= 0;
    }
    std::string ask(const std::string &req) {
        std::string s = req + "\n";
        if (send(fd, s.data(), s.size(), MSG_NOSIGNAL) != (ssize_t)s.size()) return "";
        return next_line();
    }
    // The next reply line without sending anything ("" after 10 s or when the server closed).
    std::string next_line() {
        for (int i = 0; i < 200; i++) {
            size_t nl = pending.find('\n');
            if (nl != std::string::npos) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                return line;
            }
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char buf[4096];
                ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n <= 0) return "";
                pending.append(buf, (size_t)n);
            }
        }
        return "";
    }
    ~Client() {
        if (fd >= 0) close(fd);
    }
};
