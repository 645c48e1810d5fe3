/*
 * Checks on real files, processes and links that a save is replaced whole or not at all, that two
 * paths are told apart by the file they reach, and that a sleep is not cut short. The write tests
 * work in a fresh folder under /tmp and look there for stray temporaries afterwards. Forked
 * children supply what one process cannot: a pid that is gone, a user without root's rights and a
 * writer killed at work.
 */
#include "platform/platform.h"
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// mkdtemp fills in the X's in place, so the template is a writable array. The result is an empty
// string on failure.
std::string make_temp_folder() {
    char tmpl[] = "/tmp/pq_platform_XXXXXX";
    const char *d = mkdtemp(tmpl);
    return d ? d : "";
}

// readdir gives names in no fixed order, so tests compare the whole list only when they expect a
// single name. A folder that cannot be opened looks like an empty one.
std::vector<std::string> list_folder(const std::string &dir) {
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
    return names;
}

std::string read_all(const std::string &path) {
    FILE *f = fopen(path.c_str(), "rb");
    // A marker, so that a missing file differs from an empty one.
    if (!f) return "<missing>";
    std::string s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

// Goes one level deep: unlink takes files and links but not folders, so a test that makes a
// subfolder removes it first.
void remove_tree(const std::string &dir) {
    for (auto &n : list_folder(dir)) unlink((dir + "/" + n).c_str());
    rmdir(dir.c_str());
}

TEST(AtomicWrite, ReplacesTheFileAndLeavesNoTemporary) {
    std::string dir = make_temp_folder();
    std::string path = dir + "/save.sav";
    char err[256];
    ASSERT_TRUE(pq_write_file_atomic(path.c_str(), "first", 5, true, err, sizeof err)) << err;
    ASSERT_TRUE(pq_write_file_atomic(path.c_str(), "second!", 7, true, err, sizeof err)) << err;
    EXPECT_EQ(read_all(path), "second!");
    EXPECT_EQ(list_folder(dir), std::vector<std::string>{"save.sav"});
    remove_tree(dir);
}

TEST(AtomicWrite, SkipsAStaleTemporaryOfTheFirstTry) {
    std::string dir = make_temp_folder();
    std::string path = dir + "/save.sav";
    char tmp0[512], tmp1[512], err[256];
    ASSERT_TRUE(pq_atomic_temp_name(path.c_str(), 0, tmp0, sizeof tmp0));
    ASSERT_TRUE(pq_atomic_temp_name(path.c_str(), 1, tmp1, sizeof tmp1));
    FILE *stale = fopen(tmp0, "wb");
    ASSERT_TRUE(stale);
    fputs("stale", stale);
    fclose(stale);
    ASSERT_TRUE(pq_write_file_atomic(path.c_str(), "new", 3, false, err, sizeof err)) << err;
    EXPECT_EQ(read_all(path), "new");
    EXPECT_EQ(read_all(tmp0), "stale"); // someone else's temporary is never touched
    EXPECT_EQ(access(tmp1, F_OK), -1);
    remove_tree(dir);
}

// A temporary of a process that is gone is removed; one of a live process, one of another
// target and names that only look alike stay.
TEST(AtomicWrite, RemovesTemporariesOfDeadWritersOfTheSameTarget) {
    std::string dir = make_temp_folder();
    std::string path = dir + "/save.sav";
    pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) _exit(0);
    // Until it is reaped the child is a zombie and its pid still exists; only after this call is
    // the writer really gone.
    waitpid(dead, nullptr, 0);
    // The parent serves as a live process other than this one.
    std::string gone = std::to_string(dead), alive = std::to_string(getppid());
    std::vector<std::string> keep = {"save.sav.tmp-" + alive + "-0", "other.sav.tmp-" + gone + "-0",
                                     "save.sav.tmp-" + gone + "-0x", "save.sav.tmp-" + gone,
                                     "save.sav.tmp-" + gone + "-1.bak"};
    std::vector<std::string> remove = {"save.sav.tmp-" + gone + "-0", "save.sav.tmp-" + gone + "-7"};
    for (auto &n : keep) fclose(fopen((dir + "/" + n).c_str(), "wb"));
    for (auto &n : remove) fclose(fopen((dir + "/" + n).c_str(), "wb"));
    char err[256];
    ASSERT_TRUE(pq_write_file_atomic(path.c_str(), "new", 3, false, err, sizeof err)) << err;
    std::vector<std::string> now = list_folder(dir);
    for (auto &n : keep) EXPECT_NE(std::find(now.begin(), now.end(), n), now.end()) << n;
    for (auto &n : remove) EXPECT_EQ(std::find(now.begin(), now.end(), n), now.end()) << n;
    // The 5 kept names and save.sav make 6, so the write left no temporary of its own.
    EXPECT_EQ(now.size(), keep.size() + 1);
    remove_tree(dir);
}

TEST(AtomicWrite, AFailedRenameRemovesTheTemporaryAndKeepsTheTarget) {
    std::string dir = make_temp_folder();
    std::string target = dir + "/occupied";
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0); // a folder cannot be replaced by a file
    char err[256] = "";
    EXPECT_FALSE(pq_write_file_atomic(target.c_str(), "data", 4, true, err, sizeof err));
    EXPECT_NE(std::string(err).find("cannot write"), std::string::npos) << err;
    EXPECT_EQ(list_folder(dir), std::vector<std::string>{"occupied"});
    rmdir(target.c_str());
    remove_tree(dir);
}

// In a read-only folder nothing can be created; the message says so and nothing is left.
// Root ignores folder permissions, so the write runs in a child that gives up root first.
TEST(AtomicWrite, ReadOnlyFolderLeavesNoTemporary) {
    std::string dir = make_temp_folder();
    std::string path = dir + "/save.sav";
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fputs("old contents", f);
    fclose(f);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    // mkdtemp made the folder 0700; 0555 takes away writing but lets the child's other user search
    // it.
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        char err[256] = "";
        bool ok = pq_write_file_atomic(path.c_str(), "new", 3, true, err, sizeof err);
        // Exit codes: 0 for the expected message, 1 for an unexpected success, 2 for another
        // message, 3 when root could not be given up.
        _exit(ok ? 1 : strstr(err, "cannot create a temporary file") ? 0 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_all(path), "old contents");
    EXPECT_EQ(list_folder(dir), std::vector<std::string>{"save.sav"});
    // Without write permission on the folder, a run as an ordinary user could not unlink save.sav.
    chmod(dir.c_str(), 0700);
    remove_tree(dir);
}

// A child rewrites the file over and over with contents of alternating sizes and is killed at
// random moments; the file must always be one whole version.
TEST(AtomicWrite, KillingTheWriterKeepsOneWholeVersion) {
    std::string dir = make_temp_folder();
    std::string path = dir + "/save.sav";
    // Different sizes and letters expose a torn write: a mixture or a cut-off version equals
    // neither string.
    const std::string a(100000, 'a'), b(37, 'b');
    char err[256];
    ASSERT_TRUE(pq_write_file_atomic(path.c_str(), a.data(), a.size(), false, err, sizeof err));
    srand(12345);
    for (int round = 0; round < 40; round++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0;; i++) {
                const std::string &s = (i & 1) ? a : b;
                pq_write_file_atomic(path.c_str(), s.data(), s.size(), false, nullptr, 0);
            }
        }
        // The fixed seed repeats the delays, 200 to 3199 microseconds, but the kill still lands
        // wherever the child happens to be.
        usleep(200 + rand() % 3000);
        kill(pid, SIGKILL);
        // Reaped here so that the pid is gone when a later write looks for dead writers.
        waitpid(pid, nullptr, 0);
        std::string now = read_all(path);
        ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    }
    // Killed writers leave their temporaries; the next write clears them away.
    ASSERT_TRUE(pq_write_file_atomic(path.c_str(), "x", 1, false, err, sizeof err)) << err;
    EXPECT_EQ(list_folder(dir), std::vector<std::string>{"save.sav"});
    remove_tree(dir);
}

TEST(Paths, LexicalAbsoluteForm) {
    char out[4096];
    // The empty part and the single dot drop out, and the double dot takes c with it; at the root,
    // below, it has nothing to take.
    ASSERT_TRUE(pq_absolute_path("/a/./b//c/../d", out, sizeof out));
    EXPECT_STREQ(out, "/a/b/d");
    ASSERT_TRUE(pq_absolute_path("/..", out, sizeof out));
    EXPECT_STREQ(out, "/");
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_TRUE(pq_absolute_path("x/../y", out, sizeof out));
    EXPECT_EQ(std::string(out), std::string(cwd) + "/y");
}

TEST(Paths, SameFileThroughDetoursAndLinks) {
    std::string dir = make_temp_folder();
    std::string img = dir + "/Game.nes";
    FILE *f = fopen(img.c_str(), "wb");
    ASSERT_TRUE(f);
    fclose(f);
    std::string sym = dir + "/link.nes", hard = dir + "/hard.nes";
    ASSERT_EQ(symlink(img.c_str(), sym.c_str()), 0);
    ASSERT_EQ(link(img.c_str(), hard.c_str()), 0);
    // substr(5) drops "/tmp/", so the path leaves the folder and comes back in by name.
    EXPECT_FALSE(pq_paths_distinct(img.c_str(), (dir + "/../" + dir.substr(5) + "/Game.nes").c_str()));
    EXPECT_FALSE(pq_paths_distinct(img.c_str(), sym.c_str()));
    // Resolving links cannot join these two names; they share only the device and inode.
    EXPECT_FALSE(pq_paths_distinct(img.c_str(), hard.c_str()));
    // Linux names are case-sensitive; a save that does not exist yet is a different file.
    EXPECT_TRUE(pq_paths_distinct(img.c_str(), (dir + "/game.nes").c_str()));
    EXPECT_TRUE(pq_paths_distinct(img.c_str(), (dir + "/Game.sav").c_str()));
    remove_tree(dir);
}

TEST(Clock, SleepsAtLeastTheTimeAsked) {
    double t0 = pq_monotonic_seconds();
    pq_sleep_seconds(0.02);
    // Allows 0.1 ms below the 20 ms asked. There is no upper limit, as a busy machine may
    // oversleep.
    EXPECT_GE(pq_monotonic_seconds() - t0, 0.0199);
}

} // namespace
