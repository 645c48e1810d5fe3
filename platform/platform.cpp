// POSIX forms of the operating-system services the host needs.
#include "platform/platform.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static void set_err(char *err, size_t cap, const char *fmt, const char *a, int e) {
    if (err && cap) snprintf(err, cap, fmt, a, strerror(e));
}

bool pq_atomic_temp_name(const char *path, unsigned attempt, char *out, size_t cap) {
    int n = snprintf(out, cap, "%s.tmp-%lu-%u", path, pq_process_id(), attempt);
    return n > 0 && (size_t)n < cap;
}

static bool write_all(int fd, const u8 *p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = EIO;
            return false;
        }
        p += w;
        n -= (size_t)w;
    }
    return true;
}

static bool sync_fd(int fd) {
    while (fsync(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// The folder part of a path ("." for a bare name, "/" for a file in the root).
static void folder_of(const char *path, char *out, size_t cap) {
    const char *slash = strrchr(path, '/');
    if (!slash) {
        snprintf(out, cap, ".");
    } else if (slash == path) {
        snprintf(out, cap, "/");
    } else {
        snprintf(out, cap, "%.*s", (int)(slash - path), path);
    }
}

// Removes the temporaries that earlier writers of `path` left when they died mid-write
// ("<name>.tmp-<pid>-<try>" of a process that no longer exists). Those of live processes, and
// of other targets, are left alone.
static void remove_dead_temporaries(const char *path) {
    char dir[4200];
    folder_of(path, dir, sizeof dir);
    const char *slash = strrchr(path, '/');
    const char *name = slash ? slash + 1 : path;
    size_t name_len = strlen(name);
    DIR *d = opendir(dir);
    if (!d) return;
    while (dirent *e = readdir(d)) {
        const char *n = e->d_name;
        if (strncmp(n, name, name_len) != 0 || strncmp(n + name_len, ".tmp-", 5) != 0) continue;
        unsigned long pid = 0;
        unsigned attempt = 0;
        int used = 0;
        if (sscanf(n + name_len + 5, "%lu-%u%n", &pid, &attempt, &used) != 2 ||
            n[name_len + 5 + used] != 0 || pid == 0 || pid > 0x7FFFFFFFul)
            continue;
        if (pid == pq_process_id() || kill((pid_t)pid, 0) == 0 || errno != ESRCH) continue;
        char stale[4200 + 256];
        if (snprintf(stale, sizeof stale, "%s/%s", dir, n) < (int)sizeof stale) unlink(stale);
    }
    closedir(d);
}

bool pq_write_file_atomic(const char *path, const void *bytes, size_t length, bool write_through,
                          char *err, size_t errcap) {
    if (!path || !*path || (!bytes && length)) {
        if (err && errcap) snprintf(err, errcap, "no file to write");
        return false;
    }
    remove_dead_temporaries(path);
    char tmp[4200];
    int fd = -1;
    for (unsigned attempt = 0; attempt < 100; attempt++) {
        if (!pq_atomic_temp_name(path, attempt, tmp, sizeof tmp)) {
            if (err && errcap) snprintf(err, errcap, "path is too long");
            return false;
        }
        do {
            fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) {
        set_err(err, errcap, "cannot create a temporary file beside %s: %s", path, errno);
        return false;
    }
    // A replaced file keeps its permissions; a new one gets the usual mode for documents.
    struct stat old;
    mode_t mode;
    if (stat(path, &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = write_all(fd, (const u8 *)bytes, length);
    int e = errno;
    // The mode is a courtesy: a file we may write but not chmod still saves.
    if (ok) (void)fchmod(fd, mode);
    if (ok && !sync_fd(fd)) ok = false, e = errno;
    if (close(fd) != 0 && ok) ok = false, e = errno;
    if (ok && rename(tmp, path) != 0) ok = false, e = errno;
    if (!ok) {
        unlink(tmp);
        set_err(err, errcap, "cannot write %s: %s", path, e);
        return false;
    }
    if (write_through) {
        char dir[4200];
        folder_of(path, dir, sizeof dir);
        int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) {
            set_err(err, errcap, "cannot sync the folder of %s: %s", path, errno);
            return false;
        }
        // Some file systems cannot sync a folder (EINVAL); the rename is then as durable as
        // they allow.
        bool synced = sync_fd(dfd) || errno == EINVAL || errno == EROFS;
        e = errno;
        close(dfd);
        if (!synced) {
            set_err(err, errcap, "cannot sync the folder of %s: %s", path, e);
            return false;
        }
    }
    return true;
}

void pq_program_folder(char *out, size_t cap) {
    char buf[1024];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0 || n > 899) {
        snprintf(out, cap, ".");
        return;
    }
    buf[n] = 0;
    char *slash = strrchr(buf, '/');
    if (!slash) {
        snprintf(out, cap, ".");
        return;
    }
    if (slash == buf) slash++; // program in the root folder
    *slash = 0;
    snprintf(out, cap, "%s", buf);
}

bool pq_absolute_path(const char *path, char *out, size_t cap) {
    if (!path || !*path || cap < 2) return false;
    char full[8192];
    if (path[0] == '/') {
        if (snprintf(full, sizeof full, "%s", path) >= (int)sizeof full) return false;
    } else {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return false;
        if (snprintf(full, sizeof full, "%s/%s", cwd, path) >= (int)sizeof full) return false;
    }
    // Rebuild component by component.
    size_t len = 0;
    out[0] = 0;
    const char *p = full;
    while (*p) {
        while (*p == '/') p++;
        if (!*p) break;
        const char *end = strchr(p, '/');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        if (n == 1 && p[0] == '.') {
        } else if (n == 2 && p[0] == '.' && p[1] == '.') {
            while (len > 0 && out[len - 1] != '/') len--;
            if (len > 0) len--; // drop the slash too
            out[len] = 0;
        } else {
            if (len + 1 + n + 1 > cap) return false;
            out[len++] = '/';
            memcpy(out + len, p, n);
            len += n;
            out[len] = 0;
        }
        p += n;
    }
    if (len == 0) {
        out[0] = '/';
        out[1] = 0;
    }
    return true;
}

bool pq_paths_distinct(const char *a, const char *b) {
    char fa[4096], fb[4096];
    if (!pq_absolute_path(a, fa, sizeof fa) || !pq_absolute_path(b, fb, sizeof fb)) return false;
    if (strcmp(fa, fb) == 0) return false;
    struct stat sa, sb;
    if (stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
        return false;
    return true;
}

bool pq_is_folder(const char *path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool pq_make_folder(const char *path) {
    if (mkdir(path, 0777) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

double pq_monotonic_seconds() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

void pq_sleep_seconds(double seconds) {
    if (!(seconds > 0)) return;
    struct timespec req;
    req.tv_sec = (time_t)seconds;
    req.tv_nsec = (long)((seconds - (double)req.tv_sec) * 1e9);
    if (req.tv_nsec >= 1000000000L) req.tv_nsec = 999999999L;
    struct timespec rem;
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &req, &rem) == EINTR) req = rem;
}

unsigned long pq_process_id() { return (unsigned long)getpid(); }

static volatile sig_atomic_t s_stop_signal;

static void record_stop(int sig) { s_stop_signal = sig; }

void pq_catch_stop_signals() {
    struct sigaction sa = {};
    sa.sa_handler = record_stop;
    sa.sa_flags = SA_RESETHAND; // the second signal takes its default action
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int pq_stop_signal() { return (int)s_stop_signal; }

void pq_die_by_signal(int sig) {
    fflush(stdout);
    fflush(stderr);
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}
