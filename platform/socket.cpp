// BSD sockets bound to the loopback address only: the control server must never be
// reachable from another machine.
#include "platform/socket.h"
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

static bool set_nonblocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int pq_tcp_listen_loopback(int port) {
    if (port < 0 || port > 65535) return -1;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((unsigned short)port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        bind(fd, (sockaddr *)&addr, sizeof addr) != 0 || listen(fd, 1) != 0 ||
        !set_nonblocking(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

int pq_tcp_bound_port(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd, (sockaddr *)&addr, &len) != 0) return 0;
    return ntohs(addr.sin_port);
}

int pq_tcp_accept(int fd) {
    int c = accept(fd, nullptr, nullptr);
    if (c < 0) return -1;
    if (!set_nonblocking(c)) {
        close(c);
        return -1;
    }
    return c;
}

long pq_tcp_recv(int fd, char *buf, size_t size) {
    for (;;) {
        ssize_t n = recv(fd, buf, size, 0);
        if (n >= 0) return (long)n;
        if (errno == EINTR) continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? -1 : -2;
    }
}

long pq_tcp_send(int fd, const char *data, size_t size) {
    for (;;) {
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) return (long)n;
        if (n < 0 && errno == EINTR) continue;
        return (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ? -1 : -2;
    }
}

void pq_tcp_close_gently(int fd) {
    if (fd < 0) return;
    // Reading what the peer already sent keeps close() from answering with a reset, which
    // could destroy the line just sent before the peer has read it.
    shutdown(fd, SHUT_WR);
    char buf[4096];
    for (int i = 0; i < 16 && recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0; i++) {
    }
    close(fd);
}

void pq_tcp_close(int fd) {
    if (fd >= 0) close(fd);
}
