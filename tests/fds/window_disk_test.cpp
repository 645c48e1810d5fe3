// A disk image in the window (dummy video and audio), driven over the TCP control server: the
// drive state, the disk commands and the HLE axis.
#include "../host/run_program.h"
#include "core/crc.h"
#include "fds_test_images.h"
#include "../frontend/tcp_client.h"
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// In dir: bios.rom, a BIOS that only loops, accepted through the CRC its bios.toml names (no
// real BIOS is needed), and game.fds, a two-side disk image.
void write_bios_and_disk(const std::string &dir) {
    std::vector<u8> bios(8192, 0);
    const u8 loop[] = {0x4C, 0x00, 0xE0}; // JMP $E000
    std::copy(loop, loop + 3, bios.begin());
    bios[0x1FFC] = 0x00, bios[0x1FFD] = 0xE0;
    write_file(dir + "/bios.rom", std::string(bios.begin(), bios.end()));
    char toml[64];
    snprintf(toml, sizeof toml, "crc32 = 0x%08X\n", cyc_crc32(bios.data(), bios.size()));
    write_file(dir + "/bios.toml", toml);
    std::vector<u8> img = id_image(2);
    write_file(dir + "/game.fds", std::string(img.begin(), img.end()));
}

TEST(WindowDisk, TcpDiskCommandsAndState) {
    std::string dir = temp_folder();
    write_bios_and_disk(dir);
    int port = free_port();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(99);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("PELQUIN_CYC_TCP");
        unsetenv("PELQUIN_FDS_HLE");
        if (!freopen("stdout.txt", "w", stdout) || !freopen("stderr.txt", "w", stderr)) _exit(98);
        std::string prog = runtime_program(), p = std::to_string(port);
        execl(prog.c_str(), prog.c_str(), "--hidden", "--tcp", p.c_str(), "--config", "config.ini",
              "--fds-bios", "bios.rom", "--save-file", "game.fdssave", "game.fds", (char *)nullptr);
        _exit(97);
    }
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (waitpid(pid, nullptr, WNOHANG) == 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
        }
    } reaper{pid};
    Client cl;
    ASSERT_TRUE(cl.connect_to(port)) << read_file(dir + "/stderr.txt");
    const struct {
        const char *request, *reply_prefix;
    } rows[] = {
        {"{\"id\":1,\"cmd\":\"state\"}",
         "{\"id\":1,\"ok\":true,\"frame\":"},
        {"{\"id\":2,\"cmd\":\"disk\",\"do\":\"eject\"}", "{\"id\":2,\"ok\":true}"},
        {"{\"id\":3,\"cmd\":\"disk\",\"do\":\"eject\"}",
         "{\"id\":3,\"ok\":false,\"err\":\"disk: refused (see the drive state)\"}"},
        {"{\"id\":4,\"cmd\":\"disk\",\"do\":\"insert\"}",
         "{\"id\":4,\"ok\":false,\"err\":\"disk: refused (see the drive state)\"}"},
        {"{\"id\":5,\"cmd\":\"disk\",\"do\":\"insert\",\"side\":1}", "{\"id\":5,\"ok\":true}"},
        {"{\"id\":6,\"cmd\":\"disk\",\"do\":\"flip\"}",
         "{\"id\":6,\"ok\":false,\"err\":\"disk: do is press, choose, eject or insert\"}"},
        {"{\"id\":7,\"cmd\":\"disk\"}", "{\"id\":7,\"ok\":true}"},
        {"{\"id\":8,\"cmd\":\"disk\",\"do\":\"choose\",\"side\":2}",
         "{\"id\":8,\"ok\":false,\"err\":\"disk: refused (see the drive state)\"}"},
        {"{\"id\":9,\"cmd\":\"hle\",\"axis\":\"fast-load\",\"value\":\"on\"}",
         "{\"id\":9,\"ok\":true,\"hle\":\"HLE FAST\"}"},
        {"{\"id\":10,\"cmd\":\"hle\",\"axis\":\"auto-swap\",\"value\":\"on\"}",
         "{\"id\":10,\"ok\":true,\"hle\":\"HLE FAST (NO SWAP)\"}"},
    };
    for (const auto &r : rows) {
        std::string reply = cl.ask(r.request);
        EXPECT_EQ(reply.rfind(r.reply_prefix, 0), 0u) << r.request << " -> " << reply;
    }
    usleep(200000); // a few frames: the window takes the toast's text once per iteration
    std::string state = cl.ask("{\"id\":11,\"cmd\":\"state\"}");
    EXPECT_NE(state.find("\"fds\":true,\"side\":1,\"sides\":2,\"motor\":false,\"writing\":false,"
                         "\"toast\":{\"visible\":true,\"title\":\"DISK 1 SIDE B\""),
              std::string::npos)
        << state;
    EXPECT_NE(state.find("\"hle\":\"HLE FAST (NO SWAP)\",\"disk_save\":\"NO SAVE YET\""),
              std::string::npos)
        << state;
    EXPECT_EQ(cl.ask("{\"id\":12,\"cmd\":\"quit\"}"), "{\"id\":12,\"ok\":true}");
    int status = 0;
    for (int i = 0; i < 600 && waitpid(pid, &status, WNOHANG) != pid; i++) usleep(50000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string out = read_file(dir + "/stdout.txt");
    EXPECT_NE(out.find(" eject side 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" insert side 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" disk action: peek (side 1, target -1)\n"), std::string::npos) << out;
    EXPECT_NE(system(("rm -rf " + dir).c_str()), -1);
}

// config.ini's AutoSwap/FastLoad are the pre-launch choice: the toggle request, above
// --fds-hle and PELQUIN_FDS_HLE, and labelled "toggle".
TEST(WindowDisk, PrelaunchHleRanksAsTheToggle) {
    std::string dir = temp_folder();
    write_bios_and_disk(dir);
    write_file(dir + "/config.ini", "[FDS]\nAutoSwap = default\nFastLoad = on\n");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("PELQUIN_CYC_TCP");
    setenv("PELQUIN_FDS_HLE", "auto-swap", 1);
    ProgramResult r = run_program(runtime_program(),
                                  {"--hidden", "--exit-after", "2", "--config", "config.ini",
                                   "--fds-bios", "bios.rom", "--no-save", "--fds-hle", "off",
                                   "game.fds"},
                                  dir, 60);
    unsetenv("PELQUIN_FDS_HLE");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("fds hle: auto-swap off (cli), fast-load on (toggle)\n"), std::string::npos)
        << r.out;
    EXPECT_NE(system(("rm -rf " + dir).c_str()), -1);
}

} // namespace
