#include "run_program.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

// The child's side: "NAME=value" entries set a variable, a bare "NAME" removes it.
static void apply_env(const std::vector<std::string> &env) {
    // The programs' user folders stay inside the build unless a test names others.
    setenv("XDG_CONFIG_HOME", (binary_dir() + "/test-home/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (binary_dir() + "/test-home/data").c_str(), 1);
    for (const std::string &e : env) {
        size_t eq = e.find('=');
        if (eq == std::string::npos) unsetenv(e.c_str());
        else setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
    }
}

// Reads both descriptors to their end (a terminal's end reads as EIO), killing the child
// after `limit_seconds` when positive.
static void collect(ProgramResult *r, pid_t pid, int out, int err, int limit_seconds) {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    int open_count = 2;
    time_t deadline = limit_seconds > 0 ? time(nullptr) + limit_seconds : 0;
    while (open_count > 0) {
        int ready = poll(fds, 2, deadline ? 1000 : -1);
        if (ready < 0) break;
        if (deadline && time(nullptr) > deadline && !r->timed_out) {
            kill(pid, SIGKILL);
            r->timed_out = true;
        }
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[65536];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_count--;
            } else {
                (i ? r->err : r->out).append(buf, (size_t)n);
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r->code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// In the forked child: the program in cwd (unless empty) with its arguments; 127 when it
// cannot start.
[[noreturn]] static void exec_in(const std::string &cwd, const std::string &program,
                                 const std::vector<std::string> &args) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

ProgramResult run_on_terminal(const std::string &program, const std::vector<std::string> &args,
                              const std::string &cwd, int limit_seconds) {
    ProgramResult r;
    int out[2];
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) || unlockpt(master) || pipe(out)) return r;
    const char *slave_name = ptsname(master);
    if (!slave_name) return r;
    std::string slave_path = slave_name;
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        apply_env({});
        int slave = open(slave_path.c_str(), O_RDWR);
        if (slave < 0) _exit(127);
        dup2(out[1], 1);
        dup2(slave, 2);
        close(out[0]), close(out[1]), close(slave), close(master);
        exec_in(cwd, program, args);
    }
    close(out[1]);
    collect(&r, pid, out[0], master, limit_seconds);
    return r;
}

ProgramResult run_program(const std::string &program, const std::vector<std::string> &args,
                          const std::string &cwd, int limit_seconds,
                          const std::vector<std::string> &env) {
    ProgramResult r;
    int out[2], err[2];
    if (pipe(out) || pipe(err)) return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]), close(err[0]), close(out[1]), close(err[1]);
        apply_env(env);
        exec_in(cwd, program, args);
    }
    close(out[1]), close(err[1]);
    collect(&r, pid, out[0], err[0], limit_seconds);
    return r;
}

// Built once and copied (GCC 12 misreports inlined string concatenation under LTO).
static const std::string &in_binary_dir(const char *name) {
    static std::string paths[4];
    static const char *names[4];
    for (int i = 0; i < 4; i++) {
        if (names[i] == name) return paths[i];
        if (!names[i]) {
            names[i] = name;
            paths[i] = std::string(PELQUIN_BINARY_DIR).append(name);
            return paths[i];
        }
    }
    static std::string none;
    return none;
}
std::string binary_dir() { return PELQUIN_BINARY_DIR; }
std::string runtime_program() { return in_binary_dir("/pelquin-runtime"); }
std::string game_program() { return in_binary_dir("/pelquin"); }
std::string demo_rom() { return in_binary_dir("/roms/demo.nes"); }

std::string read_file(const std::string &path) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return "";
    std::string s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

void write_file(const std::string &path, const std::string &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string temp_folder() {
    char tmpl[] = "/tmp/pq_host_XXXXXX";
    const char *d = mkdtemp(tmpl);
    return d ? d : "/tmp";
}

bool machine_ready() {
    static int ready = -1;
    if (ready < 0) {
        ProgramResult r = run_program(runtime_program(), {"--headless", "--frames", "1", demo_rom()});
        ready = r.code == 0 && r.err.find("(stand-in)") == std::string::npos;
    }
    return ready == 1;
}

std::string make_ines(int prg_banks, int chr_banks, u8 flags6, u8 flags7) {
    std::string img = std::string("NES\x1A", 4);
    img += (char)prg_banks;
    img += (char)chr_banks;
    img += (char)flags6;
    img += (char)flags7;
    img += std::string(8, '\0');
    std::string prg((size_t)prg_banks * 16384, '\xEA');
    prg[0] = '\x4C', prg[1] = '\x00', prg[2] = '\x80'; // JMP $8000
    size_t v = prg.size() - 6;
    for (int i = 0; i < 3; i++) prg[v + 2 * i] = '\x00', prg[v + 2 * i + 1] = '\x80';
    img += prg;
    img += std::string((size_t)chr_banks * 8192, '\0');
    return img;
}
