// The control server. There is no JSON parser: handlers look their arguments up in the raw
// request line, which is all that scripted clients send.
//
// It is for local tools only, and nothing a client does may stall the window loop: sends
// never block (replies wait in a bounded queue per client, and a client that lets it fill is
// dropped), a poll serves a bounded number of requests in a bounded time, over-long lines are
// discarded whole, and anything that looks like HTTP is closed unheard, so that a web page the
// user visits cannot drive the server through the browser.
#include "frontend/tcp_server.h"
#include "platform/platform.h"
#include "platform/socket.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr int kMaxCommands = 64;
constexpr size_t kLineMax = 8191;
// Unserved input kept per client: one whole line plus a read's worth.
constexpr size_t kInputMax = kLineMax + 1 + 8192;
// Replies waiting for a client that does not read; past this the client is dropped.
constexpr size_t kOutputMax = 256 * 1024;
// Per poll (once per window loop iteration): at most this many requests, and no new one
// after this much time spent in handlers.
constexpr int kRequestsPerPoll = 32;
constexpr double kServeSeconds = 0.004;
// Connections refused as busy per poll, so that a connection flood costs a bounded time too.
constexpr int kBusyPerPoll = 8;

TcpCommand s_commands[kMaxCommands];
int s_command_count;
int s_listen = -1;
int s_client = -1;
int s_port;
char s_in[kInputMax];
size_t s_in_len;
bool s_discarding;  // inside an over-long line: bytes are dropped up to its newline
bool s_first_line;  // the next complete line is the client's first
bool s_peer_done;   // the client closed its sending side: serve what is left, then close
std::string s_out;  // replies not yet taken by the socket, from s_out_off on
size_t s_out_off;
bool s_client_closed; // set when the client went away inside a handler
unsigned s_serial;    // the current client's number; every accepted client gets a new one
int s_owed;           // deferred replies the current client still waits for

size_t pending_output() { return s_out.size() - s_out_off; }

void flush_output() {
    while (s_client >= 0 && pending_output() > 0) {
        long n = pq_tcp_send(s_client, s_out.data() + s_out_off, pending_output());
        if (n == -1) break;
        if (n < 0) {
            cyc_tcp_close_client();
            return;
        }
        s_out_off += (size_t)n;
    }
    if (s_out_off == s_out.size()) {
        s_out.clear();
        s_out_off = 0;
    } else if (s_out_off > kOutputMax) {
        s_out.erase(0, s_out_off);
        s_out_off = 0;
    }
}

void send_line(const std::string &text) {
    if (s_client < 0) return;
    size_t taken = 0;
    if (pending_output() == 0) {
        while (taken < text.size()) {
            long n = pq_tcp_send(s_client, text.data() + taken, text.size() - taken);
            if (n == -1) break;
            if (n < 0) {
                cyc_tcp_close_client();
                return;
            }
            taken += (size_t)n;
        }
    }
    size_t left = text.size() - taken;
    if (left == 0) return;
    if (pending_output() + left > kOutputMax) {
        fprintf(stderr, "[cyc tcp] client dropped: it left %zu bytes of replies unread\n",
                pending_output() + left);
        cyc_tcp_close_client();
        return;
    }
    s_out.append(text, taken, left);
}

// RFC 9110 token characters: what a browser may put in a request method.
bool token_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c && strchr("!#$%&'*+-.^_`|~", c));
}

// "METHOD TARGET HTTP/...": a browser's request line.
bool http_request_line(const char *s) {
    const char *p = s;
    while (token_char(*p)) p++;
    if (p == s || *p != ' ' || !p[1] || p[1] == ' ') return false;
    p = strchr(p + 1, ' ');
    return p && strncmp(p + 1, "HTTP/", 5) == 0;
}

// The start of a request line whose end was cut off: "METHOD " and a target.
bool http_request_start(const char *s) {
    const char *p = s;
    while (token_char(*p)) p++;
    return p != s && *p == ' ' && p[1] && p[1] != ' ';
}

// Header lines that only a browser or another HTTP client sends.
bool http_header_line(const char *s) {
    return strncasecmp(s, "host:", 5) == 0 || strncasecmp(s, "origin:", 7) == 0;
}

void refuse_http() {
    fprintf(stderr, "[cyc tcp] closed a connection that sent HTTP; the control server takes "
                    "one JSON line per request from local tools only\n");
    cyc_tcp_close_client();
}

// Finds the value after "key": with optional blanks around the colon; null when absent.
const char *find_value(const char *line, const char *key) {
    if (!line || !key) return nullptr;
    std::string quoted = std::string("\"") + key + "\"";
    for (const char *p = strstr(line, quoted.c_str()); p; p = strstr(p + 1, quoted.c_str())) {
        const char *q = p + quoted.size();
        while (*q == ' ' || *q == '\t') q++;
        if (*q != ':') continue;
        q++;
        while (*q == ' ' || *q == '\t') q++;
        return q;
    }
    return nullptr;
}

// Takes every waiting connection: the first becomes the client when there is none, each
// other one is told the server is busy and closed.
void accept_clients() {
    for (int i = 0; i < kBusyPerPoll; i++) {
        int fd = pq_tcp_accept(s_listen);
        if (fd < 0) return;
        if (s_client < 0) {
            s_client = fd;
            s_serial++;
            s_owed = 0;
            s_in_len = 0;
            s_discarding = false;
            s_first_line = true;
            s_peer_done = false;
            s_out.clear();
            s_out_off = 0;
            continue;
        }
        static const char busy[] = "{\"id\":0,\"ok\":false,\"err\":\"busy\"}\n";
        pq_tcp_send(fd, busy, sizeof busy - 1);
        pq_tcp_close_gently(fd);
    }
}

// Reads what the client sent, as much as the input buffer holds.
void read_input() {
    while (s_client >= 0 && !s_peer_done && s_in_len < kInputMax) {
        long n = pq_tcp_recv(s_client, s_in + s_in_len, kInputMax - s_in_len);
        if (n == -1) return;
        if (n == 0) s_peer_done = true;
        else if (n < 0) cyc_tcp_close_client();
        else s_in_len += (size_t)n;
    }
}

int help_handler(int id, const char *) {
    std::string fields = "\"commands\":[";
    for (int i = 0; i < s_command_count; i++) {
        char quoted[512];
        cyc_tcp_quote(s_commands[i].summary, quoted, sizeof quoted);
        if (i) fields += ",";
        fields += std::string("{\"name\":\"") + s_commands[i].name + "\",\"summary\":" + quoted + "}";
    }
    fields += "]";
    cyc_tcp_ok(id, fields.c_str());
    return 0;
}

// Runs one request line; false for an empty line.
bool handle_request(char *line) {
    size_t len = strlen(line);
    while (len && (line[len - 1] == '\r' || line[len - 1] == ' ')) line[--len] = 0;
    if (!len) return false;
    char name[64];
    if (!cyc_tcp_str(line, "cmd", name, sizeof name)) snprintf(name, sizeof name, "%s", line);
    long id = 0;
    if (!cyc_tcp_long(line, "id", &id)) id = 0;
    for (int i = 0; i < s_command_count; i++) {
        if (strcmp(s_commands[i].name, name) == 0) {
            s_commands[i].handler((int)id, line);
            return true;
        }
    }
    cyc_tcp_err((int)id, "unknown command (try help)");
    return true;
}

// True when a complete line in the input buffer looks like HTTP. Checked before any line of
// the buffer runs, so a request carried after HTTP headers in the same read is never served.
bool http_in_input() {
    static char line[kLineMax + 1];
    size_t pos = 0;
    if (s_discarding) {
        const char *nl = (const char *)memchr(s_in, '\n', s_in_len);
        if (!nl) return false;
        pos = (size_t)(nl - s_in) + 1;
    }
    while (pos < s_in_len) {
        const char *nl = (const char *)memchr(s_in + pos, '\n', s_in_len - pos);
        if (!nl) return false;
        size_t len = (size_t)(nl - (s_in + pos));
        size_t kept = len < kLineMax ? len : kLineMax;
        memcpy(line, s_in + pos, kept);
        line[kept] = 0;
        if (http_request_line(line) || http_header_line(line)) return true;
        pos += len + 1;
    }
    return false;
}

// Serves the complete lines in the input buffer, within the per-poll bounds.
void serve_input() {
    static char line[kLineMax + 1];
    if (http_in_input()) {
        refuse_http();
        return;
    }
    size_t pos = 0;
    int served = 0;
    double start = pq_monotonic_seconds();
    while (s_client >= 0 && !s_client_closed && pos < s_in_len) {
        if (served >= kRequestsPerPoll ||
            (served > 0 && pq_monotonic_seconds() - start > kServeSeconds))
            break;
        const char *base = s_in + pos;
        size_t avail = s_in_len - pos;
        if (s_discarding) {
            const char *nl = (const char *)memchr(base, '\n', avail);
            pos += nl ? (size_t)(nl - base) + 1 : avail;
            if (nl) s_discarding = false;
            continue;
        }
        const char *nl = (const char *)memchr(base, '\n', avail < kLineMax + 1 ? avail : kLineMax + 1);
        if (!nl && avail <= kLineMax) break; // the rest of the line is still on its way
        size_t len = nl ? (size_t)(nl - base) : kLineMax;
        memcpy(line, base, len);
        line[len] = 0;
        bool first = s_first_line;
        s_first_line = false;
        if (http_request_line(line) || http_header_line(line) ||
            (!nl && first && http_request_start(line))) {
            refuse_http();
            return;
        }
        if (!nl) {
            // Nothing of a cut line runs: it gets one error and the rest is dropped.
            long id = 0;
            if (!cyc_tcp_long(line, "id", &id)) id = 0;
            cyc_tcp_err((int)id, "request longer than 8191 characters (discarded)");
            s_discarding = true;
            pos += len;
            served++;
            continue;
        }
        pos += len + 1;
        if (handle_request(line)) served++;
    }
    if (s_client < 0 || s_client_closed) return;
    memmove(s_in, s_in + pos, s_in_len - pos);
    s_in_len -= pos;
}

} // namespace

void cyc_tcp_register(const char *name, const char *summary, TcpHandler handler) {
    if (s_command_count >= kMaxCommands || !name || !handler) return;
    TcpCommand &c = s_commands[s_command_count++];
    snprintf(c.name, sizeof c.name, "%s", name);
    c.summary = summary ? summary : "";
    c.handler = handler;
}

bool cyc_tcp_start(int port) {
    if (s_listen >= 0) cyc_tcp_stop();
    int fd = pq_tcp_listen_loopback(port);
    if (fd < 0) return false;
    s_listen = fd;
    s_port = pq_tcp_bound_port(fd);
    bool have_help = false;
    for (int i = 0; i < s_command_count; i++) have_help |= strcmp(s_commands[i].name, "help") == 0;
    if (!have_help) cyc_tcp_register("help", "list the commands", help_handler);
    return true;
}

unsigned cyc_tcp_client_serial() { return s_client >= 0 ? s_serial : 0; }

void cyc_tcp_owe(int delta) {
    s_owed += delta;
    if (s_owed < 0) s_owed = 0;
}

void cyc_tcp_close_client() {
    pq_tcp_close(s_client);
    s_client = -1;
    s_owed = 0;
    s_client_closed = true;
    s_in_len = 0;
    s_out.clear();
    s_out_off = 0;
}

static void serve_client() {
    s_client_closed = false;
    flush_output();
    read_input();
    serve_input();
    if (s_client < 0 || s_client_closed) return;
    // A client that has closed its side is closed once its last line was served.
    bool line_waiting = !s_discarding && memchr(s_in, '\n', s_in_len) != nullptr;
    if (s_peer_done && !line_waiting && s_owed == 0) {
        flush_output();
        if (s_client >= 0) {
            pq_tcp_close_gently(s_client);
            s_client = -1;
        }
    }
}

void cyc_tcp_poll() {
    if (s_listen < 0) return;
    // The client first: one that has just gone is noticed before a new connection is taken.
    if (s_client < 0) accept_clients();
    if (s_client >= 0) serve_client();
    accept_clients();
}

void cyc_tcp_stop() {
    flush_output(); // a last reply (quit's) goes out when the socket takes it
    pq_tcp_close(s_client);
    pq_tcp_close(s_listen);
    s_client = s_listen = -1;
    s_in_len = 0;
    s_out.clear();
    s_out_off = 0;
    s_port = 0;
}

int cyc_tcp_port() { return s_listen >= 0 ? s_port : 0; }

void cyc_tcp_ok(int id, const char *fields) {
    char head[64];
    snprintf(head, sizeof head, "{\"id\":%d,\"ok\":true", id);
    std::string out = head;
    if (fields && fields[0]) out += std::string(",") + fields;
    out += "}\n";
    send_line(out);
}

void cyc_tcp_err(int id, const char *message) {
    char quoted[512];
    cyc_tcp_quote(message, quoted, sizeof quoted);
    char head[64];
    snprintf(head, sizeof head, "{\"id\":%d,\"ok\":false,\"err\":", id);
    send_line(std::string(head) + quoted + "}\n");
}

void cyc_tcp_quote(const char *text, char *out, size_t size) {
    if (!out || size == 0) return;
    if (size < 3) {
        out[0] = 0;
        return;
    }
    size_t n = 0;
    out[n++] = '"';
    for (const unsigned char *p = (const unsigned char *)(text ? text : ""); *p; p++) {
        if (size - n < 8) break;
        unsigned char ch = *p;
        if (ch == '"' || ch == '\\') {
            out[n++] = '\\';
            out[n++] = (char)ch;
        } else if (ch == '\n') {
            out[n++] = '\\';
            out[n++] = 'n';
        } else if (ch < 0x20) {
            n += (size_t)snprintf(out + n, size - n, "\\u%04x", ch);
        } else {
            out[n++] = (char)ch;
        }
    }
    out[n++] = '"';
    out[n] = 0;
}

bool cyc_tcp_str(const char *line, const char *key, char *out, size_t size) {
    const char *v = find_value(line, key);
    if (!v || *v != '"' || !out || size == 0) return false;
    size_t n = 0;
    for (v++; *v && *v != '"'; v++) {
        char ch = *v;
        if (ch == '\\' && v[1]) {
            v++;
            ch = *v == 'n' ? '\n' : *v;
        }
        if (n + 1 < size) out[n++] = ch;
    }
    out[n] = 0;
    return true;
}

bool cyc_tcp_long(const char *line, const char *key, long *out) {
    const char *v = find_value(line, key);
    if (!v) return false;
    if (*v == '"') v++;
    char *end = nullptr;
    long value = strtol(v, &end, 0);
    if (end == v) return false;
    if (out) *out = value;
    return true;
}

bool cyc_tcp_bool(const char *line, const char *key, bool *out) {
    const char *v = find_value(line, key);
    if (!v) return false;
    bool value;
    if (strncmp(v, "true", 4) == 0 || *v == '1') value = true;
    else if (strncmp(v, "false", 5) == 0 || *v == '0') value = false;
    else return false;
    if (out) *out = value;
    return true;
}

void cyc_tcp_reset_commands() { s_command_count = 0; }
