// The window's frame rate while a client abuses the control server. Each case runs the
// runtime under SDL's dummy drivers for a fixed number of frames, paced (the window should
// hold 60 frames/s) and uncapped (what the server's work costs the frame loop), with:
//   idle        no client;
//   flood       one client sending requests as fast as it can and reading every reply;
//   no-reader   clients that send requests as fast as they can and never read (each is
//               dropped when its reply queue fills, and reconnects at once).
// Usage: tcp_flood_bench [FRAMES] (default 600).
#include "tests/frontend/tcp_client.h"
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

enum Kind { IDLE, FLOOD, NO_READER };

struct Stats {
    std::atomic<long> requests{0}, replies{0}, connections{0};
};

// Sends batches of requests without waiting; reads whatever has arrived when `reads`.
void abuse(int port, bool reads, std::atomic<bool> *stop, Stats *st) {
    std::string batch;
    const char *req = reads ? "{\"cmd\":\"ping\"}\n" : "{\"cmd\":\"state\"}\n";
    for (int i = 0; i < 64; i++) batch += req;
    long per_batch = 64;
    while (!*stop) {
        int fd = loopback_connect(port);
        if (fd < 0) {
            usleep(1000);
            continue;
        }
        st->connections++;
        size_t off = 0;
        while (!*stop) {
            pollfd p = {fd, (short)(POLLOUT | (reads ? POLLIN : 0)), 0};
            if (poll(&p, 1, 10) < 0) break;
            if (p.revents & (POLLERR | POLLHUP)) break;
            if (p.revents & POLLIN) {
                char buf[65536];
                ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n <= 0) break;
                for (ssize_t i = 0; i < n; i++) st->replies += buf[i] == '\n';
            }
            if (p.revents & POLLOUT) {
                ssize_t n = send(fd, batch.data() + off, batch.size() - off,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
                if (n > 0) off += (size_t)n;
                if (off == batch.size()) off = 0, st->requests += per_batch;
            }
        }
        close(fd);
    }
}

struct Result {
    double fps;         // frames over the time from the server's start to the exit
    double uncapped;    // the window's own figure in an uncapped run, 0 when paced
    long requests, replies, connections;
};

Result run_case(Kind kind, bool uncapped, long frames) {
    int port = free_port();
    int out[2];
    if (pipe(out) != 0) exit(1);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        if (!freopen("/dev/null", "w", stderr)) _exit(98);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("PELQUIN_CYC_TCP");
        char dir[] = "/tmp/pelquin_flood_XXXXXX";
        if (!mkdtemp(dir) || chdir(dir) != 0) _exit(99);
        std::string p = std::to_string(port), n = std::to_string(frames);
        std::string cfg = std::string(dir) + "/config.ini";
        const char *argv[] = {PELQUIN_BENCH_RUNTIME, PELQUIN_BENCH_DEMO_ROM, "--hidden", "--tcp",
                              p.c_str(), "--exit-after", n.c_str(), "--config", cfg.c_str(),
                              uncapped ? "--uncapped" : nullptr, nullptr};
        execv(argv[0], (char **)argv);
        _exit(97);
    }
    close(out[1]);
    FILE *child = fdopen(out[0], "r");
    char line[1024];
    std::string all;
    Clock::time_point start{};
    std::atomic<bool> stop{false};
    Stats st;
    std::thread client;
    while (fgets(line, sizeof line, child)) {
        all += line;
        if (strstr(line, "[cyc tcp] listening")) {
            start = Clock::now();
            if (kind != IDLE) client = std::thread(abuse, port, kind == FLOOD, &stop, &st);
        }
    }
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    if (client.joinable()) client.join();
    fclose(child);
    int status = 0;
    waitpid(pid, &status, 0);
    Result r{};
    r.fps = start == Clock::time_point{} ? 0 : (double)frames / secs;
    const char *fps = strstr(all.c_str(), " fps=");
    r.uncapped = fps ? atof(fps + 5) : 0;
    r.requests = st.requests, r.replies = st.replies, r.connections = st.connections;
    return r;
}

} // namespace

int main(int argc, char **argv) {
    long frames = argc > 1 ? atol(argv[1]) : 600;
    if (frames < 10) frames = 10;
    signal(SIGPIPE, SIG_IGN);
    static const char *const names[] = {"idle", "flood", "no-reader"};
    printf("%ld frames per case\n", frames);
    printf("%-10s %12s %14s %12s %12s %8s\n", "client", "paced fps", "uncapped fps", "requests",
           "replies", "conns");
    for (int k = IDLE; k <= NO_READER; k++) {
        Result paced = run_case((Kind)k, false, frames);
        Result fast = run_case((Kind)k, true, frames * 4);
        printf("%-10s %12.2f %14.1f %12ld %12ld %8ld\n", names[k], paced.fps, fast.uncapped,
               paced.requests, paced.replies, paced.connections);
        fflush(stdout);
    }
    return 0;
}
