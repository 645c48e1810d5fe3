// Battery saves: loaded once after the image, written once at the end, always through the
// atomic writer so a failed write keeps the previous file.
#include "host/saves.h"
#include "host/deps.h"
#include "platform/platform.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool save_atomic(const char *path, const void *bytes, size_t length) {
    char err[512];
    return pq_write_file_atomic(path, bytes, length, true, err, sizeof err);
}

bool save_paths_distinct(const char *a, const char *b) { return pq_paths_distinct(a, b); }

bool save_load(const char *path, int region) {
    u32 size = cyc_nvram_size(region);
    if (size == 0) {
        fprintf(stderr, "save region %u has no nonvolatile storage\n", (unsigned)region);
        return false;
    }
    FILE *f = fopen(path, "rb");
    if (!f) {
        if (errno == ENOENT) return true;
        fprintf(stderr, "cannot read save %s: %s\n", path, strerror(errno));
        return false;
    }
    u8 *buf = (u8 *)malloc(size);
    bool ok = buf && fread(buf, 1, size, f) == size && fgetc(f) == EOF && !ferror(f);
    fclose(f);
    if (ok) ok = cyc_nvram_import(region, buf, size) == 1;
    free(buf);
    if (!ok) fprintf(stderr, "invalid save %s: expected exactly %zu bytes\n", path, (size_t)size);
    return ok;
}

bool save_write(const char *path, int region) {
    u32 size = cyc_nvram_size(region);
    if (size == 0) return false;
    u8 *buf = (u8 *)malloc(size);
    bool ok = buf && cyc_nvram_export(region, buf, size) == 1 && save_atomic(path, buf, size);
    free(buf);
    if (!ok) fprintf(stderr, "cannot write save %s; previous file retained\n", path);
    return ok;
}

bool default_save_path(const char *image_path, const char *extension, char out[1024]) {
    // A saves/ folder beside the program (portable mode), else the user's data folder.
    char saves[1024];
    if (!pq_user_path(PQ_USER_DATA, "saves", saves, sizeof saves, nullptr) ||
        !pq_make_folders(saves)) {
        fprintf(stderr,
                "cannot create the saves folder %s: %s (give --save-file FILE, or --no-save)\n",
                saves, strerror(errno));
        return false;
    }
    const char *name = image_path;
    for (const char *p = image_path; *p; p++)
        if (*p == '/' || *p == '\\') name = p + 1;
    const char *dot = strrchr(name, '.');
    int stem = dot ? (int)(dot - name) : (int)strlen(name);
    int n = snprintf(out, 1024, "%s/%.*s.%s", saves, stem, name, extension);
    return n > 0 && n < 1024;
}

// The PRG hash an owner record holds; false when there is none or it does not read as one.
static bool read_owner(const char *owner, u32 *hash) {
    FILE *f = fopen(owner, "r");
    if (!f) return false;
    char line[32] = "";
    bool ok = fgets(line, sizeof line, f) != nullptr;
    fclose(f);
    unsigned v = 0;
    char tail = 0;
    ok = ok && sscanf(line, "%8X%c", &v, &tail) == 2 && tail == '\n' && strlen(line) == 9;
    if (ok) *hash = (u32)v;
    return ok;
}

bool battery_save_path(const char *image_path, u32 prg_hash, char out[1024], char owner[1040]) {
    char first[1024];
    if (!default_save_path(image_path, "sav", first)) return false;
    snprintf(owner, 1040, "%s.prg-hash", first);
    u32 recorded = 0;
    // No record: a save from before records were kept, or none yet; this image takes it.
    if (!read_owner(owner, &recorded) || recorded == prg_hash) {
        snprintf(out, 1024, "%s", first);
        return true;
    }
    size_t stem = strlen(first) - 4; // without ".sav"
    int n = snprintf(out, 1024, "%.*s-%08X.sav", (int)stem, first, prg_hash);
    if (n <= 0 || n >= 1024) return false;
    snprintf(owner, 1040, "%s.prg-hash", out);
    printf("save: %s belongs to another image (PRG hash %08X); this image (PRG hash %08X) "
           "saves to %s\n",
           first, recorded, prg_hash, out);
    return true;
}

bool battery_save_record_owner(const char *owner, u32 prg_hash) {
    u32 recorded = 0;
    if (read_owner(owner, &recorded) && recorded == prg_hash) return true;
    char line[16];
    snprintf(line, sizeof line, "%08X\n", prg_hash);
    if (save_atomic(owner, line, 9)) return true;
    fprintf(stderr, "cannot write %s\n", owner);
    return false;
}
