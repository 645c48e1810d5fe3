#include "frontend/window.h"
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include "tcp_client.h"
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

int window_video_mode_parse(const char *text);

namespace {

TEST(WindowTitle, FolderPartCutsTheExtension) {
    struct {
        const char *source, *title;
    } rows[] = {{"roms/game.nes", "game"},   {"game.nes", "game.nes"},
                {"a\\b\\c.fds", "c"},        {"dir/.hidden", ".hidden"},
                {"x/y.tar.gz", "y.tar"},     {"", ""}};
    for (const auto &r : rows) {
        char t[256];
        cyc_sdl_title(r.source, t, sizeof t);
        EXPECT_STREQ(t, r.title) << r.source;
    }
}

TEST(WindowVideo, ModeWords) {
    struct {
        const char *text;
        int mode;
    } rows[] = {{"stock", 0}, {"4x3", 0},   {"OFF", 0},     {"0", 0},   {"16x9", 1},
                {"16-9", 1},  {"21_9", 2},  {"32:9", 3},    {"Fit", 4}, {"adaptive", 4},
                {"auto", 4},  {"wide", -1}, {"16:10", -1}};
    for (const auto &r : rows) EXPECT_EQ(window_video_mode_parse(r.text), r.mode) << r.text;
}

std::string program() { return std::string(PELQUIN_BINARY_DIR) + "/pelquin-runtime"; }
std::string demo() { return std::string(PELQUIN_BINARY_DIR) + "/roms/demo.nes"; }

struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/pelquin_window_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::string cmd = "rm -rf '" + path + "'"; (void)!system(cmd.c_str()); }
    std::string file(const char *n) const { return path + "/" + n; }
};

std::string read(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the program in `dir` with dummy video and audio; returns its exit code.
struct Child {
    pid_t pid = -1;
    void start(const TempDir &dir, std::vector<std::string> args) {
        pid = fork();
        if (pid == 0) {
            if (chdir(dir.path.c_str()) != 0) _exit(99);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            unsetenv("PELQUIN_CYC_TCP");
            std::string out = dir.file("stdout.txt"), err = dir.file("stderr.txt");
            if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(98);
            std::vector<char *> argv;
            std::string prog = program();
            argv.push_back(prog.data());
            for (auto &a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(prog.c_str(), argv.data());
            _exit(97);
        }
    }
    // The demo in a hidden window whose control server listens on port.
    void start_serving(const TempDir &dir, int port) {
        start(dir, {demo(), "--hidden", "--tcp", std::to_string(port), "--config",
                    dir.file("config.ini")});
    }
    int wait_exit(int seconds = 60) {
        for (int i = 0; i < seconds * 20; i++) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(50000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
        return -2;
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

TEST(WindowRun, ExitAfterWritesTheSettingsAndReportsBadLines) {
    TempDir d;
    std::ofstream(d.file("config.ini")) << "[Display]\nWindowScale = 3x\n[Audio]\nVolume = 55\n";
    Child c;
    c.start(d, {demo(), "--exit-after", "20", "--config", d.file("config.ini")});
    ASSERT_EQ(c.wait_exit(), 0) << read(d.file("stderr.txt"));
    EXPECT_NE(read(d.file("stderr.txt")).find(":2: cannot read WindowScale = 3x (kept the default)"),
              std::string::npos);
    std::string cfg = read(d.file("config.ini"));
    EXPECT_NE(cfg.find("WindowScale = 3\n"), std::string::npos);
    EXPECT_NE(cfg.find("Volume = 55\n"), std::string::npos);
}

// config.ini is written fresh only when it is missing. One that exists but cannot be read (here
// a link to itself) is said once and left alone; a --config path too long to keep is refused
// rather than cut to another name.
TEST(WindowRun, SettingsFileIsWrittenOnlyWhenMissing) {
    TempDir d;
    Child fresh;
    fresh.start(d, {demo(), "--exit-after", "3", "--config", d.file("config.ini")});
    ASSERT_EQ(fresh.wait_exit(), 0) << read(d.file("stderr.txt"));
    EXPECT_EQ(read(d.file("config.ini")).rfind("# Pelquin cycle-backend settings", 0), 0u);

    ASSERT_EQ(symlink("kept.ini", d.file("kept.ini").c_str()), 0);
    Child kept;
    kept.start(d, {demo(), "--exit-after", "3", "--config", d.file("kept.ini")});
    ASSERT_EQ(kept.wait_exit(), 0) << read(d.file("stderr.txt"));
    std::string err = read(d.file("stderr.txt"));
    std::string line = "cannot read the settings file " + d.file("kept.ini") +
                       " (Too many levels of symbolic links); it is left as it is, and this run's "
                       "settings changes "
                       "are not saved\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find("cannot write the settings file"), std::string::npos) << err;
    struct stat st;
    ASSERT_EQ(lstat(d.file("kept.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "not replaced";
    EXPECT_NE(stat(d.file("kept.ini.tmp").c_str(), &st), 0) << "not even a temporary file";

    std::string longest = "/" + std::string(1023, 'c');
    Child too_long;
    too_long.start(d, {demo(), "--exit-after", "3", "--config", longest});
    EXPECT_EQ(too_long.wait_exit(), 2);
    EXPECT_EQ(read(d.file("stderr.txt")), "--config: the path is longer than 1023 characters\n");
}

TEST(WindowRun, UncappedNeedsAPositiveExitAfter) {
    TempDir d;
    Child c;
    c.start(d, {demo(), "--uncapped", "--config", d.file("config.ini")});
    EXPECT_EQ(c.wait_exit(), 2);
    EXPECT_NE(read(d.file("stderr.txt")).find("--uncapped requires a positive --exit-after"),
              std::string::npos);
    Child u;
    u.start(d, {demo(), "--uncapped", "--exit-after", "30", "--config", d.file("config.ini")});
    EXPECT_EQ(u.wait_exit(), 0);
    EXPECT_NE(read(d.file("stdout.txt")).find("window benchmark: ppu="), std::string::npos);
    EXPECT_NE(read(d.file("stdout.txt")).find(" frames=30 "), std::string::npos);
}

// The window always hands the "mods" folder beside the program to the session, which in this
// build says once that it does not read it; the run goes on.
TEST(WindowRun, ModsFolderBesideTheProgramIsAlwaysOffered) {
    TempDir d;
    Child c;
    c.start(d, {demo(), "--exit-after", "3", "--config", d.file("config.ini")});
    ASSERT_EQ(c.wait_exit(), 0) << read(d.file("stderr.txt"));
    std::string line = "[mods] this program is built without mod support; " +
                       std::string(PELQUIN_BINARY_DIR) + "/mods is not read\n";
    std::string err = read(d.file("stderr.txt"));
    size_t at = err.find(line);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "once";
}


TEST(WindowTcp, CommandsOverLoopback) {
    TempDir d;
    int port = free_port();
    Child c;
    c.start_serving(d, port);
    Client cl;
    ASSERT_TRUE(cl.connect_to(port)) << read(d.file("stderr.txt"));
    struct {
        const char *request, *reply_prefix;
    } rows[] = {
        {"{\"id\":1,\"cmd\":\"ping\"}", "{\"id\":1,\"ok\":true,\"frame\":"},
        {"{\"id\":2,\"cmd\":\"read_ram\",\"addr\":65535,\"len\":2}",
         "{\"id\":2,\"ok\":false,\"err\":\"read_ram: addr, len (<= 4096)\"}"},
        {"{\"id\":3,\"cmd\":\"read_ram\",\"addr\":\"0x8000\",\"len\":2}", "{\"id\":3,\"ok\":true,\"hex\":\""},
        {"{\"id\":4,\"cmd\":\"key\",\"name\":\"NoSuchKey\"}",
         "{\"id\":4,\"ok\":false,\"err\":\"key: name must be an SDL key name"},
        {"{\"id\":5,\"cmd\":\"key\",\"name\":\"Return\",\"frames\":2}", "{\"id\":5,\"ok\":true}"},
        {"{\"id\":6,\"cmd\":\"action\",\"name\":\"a\",\"frames\":1}", "{\"id\":6,\"ok\":true}"},
        {"{\"id\":7,\"cmd\":\"action\",\"name\":\"jump\"}",
         "{\"id\":7,\"ok\":false,\"err\":\"action: a shortcut (disk, menu"},
        {"{\"id\":8,\"cmd\":\"disk\"}", "{\"id\":8,\"ok\":false,\"err\":\"disk: not a disk program\"}"},
        {"{\"id\":9,\"cmd\":\"menu\"}",
         "{\"id\":9,\"ok\":false,\"err\":\"menu: built without loomkit-ui\"}"},
        {"{\"id\":10,\"cmd\":\"hle\",\"axis\":\"fast-load\",\"value\":\"ON\"}",
         "{\"id\":10,\"ok\":true,\"hle\":"},
        {"{\"id\":11,\"cmd\":\"hle\",\"axis\":\"auto-swap\",\"value\":\"off\"}",
         "{\"id\":11,\"ok\":true,\"hle\":"},
        {"{\"id\":12,\"cmd\":\"hle\",\"axis\":\"speed\",\"value\":\"on\"}",
         "{\"id\":12,\"ok\":false,\"err\":\"hle: unknown axis\"}"},
        {"{\"id\":13,\"cmd\":\"window_size\",\"w\":63,\"h\":100}",
         "{\"id\":13,\"ok\":false,\"err\":\"window_size: w, h\"}"},
        {"{\"id\":14,\"cmd\":\"window_size\",\"w\":640,\"h\":480}", "{\"id\":14,\"ok\":true}"},
        {"{\"id\":15,\"cmd\":\"video\",\"mode\":\"wide\"}",
         "{\"id\":15,\"ok\":false,\"err\":\"video: mode is stock, 16:9, 21:9, 32:9 or fit\"}"},
        {"{\"id\":16,\"cmd\":\"screenshot\",\"path\":\"shot.png\"}",
         "{\"id\":16,\"ok\":true,\"path\":\"shot.png\",\"size\":[256,240]}"},
        {"{\"id\":17,\"cmd\":\"screenshot\",\"layer\":\"both\",\"path\":\"x.png\"}",
         "{\"id\":17,\"ok\":false,\"err\":\"screenshot: layer is picture"},
        {"{\"id\":18,\"cmd\":\"screenshot\",\"layer\":\"ui\",\"path\":\"ui.png\"}",
         "{\"id\":18,\"ok\":true,\"path\":\"ui.png\",\"size\":["},
        {"{\"id\":19,\"cmd\":\"pad\",\"buttons\":\"a+bogus\"}",
         "{\"id\":19,\"ok\":false,\"err\":\"pad: unknown button names\"}"},
        {"{\"id\":20,\"cmd\":\"state\"}", "{\"id\":20,\"ok\":true,\"frame\":"},
        {"{\"id\":21,\"cmd\":\"ring_dump\",\"path\":\"ring.txt\"}", "{\"id\":21,\"ok\":true}"},
        {"{\"id\":22,\"cmd\":\"load_state\",\"path\":\"none.state\"}", "{\"id\":22,\"ok\":false,\"err\":"},
        {"{\"id\":23,\"cmd\":\"zapper\"}", "{\"id\":23,\"ok\":false,\"err\":\"no Zapper attached\"}"},
        {"{\"id\":24,\"cmd\":\"mod_stats\"}", "{\"id\":24,\"ok\":true,\"hook_sites\":"},
    };
    for (const auto &r : rows) {
        std::string reply = cl.ask(r.request);
        EXPECT_EQ(reply.rfind(r.reply_prefix, 0), 0u) << r.request << " -> " << reply;
    }
    std::string help = cl.ask("{\"id\":30,\"cmd\":\"help\"}");
    const char *names[] = {"ping", "zapper", "state", "key", "pad", "action", "disk", "menu",
                           "hle", "screenshot", "read_ram", "ring_dump", "save_state",
                           "load_state", "video", "window_size", "mod_stats", "quit", "help"};
    size_t at = 0;
    for (const char *n : names) {
        size_t pos = help.find(std::string("{\"name\":\"") + n + "\"", at);
        ASSERT_NE(pos, std::string::npos) << n << " in order in " << help;
        at = pos;
    }
    EXPECT_EQ(cl.ask("{\"id\":31,\"cmd\":\"quit\"}"), "{\"id\":31,\"ok\":true}");
    EXPECT_EQ(c.wait_exit(), 0);
    struct stat st;
    EXPECT_EQ(stat(d.file("shot.png").c_str(), &st), 0);
    EXPECT_EQ(stat(d.file("ui.png").c_str(), &st), 0);
    std::string cfg = read(d.file("config.ini"));
    EXPECT_NE(cfg.find("AutoSwap = off\nFastLoad = default\n"), std::string::npos) << cfg;
}

// Waits until the child's standard output holds `text` (bounded in time).
bool wait_for_output(const TempDir &d, const std::string &text) {
    for (int i = 0; i < 400; i++) {
        if (read(d.file("stdout.txt")).find(text) != std::string::npos) return true;
        usleep(25000);
    }
    return false;
}

// A web page can make the browser send HTTP to the control port; a real HTTP client's
// requests (a JSON line in a POST body, one in the path) run nothing and are closed unanswered,
// and the window goes on serving a local tool afterwards.
TEST(WindowTcp, HttpRequestsRunNothing) {
    if (system("python3 -c 'import http.client' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with http.client is not available";
    TempDir d;
    int port = free_port();
    Child c;
    c.start_serving(d, port);
    ASSERT_TRUE(wait_for_output(d, "[cyc tcp] listening on 127.0.0.1:" + std::to_string(port)))
        << read(d.file("stderr.txt"));
    std::ofstream(d.file("web.py")) <<
        "import http.client, sys\n"
        "port = int(sys.argv[1])\n"
        "reqs = [('POST', '/', '{\"id\":1,\"cmd\":\"save_state\",\"path\":\"web.state\"}\\n'),\n"
        "        ('GET', '/?{\"cmd\":\"quit\"}', None),\n"
        "        ('PUT', '/ring', '{\"cmd\":\"ring_dump\",\"path\":\"web.ring\"}\\n')]\n"
        "for method, path, body in reqs:\n"
        "    c = http.client.HTTPConnection('127.0.0.1', port, timeout=10)\n"
        "    try:\n"
        "        c.request(method, path, body=body, headers={'Content-Type': 'text/plain'})\n"
        "        r = c.getresponse()\n"
        "        print(method, 'answered', r.status, r.read())\n"
        "    except (http.client.RemoteDisconnected, http.client.BadStatusLine,\n"
        "            ConnectionResetError, BrokenPipeError):\n"
        "        print(method, 'closed')\n"
        "    c.close()\n";
    std::string cmd = "cd '" + d.path + "' && python3 web.py " + std::to_string(port) + " 2>&1";
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    EXPECT_EQ(out, "POST closed\nGET closed\nPUT closed\n");
    Client cl;
    ASSERT_TRUE(cl.connect_to(port));
    EXPECT_EQ(cl.ask("{\"id\":2,\"cmd\":\"ping\"}").rfind("{\"id\":2,\"ok\":true,\"frame\":", 0), 0u);
    EXPECT_EQ(cl.ask("{\"id\":3,\"cmd\":\"quit\"}"), "{\"id\":3,\"ok\":true}");
    EXPECT_EQ(c.wait_exit(), 0);
    struct stat st;
    EXPECT_NE(stat(d.file("web.state").c_str(), &st), 0) << "the POST body ran";
    EXPECT_NE(stat(d.file("web.ring").c_str(), &st), 0) << "the PUT body ran";
    std::string err = read(d.file("stderr.txt"));
    size_t n = 0;
    for (size_t at = err.find("[cyc tcp] closed a connection that sent HTTP"); at != std::string::npos;
         at = err.find("[cyc tcp] closed a connection that sent HTTP", at + 1))
        n++;
    EXPECT_EQ(n, 3u) << err;
}

// A second client is told the server is busy and closed at once, while the first, which has
// sent nothing, keeps its connection and is served afterwards.
TEST(WindowTcp, SecondClientIsToldBusy) {
    TempDir d;
    int port = free_port();
    Child c;
    c.start_serving(d, port);
    Client first;
    ASSERT_TRUE(first.connect_to(port)) << read(d.file("stderr.txt"));
    usleep(100000);
    Client second;
    ASSERT_TRUE(second.connect_to(port));
    std::string got;
    for (int i = 0; i < 200; i++) {
        pollfd p = {second.fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char b[256];
        ssize_t n = recv(second.fd, b, sizeof b, 0);
        if (n <= 0) break;
        got.append(b, (size_t)n);
    }
    EXPECT_EQ(got, "{\"id\":0,\"ok\":false,\"err\":\"busy\"}\n");
    EXPECT_EQ(first.ask("{\"id\":1,\"cmd\":\"quit\"}"), "{\"id\":1,\"ok\":true}");
    EXPECT_EQ(c.wait_exit(), 0);
}

TEST(WindowTcp, DebugIniBesideTheSettingsStartsTheServerOnItsPort) {
    TempDir d;
    std::ofstream(d.file("debug.ini")) << "";
    Child c;
    c.start(d, {demo(), "--exit-after", "5", "--config", d.file("config.ini")});
    EXPECT_EQ(c.wait_exit(), 0);
    std::string out = read(d.file("stdout.txt")) + read(d.file("stderr.txt"));
    EXPECT_TRUE(out.find("[cyc tcp] listening on 127.0.0.1:4370") != std::string::npos ||
                out.find("[cyc tcp] cannot listen on port 4370") != std::string::npos)
        << out;
}

TEST(WindowVpad, ScriptStepsDriveTheVirtualController) {
    TempDir d;
    std::ofstream(d.file("pad.txt")) << "# steps\n\n0 a+start leftx+\n2 b\n2 a+start - ignored\nnoframe x\n";
    int port = free_port();
    Child c;
    c.start(d, {demo(), "--hidden", "--virtual-pad", d.file("pad.txt"), "--tcp",
                std::to_string(port), "--config", d.file("config.ini")});
    Client cl;
    ASSERT_TRUE(cl.connect_to(port)) << read(d.file("stderr.txt"));
    std::string st;
    // The first step (frame 0) gives the same buttons as the last one (frame 2): wait until
    // the script is past its last step, so the held Y below is not overwritten by it.
    for (int i = 0; i < 500; i++) { // up to 10 s: CI machines can be loaded
        st = cl.ask("{\"id\":1,\"cmd\":\"state\"}");
        size_t fp = st.find("\"frame\":");
        long frame = fp == std::string::npos ? -1 : atol(st.c_str() + fp + 8);
        if (frame >= 4 && st.find("\"buttons\":65}") != std::string::npos) break;
        usleep(20000);
    }
    // The later of two steps at one frame wins: A and Start (bits 0 and 6).
    EXPECT_NE(st.find("\"pads\":[{\"guid\":\""), std::string::npos) << st;
    EXPECT_NE(st.find("\"buttons\":65}"), std::string::npos) << st;
    EXPECT_EQ(cl.ask("{\"id\":2,\"cmd\":\"pad\",\"buttons\":\"y\",\"frames\":36000}"),
              "{\"id\":2,\"ok\":true}");
    for (int i = 0; i < 500; i++) { // up to 10 s: CI machines can be loaded
        st = cl.ask("{\"id\":3,\"cmd\":\"state\"}");
        if (st.find("\"buttons\":73}") != std::string::npos) break;
        usleep(20000);
    }
    EXPECT_NE(st.find("\"buttons\":73}"), std::string::npos) << st;
    EXPECT_EQ(cl.ask("{\"id\":4,\"cmd\":\"quit\"}"), "{\"id\":4,\"ok\":true}");
    EXPECT_EQ(c.wait_exit(), 0);
    std::string out = read(d.file("stdout.txt"));
    EXPECT_NE(out.find("[cyc input] virtual controller attached (3 steps)"), std::string::npos) << out;
    EXPECT_NE(out.find("[cyc input] f=0 virtual controller step 1"), std::string::npos) << out;
    EXPECT_NE(out.find("virtual controller step 3"), std::string::npos) << out;
}

TEST(WindowVpad, UnknownTokenStopsReadingAndAttachesNothing) {
    TempDir d;
    std::ofstream(d.file("pad.txt")) << "0 a\n5 jump\n9 b\n";
    Child c;
    c.start(d, {demo(), "--virtual-pad", d.file("pad.txt"), "--exit-after", "3", "--config",
                d.file("config.ini")});
    EXPECT_EQ(c.wait_exit(), 0);
    EXPECT_NE(read(d.file("stderr.txt")).find(d.file("pad.txt") + ": unknown controller input jump"),
              std::string::npos);
    EXPECT_EQ(read(d.file("stdout.txt")).find("virtual controller attached"), std::string::npos);
}


// A ui screenshot is answered at the next present, and every request gets exactly one reply:
// two sent together both get theirs; a client that stops sending still gets what it is owed;
// a client that left before its reply leaves nothing for the next client.
TEST(WindowTcp, EveryUiScreenshotGetsOneReply) {
    TempDir d;
    int port = free_port();
    Child c;
    c.start_serving(d, port);
    {
        Client cl;
        ASSERT_TRUE(cl.connect_to(port)) << read(d.file("stderr.txt"));
        std::string first = cl.ask("{\"id\":1,\"cmd\":\"screenshot\",\"layer\":\"ui\",\"path\":\"a.png\"}\n"
                                   "{\"id\":2,\"cmd\":\"screenshot\",\"layer\":\"ui\",\"path\":\"b.png\"}");
        std::string second = cl.next_line();
        EXPECT_EQ(first.rfind("{\"id\":1,\"ok\":true,\"path\":\"a.png\",\"size\":[", 0), 0u) << first;
        EXPECT_EQ(second.rfind("{\"id\":2,\"ok\":true,\"path\":\"b.png\",\"size\":[", 0), 0u) << second;
    }
    {
        Client cl;
        ASSERT_TRUE(cl.connect_to(port));
        std::string req = "{\"id\":3,\"cmd\":\"screenshot\",\"layer\":\"ui\",\"path\":\"c.png\"}\n";
        ASSERT_EQ(send(cl.fd, req.data(), req.size(), MSG_NOSIGNAL), (ssize_t)req.size());
        shutdown(cl.fd, SHUT_WR);
        std::string reply = cl.next_line();
        EXPECT_EQ(reply.rfind("{\"id\":3,\"ok\":true,\"path\":\"c.png\"", 0), 0u) << reply;
        EXPECT_EQ(cl.next_line(), "") << "then the server closes";
    }
    {
        Client gone;
        ASSERT_TRUE(gone.connect_to(port));
        std::string req = "{\"id\":4,\"cmd\":\"screenshot\",\"layer\":\"ui\",\"path\":\"d.png\"}\n";
        ASSERT_EQ(send(gone.fd, req.data(), req.size(), MSG_NOSIGNAL), (ssize_t)req.size());
    }
    std::unique_ptr<Client> next;
    std::string reply;
    for (int i = 0; i < 20; i++) {
        next = std::make_unique<Client>();
        ASSERT_TRUE(next->connect_to(port));
        reply = next->ask("{\"id\":5,\"cmd\":\"ping\"}");
        if (reply.rfind("{\"id\":0,\"ok\":false,\"err\":\"busy\"}", 0) != 0) break;
        usleep(50000); // the server has not yet seen the last client go
    }
    EXPECT_EQ(reply.rfind("{\"id\":5,\"ok\":true,\"frame\":", 0), 0u) << reply;
    EXPECT_EQ(next->ask("{\"id\":6,\"cmd\":\"quit\"}"), "{\"id\":6,\"ok\":true}");
    EXPECT_EQ(c.wait_exit(), 0);
    struct stat st;
    for (const char *f : {"a.png", "b.png", "c.png"})
        EXPECT_EQ(stat(d.file(f).c_str(), &st), 0) << f;
}

TEST(WindowTcp, HeldScreenshotShortcutWritesOneFile) {
    TempDir d;
    std::ofstream(d.file("cyc_shot_0000.png")) << "an earlier run's picture";
    int port = free_port();
    Child c;
    c.start_serving(d, port);
    Client cl;
    ASSERT_TRUE(cl.connect_to(port)) << read(d.file("stderr.txt"));
    EXPECT_EQ(cl.ask("{\"id\":1,\"cmd\":\"action\",\"name\":\"screenshot\",\"frames\":6}"),
              "{\"id\":1,\"ok\":true}");
    // Ten more iterations: the hold has ended and its edge came once.
    for (int i = 0; i < 10; i++) usleep(20000), cl.ask("{\"id\":2,\"cmd\":\"ping\"}");
    EXPECT_EQ(cl.ask("{\"id\":3,\"cmd\":\"quit\"}"), "{\"id\":3,\"ok\":true}");
    EXPECT_EQ(c.wait_exit(), 0);
    struct stat st;
    EXPECT_EQ(read(d.file("cyc_shot_0000.png")), "an earlier run's picture") << "never overwritten";
    EXPECT_EQ(stat(d.file("cyc_shot_0001.png").c_str(), &st), 0) << "the next free number";
    EXPECT_NE(stat(d.file("cyc_shot_0002.png").c_str(), &st), 0);
    EXPECT_NE(read(d.file("stdout.txt")).find("saved cyc_shot_0001.png\n"), std::string::npos);
}

TEST(WindowRun, PresentOutWritesNumberedCaptures) {
    TempDir d;
    Child c;
    c.start(d, {demo(), "--present-out", d.file("cap.png"), "--present-every", "5", "--exit-after",
                "10", "--config", d.file("config.ini")});
    ASSERT_EQ(c.wait_exit(), 0) << read(d.file("stderr.txt"));
    struct stat st;
    // Iterations 0 and 5 present after frames 1 and 6.
    EXPECT_EQ(stat(d.file("cap_00001.png").c_str(), &st), 0);
    EXPECT_EQ(stat(d.file("cap_00006.png").c_str(), &st), 0);
    EXPECT_NE(stat(d.file("cap_00011.png").c_str(), &st), 0);
}

TEST(WindowTcp, ZapperAimTakesOverTheMouse) {
    TempDir d;
    int port = free_port();
    Child c;
    c.start(d, {demo(), "--hidden", "--zapper-port", "2", "--tcp", std::to_string(port),
                "--config", d.file("config.ini")});
    Client cl;
    ASSERT_TRUE(cl.connect_to(port)) << read(d.file("stderr.txt"));
    std::string r = cl.ask("{\"id\":1,\"cmd\":\"zapper\",\"x\":100,\"y\":50,\"trigger\":true}");
    EXPECT_EQ(r.rfind("{\"id\":1,\"ok\":true,\"port\":2,\"aim\":[100,50],\"trigger\":true,", 0), 0u) << r;
    EXPECT_NE(r.find("\"mouse\":false,\"mouse_enabled\":true,\"crosshair\":true,"
                     "\"picture_width\":256,\"native_origin\":0}"),
              std::string::npos)
        << r;
    r = cl.ask("{\"id\":2,\"cmd\":\"zapper\",\"mouse\":true}");
    EXPECT_NE(r.find("\"mouse\":true"), std::string::npos) << r;
    EXPECT_EQ(cl.ask("{\"id\":3,\"cmd\":\"quit\"}"), "{\"id\":3,\"ok\":true}");
    EXPECT_EQ(c.wait_exit(), 0);
}

TEST(WindowRun, WindowInputScriptIsLoadedForTheWindow) {
    TempDir d;
    std::ofstream(d.file("in.txt")) << "0 A\n5 B\n";
    Child c;
    c.start(d, {demo(), "--window-input", d.file("in.txt"), "--exit-after", "8", "--config",
                d.file("config.ini")});
    ASSERT_EQ(c.wait_exit(), 0) << read(d.file("stderr.txt"));
    EXPECT_NE(read(d.file("stdout.txt")).find("input: 2 steps"), std::string::npos)
        << read(d.file("stdout.txt"));
}

} // namespace
