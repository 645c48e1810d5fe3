// Loopback control server: one client at a time, newline-terminated requests, one JSON reply
// line per request. Polled from the window loop; handlers run inside the poll.
#pragma once
#include <cstddef>

using TcpHandler = int (*)(int id, const char *line);

struct TcpCommand {
    char name[64];
    const char *summary;
    TcpHandler handler;
};

void cyc_tcp_register(const char *name, const char *summary, TcpHandler handler);
bool cyc_tcp_start(int port);
void cyc_tcp_poll();
void cyc_tcp_stop();
int cyc_tcp_port();
// Closes the current client (a handler may call it; polling then stops for this round).
void cyc_tcp_close_client();

// Replies that come later than their request (a window screenshot waits for the next present):
// the serial tells the client a deferred reply belongs to (0: none connected; a new client
// gets a new serial), and each reply owed holds a client that has closed its sending side
// open until it was sent (cyc_tcp_owe(+1) when deferring, -1 when replying).
unsigned cyc_tcp_client_serial();
void cyc_tcp_owe(int delta);

void cyc_tcp_ok(int id, const char *fields);
void cyc_tcp_err(int id, const char *message);
void cyc_tcp_quote(const char *text, char *out, size_t size);

bool cyc_tcp_str(const char *line, const char *key, char *out, size_t size);
bool cyc_tcp_long(const char *line, const char *key, long *out);
bool cyc_tcp_bool(const char *line, const char *key, bool *out);

// Forget every registered command (tests).
void cyc_tcp_reset_commands();
