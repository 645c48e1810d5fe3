// Operating-system services behind one small interface (POSIX implementation): atomic file
// replacement, the program's folder, path identity, a monotonic clock with sleeping, and the
// process id. Everything else in the project stays free of system headers.
#pragma once
#include "core/types.h"

// Writes `length` bytes to a temporary file beside `path` ("<path>.tmp-<pid>-<try>", created
// exclusively, owner read/write), syncs it and renames it over `path`. With `write_through`
// the folder is synced too, so the rename itself survives a power loss. Temporaries of the
// same target left by writers that died mid-write (their process is gone) are removed first. On any failure the
// temporary file is removed, `path` is left as it was, an English sentence goes to `err` and
// the result is false.
bool pq_write_file_atomic(const char *path, const void *bytes, size_t length, bool write_through,
                          char *err, size_t errcap);

// The temporary name of try `attempt` for `path` (exposed for tests of stale temporaries).
bool pq_atomic_temp_name(const char *path, unsigned attempt, char *out, size_t cap);

// The folder of the running program (from /proc/self/exe, up to its last '/'); "." when the
// name cannot be read or does not fit.
void pq_program_folder(char *out, size_t cap);

// The lexical absolute form of `path`: the working folder prefixed to a relative path, "."
// and empty components dropped, ".." removing the component before it. No file-system
// lookups besides getcwd, so it works for files that do not exist yet.
bool pq_absolute_path(const char *path, char *out, size_t cap);

// True when the two paths name different files: their absolute forms differ and, when both
// exist, they are not the same device and inode (symlinks and hard links are the same file).
// False when either path cannot be resolved.
bool pq_paths_distinct(const char *a, const char *b);

// True when the path names a folder (through symlinks). Readers check this first: a folder
// opens like a file on POSIX, reads as empty and seeks to an absurd length.
bool pq_is_folder(const char *path);

// Creates a folder; an existing folder is fine.
bool pq_make_folder(const char *path);

// Seconds on CLOCK_MONOTONIC.
double pq_monotonic_seconds();
// Sleeps for the given seconds (relative clock_nanosleep, resumed after signals).
void pq_sleep_seconds(double seconds);

unsigned long pq_process_id();

// The user's folders of this program: configuration ($XDG_CONFIG_HOME/pelquin, default
// ~/.config/pelquin) and data ($XDG_DATA_HOME/pelquin, default ~/.local/share/pelquin).
enum PqUserKind { PQ_USER_CONFIG, PQ_USER_DATA };
// False when neither the variable (an absolute path) nor a home folder is known.
bool pq_user_folder(PqUserKind kind, char *out, size_t cap);
// The path of the user's file or folder `name` ("config.ini", "saves"): beside the program
// when it exists there (portable mode) or when there is no home folder, else in the user
// folder of `kind`. `portable` (may be null) tells which.
bool pq_user_path(PqUserKind kind, const char *name, char *out, size_t cap, bool *portable);
// Creates a folder and its missing parents (new ones owner-only); an existing folder is fine.
bool pq_make_folders(const char *path);
// Creates the folder that will hold `path`, with its parents.
bool pq_make_parent_folders(const char *path);

// Ctrl-C and SIGTERM as requests to stop: after pq_catch_stop_signals the first SIGINT or
// SIGTERM is only recorded (pq_stop_signal gives it, 0 before), so that a loop can stop at a
// safe point and finish its files; a second one ends the process as usual.
void pq_catch_stop_signals();
int pq_stop_signal();
// Ends the process by `sig` with its default action (the status a shell reports for it),
// after flushing standard output and error.
[[noreturn]] void pq_die_by_signal(int sig);
