// A loopback client for the TCP control server tests: a free port, then one request line at a
// time with its reply line.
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

struct Client {
    int fd = -1;
    std::string pending;
    bool connect_to(int port) {
        for (int i = 0; i < 200; i++) {
            fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons((unsigned short)port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(fd, (sockaddr *)&a, sizeof a) == 0) return true;
            close(fd);
            fd = -1;
            usleep(50000);
        }
        return false;
    }
    std::string ask(const std::string &req) {
        std::string s = req + "\n";
        if (send(fd, s.data(), s.size(), MSG_NOSIGNAL) != (ssize_t)s.size()) return "";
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
