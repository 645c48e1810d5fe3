// Where the user's files live: the XDG base folders ($XDG_CONFIG_HOME, $XDG_DATA_HOME with
// their ~/.config and ~/.local/share defaults), or beside the program when the file or folder
// already exists there (portable mode: a copied program folder keeps its settings and saves).
#include "platform/platform.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// An absolute folder from the environment; a relative or empty value counts as unset, as the
// XDG base-directory rules ask.
static const char *absolute_env(const char *name) {
    const char *v = getenv(name);
    return v && v[0] == '/' ? v : nullptr;
}

static const char *home_folder() {
    if (const char *h = absolute_env("HOME")) return h;
    const passwd *pw = getpwuid(getuid());
    return pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : nullptr;
}

bool pq_user_folder(PqUserKind kind, char *out, size_t cap) {
    const char *var = kind == PQ_USER_CONFIG ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME";
    const char *fallback = kind == PQ_USER_CONFIG ? ".config" : ".local/share";
    int n;
    if (const char *base = absolute_env(var)) {
        n = snprintf(out, cap, "%s/pelquin", base);
    } else if (const char *home = home_folder()) {
        n = snprintf(out, cap, "%s/%s/pelquin", home, fallback);
    } else {
        return false;
    }
    return n > 0 && (size_t)n < cap;
}

bool pq_user_path(PqUserKind kind, const char *name, char *out, size_t cap, bool *portable) {
    char folder[1024];
    pq_program_folder(folder, sizeof folder);
    char beside[1200];
    snprintf(beside, sizeof beside, "%s/%s", folder, name);
    struct stat st;
    bool here = stat(beside, &st) == 0;
    if (!here) {
        char base[1024];
        if (pq_user_folder(kind, base, sizeof base)) {
            if (portable) *portable = false;
            int n = snprintf(out, cap, "%s/%s", base, name);
            return n > 0 && (size_t)n < cap;
        }
    }
    // Beside the program: present there, or no home folder to use instead.
    if (portable) *portable = true;
    int n = snprintf(out, cap, "%s", beside);
    return n > 0 && (size_t)n < cap;
}

bool pq_make_folders(const char *path) {
    char p[4096];
    int n = snprintf(p, sizeof p, "%s", path);
    if (n <= 0 || (size_t)n >= sizeof p) return false;
    for (char *s = p + 1; *s; s++) {
        if (*s != '/') continue;
        *s = 0;
        // Folders made here hold the user's own files: owner only, as the XDG rules ask.
        if (mkdir(p, 0700) != 0 && errno != EEXIST) return false;
        *s = '/';
    }
    if (mkdir(p, 0700) == 0) return true;
    struct stat st;
    return errno == EEXIST && stat(p, &st) == 0 && S_ISDIR(st.st_mode);
}

bool pq_make_parent_folders(const char *path) {
    const char *slash = strrchr(path, '/');
    if (!slash || slash == path) return true;
    char parent[4096];
    int n = snprintf(parent, sizeof parent, "%.*s", (int)(slash - path), path);
    return n > 0 && (size_t)n < sizeof parent && pq_make_folders(parent);
}
