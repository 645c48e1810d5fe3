// Loopback stream sockets, non-blocking, for the control server.
#pragma once
#include <cstddef>

// Listening socket on 127.0.0.1:port (SO_REUSEADDR, backlog 1, non-blocking); -1 on failure.
int pq_tcp_listen_loopback(int port);
// The port a listening socket is bound to (for port 0 requests), or 0.
int pq_tcp_bound_port(int fd);
// A waiting client made non-blocking, or -1 when none is waiting.
int pq_tcp_accept(int fd);
// Bytes received (> 0), 0 when the peer closed, -1 when nothing is waiting, -2 on error.
long pq_tcp_recv(int fd, char *buf, size_t size);
// One non-blocking send: bytes taken (> 0), -1 when the socket would block, -2 on error.
long pq_tcp_send(int fd, const char *data, size_t size);
void pq_tcp_close(int fd);
// Ends the sending side, reads what the peer already sent, then closes: a line sent just
// before reaches the peer instead of being lost to a reset.
void pq_tcp_close_gently(int fd);
