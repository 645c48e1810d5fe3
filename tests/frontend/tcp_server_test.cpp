#include "frontend/tcp_server.h"
#include "tcp_client.h"
#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string g_last_line;
int g_pings;

int ping_handler(int id, const char *line) {
    g_last_line = line;
    g_pings++;
    cyc_tcp_ok(id, "\"pong\":1");
    return 0;
}

int bye_handler(int id, const char *) {
    cyc_tcp_ok(id, nullptr);
    cyc_tcp_close_client();
    return 0;
}

void send_text(int fd, const std::string &s) {
    size_t off = 0;
    while (off < s.size()) {
        ssize_t n = send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        off += (size_t)n;
    }
}

// Polls the server until one reply line arrives on the client (bounded in time); bytes after
// that line wait for the next call.
std::string reply(int fd) {
    static std::map<int, std::string> pending;
    std::string &out = pending[fd];
    for (int i = 0; i < 400; i++) {
        size_t nl = out.find('\n');
        if (nl != std::string::npos) {
            std::string line = out.substr(0, nl);
            out.erase(0, nl + 1);
            return line;
        }
        cyc_tcp_poll();
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5) > 0) {
            char buf[4096];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.append(buf, (size_t)n);
        }
    }
    std::string rest;
    rest.swap(out);
    return rest;
}

// A new connection, once the last client has gone, is served.
void expect_next_client_served(int port) {
    int fd = loopback_connect(port);
    ASSERT_GE(fd, 0);
    send_text(fd, "ping\n");
    EXPECT_EQ(reply(fd), "{\"id\":0,\"ok\":true,\"pong\":1}");
    close(fd);
}

class TcpServer : public ::testing::Test {
  protected:
    void SetUp() override {
        cyc_tcp_reset_commands();
        cyc_tcp_register("ping", "answer pong", ping_handler);
        cyc_tcp_register("bye", nullptr, bye_handler);
        ASSERT_TRUE(cyc_tcp_start(0));
        port = cyc_tcp_port();
        ASSERT_GT(port, 0);
    }
    void TearDown() override {
        cyc_tcp_stop();
        EXPECT_EQ(cyc_tcp_port(), 0);
    }
    int port = 0;
};

TEST_F(TcpServer, RequestsAndReplies) {
    int fd = loopback_connect(port);
    ASSERT_GE(fd, 0);
    struct Case {
        const char *request;
        const char *reply;
    } cases[] = {
        {"ping\n", "{\"id\":0,\"ok\":true,\"pong\":1}"},
        {"{\"id\":\"0x10\",\"cmd\":\"ping\"}\n", "{\"id\":16,\"ok\":true,\"pong\":1}"},
        {"{\"id\": 7 , \"cmd\" : \"ping\"}\r \n", "{\"id\":7,\"ok\":true,\"pong\":1}"},
        {"{\"id\":3,\"cmd\":\"nope\"}\n",
         "{\"id\":3,\"ok\":false,\"err\":\"unknown command (try help)\"}"},
        {"\n{\"id\":4,\"cmd\":\"help\"}\n",
         "{\"id\":4,\"ok\":true,\"commands\":[{\"name\":\"ping\",\"summary\":\"answer pong\"},"
         "{\"name\":\"bye\",\"summary\":\"\"},{\"name\":\"help\",\"summary\":\"list the "
         "commands\"}]}"},
    };
    for (const Case &c : cases) {
        send_text(fd, c.request);
        EXPECT_EQ(reply(fd), c.reply) << c.request;
    }
    close(fd);
}

// An over-long line gets one error and nothing of it runs, however the cut part reads; the
// line after it is served as usual, and a line of exactly 8191 characters still runs.
TEST_F(TcpServer, OverLongLineIsRefusedWhole) {
    int fd = loopback_connect(port);
    ASSERT_GE(fd, 0);
    g_pings = 0;
    std::string cut = "{\"id\":5,\"cmd\":\"ping\",\"pad\":\"" + std::string(9000, 'x') +
                      "\"}{\"cmd\":\"ping\"}\n";
    send_text(fd, cut.substr(0, 5000));
    for (int i = 0; i < 5; i++) cyc_tcp_poll();
    send_text(fd, cut.substr(5000) + "{\"id\":6,\"cmd\":\"ping\"}\n");
    EXPECT_EQ(reply(fd),
              "{\"id\":5,\"ok\":false,\"err\":\"request longer than 8191 characters (discarded)\"}");
    EXPECT_EQ(reply(fd), "{\"id\":6,\"ok\":true,\"pong\":1}");
    EXPECT_EQ(g_pings, 1);
    std::string exact = "{\"cmd\":\"ping\",\"pad\":\"";
    exact += std::string(8191 - exact.size() - 2, 'y') + "\"}";
    ASSERT_EQ(exact.size(), 8191u);
    send_text(fd, exact + "\n");
    EXPECT_EQ(reply(fd), "{\"id\":0,\"ok\":true,\"pong\":1}");
    EXPECT_TRUE(g_last_line == exact) << g_last_line.size();
    close(fd);
}

// True when the server closed the connection without sending anything.
bool closed_silently(int fd) {
    std::string got;
    for (int i = 0; i < 400; i++) {
        cyc_tcp_poll();
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5) > 0) {
            char buf[4096];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return got.empty();
            got.append(buf, (size_t)n);
        }
    }
    return false;
}

// A connection that speaks HTTP is closed unheard: a browser's request can carry a JSON line
// in its body (or its path), and no line of it may run.
TEST_F(TcpServer, HttpConnectionsAreClosedWithNothingRun) {
    const char *cases[] = {
        "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 15\r\n\r\n{\"cmd\":\"ping\"}\n",
        "GET /{\"cmd\":\"ping\"} HTTP/1.0\r\n\r\n",
        "ping / HTTP/1.1\n",
        "{\"cmd\":\"ping\"}\nHost: 127.0.0.1\n",
        "{\"cmd\":\"ping\"}\norigin: http://example.com\n",
        "\nHOST:x\n{\"cmd\":\"ping\"}\n",
    };
    for (const char *c : cases) {
        int fd = loopback_connect(port);
        ASSERT_GE(fd, 0);
        g_pings = 0;
        testing::internal::CaptureStderr();
        send_text(fd, c);
        EXPECT_TRUE(closed_silently(fd)) << c;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_pings, 0) << c;
        EXPECT_NE(err.find("[cyc tcp] closed a connection that sent HTTP"), std::string::npos) << c;
        close(fd);
    }
    // A request line whose end is cut off by the line limit is HTTP all the same.
    int fd = loopback_connect(port);
    ASSERT_GE(fd, 0);
    testing::internal::CaptureStderr();
    send_text(fd, "POST /" + std::string(9000, 'a') + " HTTP/1.1\r\n{\"cmd\":\"ping\"}\n");
    EXPECT_TRUE(closed_silently(fd));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_pings, 0);
    close(fd);
    // Lines that merely mention HTTP run.
    fd = loopback_connect(port);
    ASSERT_GE(fd, 0);
    send_text(fd, "{\"cmd\":\"ping\",\"note\":\"GET / HTTP/1.1 Host:\"}\n");
    EXPECT_EQ(reply(fd), "{\"id\":0,\"ok\":true,\"pong\":1}");
    close(fd);
}

// One client at a time: another connection gets one busy line and is closed, while the first
// (which has sent nothing yet) keeps being served.
TEST_F(TcpServer, SecondClientIsToldBusy) {
    int a = loopback_connect(port);
    ASSERT_GE(a, 0);
    for (int i = 0; i < 5; i++) cyc_tcp_poll();
    int b = loopback_connect(port);
    ASSERT_GE(b, 0);
    send_text(b, "ping\n");
    std::string got;
    for (int i = 0; i < 400; i++) {
        cyc_tcp_poll();
        pollfd p{b, POLLIN, 0};
        if (poll(&p, 1, 5) > 0) {
            char buf[256];
            ssize_t n = recv(b, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, (size_t)n);
        }
    }
    EXPECT_EQ(got, "{\"id\":0,\"ok\":false,\"err\":\"busy\"}\n");
    close(b);
    send_text(a, "ping\n");
    EXPECT_EQ(reply(a), "{\"id\":0,\"ok\":true,\"pong\":1}");
    close(a);
    // Once the first has gone, the next connection is the client.
    expect_next_client_served(port);
}

// A poll serves a bounded number of requests; the rest wait for the next polls, in order.
TEST_F(TcpServer, RequestsPerPollAreCapped) {
    int fd = loopback_connect(port);
    ASSERT_GE(fd, 0);
    std::string many;
    for (int i = 0; i < 100; i++) many += "{\"id\":" + std::to_string(i) + ",\"cmd\":\"ping\"}\n";
    send_text(fd, many);
    usleep(20000);
    g_pings = 0;
    cyc_tcp_poll();
    EXPECT_GT(g_pings, 0);
    EXPECT_LE(g_pings, 32);
    std::string got;
    for (int i = 0; i < 400 && g_pings < 100; i++) cyc_tcp_poll(), usleep(1000);
    EXPECT_EQ(g_pings, 100);
    for (int i = 0; i < 400 && std::count(got.begin(), got.end(), '\n') < 100; i++) {
        char buf[8192];
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) got.append(buf, (size_t)n);
        else usleep(1000);
    }
    EXPECT_EQ(got.rfind("{\"id\":99,\"ok\":true,\"pong\":1}\n"), got.size() - 29);
    close(fd);
}

int g_big_size;
int big_handler(int id, const char *) {
    std::string f = "\"data\":\"" + std::string((size_t)g_big_size, 'z') + "\"";
    cyc_tcp_ok(id, f.c_str());
    return 0;
}

// Replies that the socket cannot take yet wait in the client's queue and arrive whole and in
// order once the client reads.
TEST_F(TcpServer, RepliesWaitForASlowReader) {
    cyc_tcp_register("big", nullptr, big_handler);
    g_big_size = 16000;
    int fd = loopback_connect(port, 4096);
    ASSERT_GE(fd, 0);
    std::string reqs;
    for (int i = 0; i < 8; i++) reqs += "{\"id\":" + std::to_string(i) + ",\"cmd\":\"big\"}\n";
    send_text(fd, reqs);
    for (int i = 0; i < 50; i++) cyc_tcp_poll(), usleep(1000);
    std::string got;
    for (int i = 0; i < 2000 && std::count(got.begin(), got.end(), '\n') < 8; i++) {
        cyc_tcp_poll();
        char buf[65536];
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) got.append(buf, (size_t)n);
        else if (n == 0) break;
        else usleep(1000);
    }
    size_t at = 0;
    for (int i = 0; i < 8; i++) {
        std::string head = "{\"id\":" + std::to_string(i) + ",\"ok\":true,\"data\":\"";
        ASSERT_EQ(got.compare(at, head.size(), head), 0) << i;
        at += head.size() + 16000 + 3;
        ASSERT_LE(at, got.size());
        EXPECT_EQ(got[at - 1], '\n');
    }
    close(fd);
}

// A client that keeps asking and never reads is dropped with one line once its queue is
// full; polls keep returning meanwhile, and the next client is served.
TEST_F(TcpServer, NonReadingClientIsDropped) {
    cyc_tcp_register("big", nullptr, big_handler);
    g_big_size = 100000;
    int fd = loopback_connect(port, 4096);
    ASSERT_GE(fd, 0);
    std::string reqs;
    for (int i = 0; i < 200; i++) reqs += "{\"cmd\":\"big\"}\n";
    testing::internal::CaptureStderr();
    // The client learns of the drop when what it still sends is refused.
    bool closed = false;
    size_t off = 0;
    for (int i = 0; i < 4000 && !closed; i++) {
        const char *data = off < reqs.size() ? reqs.data() + off : "ping\n";
        size_t size = off < reqs.size() ? reqs.size() - off : 5;
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0 && off < reqs.size()) off += (size_t)n;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) closed = true;
        cyc_tcp_poll();
        usleep(200);
    }
    for (int i = 0; i < 20; i++) cyc_tcp_poll();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(closed);
    size_t at = err.find("[cyc tcp] client dropped: it left ");
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find("[cyc tcp] client dropped", at + 1), std::string::npos) << "once: " << err;
    close(fd);
    expect_next_client_served(port);
}

TEST(TcpArgs, Lookup) {
    const char *line = "{\"name\" : \"a\\\"b\\nc\", \"n\":\"0x1F\", \"o\": 010, \"t\":true,"
                       " \"f\":0, \"x\":maybe, \"k\":\"not\" }";
    char s[32];
    EXPECT_TRUE(cyc_tcp_str(line, "name", s, sizeof s));
    EXPECT_STREQ(s, "a\"b\nc");
    EXPECT_FALSE(cyc_tcp_str(line, "t", s, sizeof s));
    char small[3];
    EXPECT_TRUE(cyc_tcp_str(line, "name", small, sizeof small));
    EXPECT_STREQ(small, "a\"");
    long v = -1;
    EXPECT_TRUE(cyc_tcp_long(line, "n", &v));
    EXPECT_EQ(v, 31);
    EXPECT_TRUE(cyc_tcp_long(line, "o", &v));
    EXPECT_EQ(v, 8);
    EXPECT_FALSE(cyc_tcp_long(line, "k", &v));
    EXPECT_FALSE(cyc_tcp_long(line, "missing", &v));
    bool b = false;
    EXPECT_TRUE(cyc_tcp_bool(line, "t", &b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(cyc_tcp_bool(line, "f", &b));
    EXPECT_FALSE(b);
    b = true;
    EXPECT_FALSE(cyc_tcp_bool(line, "x", &b));
    EXPECT_TRUE(b);
    // A key in a value is passed over: only "key" followed by a colon counts.
    EXPECT_TRUE(cyc_tcp_str("{\"a\":\"cmd\",\"cmd\":\"go\"}", "cmd", s, sizeof s));
    EXPECT_STREQ(s, "go");
}

TEST(TcpQuote, Cases) {
    struct Case {
        const char *in;
        size_t size;
        const char *out;
    } cases[] = {
        {"plain", 64, "\"plain\""},
        {"a\"b\\c\nd\x01", 64, "\"a\\\"b\\\\c\\nd\\u0001\""},
        {"\xC3\xA9", 64, "\"\xC3\xA9\""},
        {nullptr, 64, "\"\""},
        {"abcdefgh", 2, ""},
        {"abcdefgh", 10, "\"ab\""},
    };
    for (const Case &c : cases) {
        char out[64];
        cyc_tcp_quote(c.in, out, c.size);
        EXPECT_STREQ(out, c.out) << (c.in ? c.in : "(null)");
    }
}

} // namespace
