// config.ini: read line by line (bad values keep their defaults with one message each) and
// written whole through an atomic replace with write-through, so a failed write keeps the
// previous file.
#include "frontend/settings.h"
#include "platform/platform.h"
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

struct HleAxisRow {
    const char *option, *key, *label, *help;
    int byte_index;
    int extra[4];
};
static const HleAxisRow HLE_AXES[2] = {
    {"auto-swap", "AutoSwap", "Auto disk swap", "Put in the side the game asks for.", 0,
     {2, 8, 24, 3}},
    {"fast-load", "FastLoad", "Fast disk loading", "Run disk loads at full speed.", 1,
     {3, 16, 32, 0}},
};

void cyc_settings_default(UserSettings *s) {
    memset(s, 0, sizeof *s);
    s->WindowScale = 3;
    s->IntegerScale = 1;
    s->AudioEnabled = 1;
    s->Volume = 100;
    s->RewindEnabled = 1;
    s->Depth = 100;
    s->Interval = 4;
    s->ZapperMouse = 1;
    s->Crosshair = 1;
    s->HdPackEnabled = 1;
    s->AutoSwap = s->FastLoad = -1;
    cyc_bindings_default(&s->input);
}

// A config.ini beside the program (portable mode), else the user's configuration folder.
const char *cyc_settings_default_path() {
    static char path[1024];
    if (!pq_user_path(PQ_USER_CONFIG, "config.ini", path, sizeof path, nullptr))
        snprintf(path, sizeof path, "./config.ini");
    return path;
}

static char *trim(char *s) {
    while (isspace((unsigned char)*s)) s++;
    size_t n = strlen(s);
    while (n > 0 && isspace((unsigned char)s[n - 1])) s[--n] = 0;
    return s;
}

static bool read_int(const char *v, i32 *out) {
    if (!*v) return false;
    char *end = nullptr;
    errno = 0;
    long x = strtol(v, &end, 10);
    if (end == v || errno == ERANGE || x < INT_MIN || x > INT_MAX) return false;
    while (isspace((unsigned char)*end)) end++;
    if (*end) return false;
    *out = (i32)x;
    return true;
}

static i32 clamp(i32 v, i32 lo, i32 hi) { return v < lo ? lo : v > hi ? hi : v; }

enum Section { S_NONE, S_DISPLAY, S_AUDIO, S_INPUT, S_LAUNCHER, S_FDS, S_GAME, S_ZAPPER,
               S_NETPLAY, S_REWIND, S_KEYS, S_PADS };

struct Ctx {
    Section sec;
    int player; // 0, 1 players; 2 shortcuts
};

static void parse_section(const char *name, Ctx *c) {
    static const struct {
        const char *n;
        Section s;
    } plain[] = {{"Display", S_DISPLAY}, {"Audio", S_AUDIO},     {"Input", S_INPUT},
                 {"Launcher", S_LAUNCHER}, {"FDS", S_FDS},       {"Game", S_GAME},
                 {"Zapper", S_ZAPPER},   {"Netplay", S_NETPLAY}, {"Rewind", S_REWIND}};
    c->sec = S_NONE;
    for (const auto &p : plain)
        if (strcasecmp(name, p.n) == 0) c->sec = p.s;
    if (c->sec != S_NONE) return;
    const char *rest = nullptr;
    Section s = S_NONE;
    if (strncmp(name, "Keyboard.", 9) == 0) rest = name + 9, s = S_KEYS;
    else if (strncmp(name, "Gamepad.", 8) == 0) rest = name + 8, s = S_PADS;
    if (!rest) return;
    if (strcasecmp(rest, "Shortcuts") == 0) c->sec = s, c->player = 2;
    else if (strncmp(rest, "Player", 6) == 0 && (rest[6] == '1' || rest[6] == '2') && !rest[7])
        c->sec = s, c->player = rest[6] - '1';
}

// Returns false when the value cannot be read (the default stays).
static bool apply_key(UserSettings *s, const Ctx *c, const char *key, const char *val,
                      const SettingsExtension *ext) {
    i32 v = 0;
    auto set_int = [&](i32 *field, i32 lo, i32 hi) {
        if (!read_int(val, &v)) return false;
        *field = clamp(v, lo, hi);
        return true;
    };
    auto set_bool = [&](i32 *field) {
        if (!read_int(val, &v)) return false;
        *field = v != 0;
        return true;
    };
    auto set_text = [&](char *field, size_t cap) {
        snprintf(field, cap, "%s", val);
        return true;
    };
    auto is = [&](const char *k) { return strcasecmp(key, k) == 0; };
    switch (c->sec) {
    case S_DISPLAY:
        if (is("WindowScale")) return set_int(&s->WindowScale, 1, 8);
        if (is("Fullscreen")) return set_int(&s->Fullscreen, 0, 2);
        if (is("IntegerScale")) return set_bool(&s->IntegerScale);
        if (is("LinearFilter")) return set_bool(&s->LinearFilter);
        if (is("VSync")) return set_bool(&s->VSync);
        if (is("HdPackEnabled")) return set_bool(&s->HdPackEnabled);
        if (is("HdPackDir")) return set_text(s->HdPackDir, sizeof s->HdPackDir);
        return true;
    case S_AUDIO:
        if (is("Enabled")) return set_bool(&s->AudioEnabled);
        if (is("Volume")) return set_int(&s->Volume, 0, 100);
        return true;
    case S_INPUT: {
        if (strncmp(key, "Player", 6) != 0 || (key[6] != '1' && key[6] != '2')) return true;
        int p = key[6] - '1';
        const char *k = key + 7;
        if (strcasecmp(k, "Source") == 0) return set_int(&s->input.source[p], 0, 2);
        if (strcasecmp(k, "Device") == 0) return set_text(s->input.device[p], 40);
        if (strcasecmp(k, "Deadzone") == 0) return set_int(&s->input.deadzone[p], 0, 100);
        return true;
    }
    case S_LAUNCHER:
        if (is("SkipLauncher")) return set_bool(&s->SkipLauncher);
        return true;
    case S_REWIND:
        if (is("Enabled")) return set_bool(&s->RewindEnabled);
        if (is("Depth")) return set_int(&s->Depth, 4, 240);
        if (is("Interval")) return set_int(&s->Interval, 1, 60);
        return true;
    case S_NETPLAY:
        if (is("PlayerName")) return set_text(s->PlayerName, sizeof s->PlayerName);
        return true;
    case S_ZAPPER: {
        // The value is read before the key is looked at: a bad value is reported for any key.
        i32 b = 0;
        if (strcasecmp(val, "true") == 0 || strcasecmp(val, "on") == 0) b = 1;
        else if (strcasecmp(val, "false") == 0 || strcasecmp(val, "off") == 0) b = 0;
        else if (read_int(val, &v)) b = v != 0;
        else return false;
        if (is("Mouse")) s->ZapperMouse = b, s->flags |= SETTINGS_READ_MOUSE;
        else if (is("Crosshair")) s->Crosshair = b, s->flags |= SETTINGS_READ_CROSSHAIR;
        return true;
    }
    case S_FDS: {
        if (is("Bios")) return set_text(s->Bios, sizeof s->Bios);
        for (const auto &row : HLE_AXES) {
            if (!is(row.key)) continue;
            i8 x;
            if (strcasecmp(val, "on") == 0 || strcmp(val, "1") == 0) x = 1;
            else if (strcasecmp(val, "off") == 0 || strcmp(val, "0") == 0) x = 0;
            else if (!*val || strcasecmp(val, "default") == 0) x = -1;
            else return false;
            (row.byte_index == 0 ? s->AutoSwap : s->FastLoad) = x;
        }
        return true;
    }
    case S_KEYS:
    case S_PADS: {
        BindingPair *pairs = c->player == 2 ? s->input.shortcuts : s->input.buttons[c->player];
        int n = c->player == 2 ? BIND_SHORTCUTS : BIND_BUTTONS;
        for (int i = 0; i < n; i++) {
            if (!is(c->player == 2 ? cyc_shortcut_key(i) : cyc_button_key(i))) continue;
            int code = 0;
            if (c->sec == S_KEYS ? !cyc_key_parse(val, &code) : !cyc_pad_parse(val, &code))
                return false;
            (c->sec == S_KEYS ? pairs[i].key : pairs[i].pad) = code;
        }
        return true;
    }
    case S_GAME:
        if (is("ViewMode")) return set_int(&s->ViewMode, 0, 2);
        if (ext && ext->load) ext->load(ext->context, key, val);
        return true;
    case S_NONE:
        return true;
    }
    return true;
}

bool cyc_settings_load(UserSettings *out, const char *path, FILE *errors,
                       const SettingsExtension *ext) {
    FILE *f = fopen(path, "r");
    if (!f) return false;
    // Read into a copy: a file that fails part-way (a folder of that name, an I/O error)
    // leaves the record as it was and counts as unreadable.
    UserSettings copy = *out;
    UserSettings *s = &copy;
    char buf[1024];
    int line_no = 0;
    Ctx c = {S_NONE, 0};
    while (fgets(buf, sizeof buf, f)) {
        size_t len = strlen(buf);
        // A line longer than the buffer: the rest is dropped, the line counts once.
        if (len == sizeof buf - 1 && buf[len - 1] != '\n') {
            int ch;
            while ((ch = fgetc(f)) != EOF && ch != '\n') {
            }
        }
        line_no++;
        char *t = trim(buf);
        if (!*t || *t == '#' || *t == ';') continue;
        if (*t == '[') {
            char *end = strchr(t, ']');
            if (end) *end = 0;
            parse_section(t + 1, &c);
            continue;
        }
        char *eq = strchr(t, '=');
        if (!eq) continue;
        *eq = 0;
        char *key = trim(t), *val = trim(eq + 1);
        if (!apply_key(s, &c, key, val, ext) && errors)
            fprintf(errors, "%s:%d: cannot read %s = %s (kept the default)\n", path, line_no, key,
                    val);
    }
    int err = ferror(f) ? errno : 0;
    fclose(f);
    if (err) {
        errno = err;
        return false;
    }
    *out = copy;
    return true;
}

char *cyc_settings_text(const UserSettings *s, const SettingsExtension *ext, size_t *length) {
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    if (!f) return nullptr;
    fputs("# Pelquin cycle-backend settings: the launcher, the in-game menu and the\n"
          "# window write this file. Keys are SDL key and controller names.\n",
          f);
    fprintf(f, "[Display]\nWindowScale = %d\nFullscreen = %d\nIntegerScale = %d\n"
               "LinearFilter = %d\nVSync = %d\n",
            s->WindowScale, s->Fullscreen, s->IntegerScale, s->LinearFilter, s->VSync);
    fprintf(f, "HdPackEnabled = %d\nHdPackDir = %s\n", s->HdPackEnabled, s->HdPackDir);
    fprintf(f, "[Audio]\nEnabled = %d\nVolume = %d\n", s->AudioEnabled, s->Volume);
    fputs("[Input]\n", f);
    for (int p = 0; p < 2; p++)
        fprintf(f, "Player%dSource = %d\nPlayer%dDevice = %s\nPlayer%dDeadzone = %d\n", p + 1,
                s->input.source[p], p + 1, s->input.device[p], p + 1, s->input.deadzone[p]);
    fprintf(f, "[Launcher]\nSkipLauncher = %d\n", s->SkipLauncher);
    fprintf(f, "[Rewind]\nEnabled = %d\nDepth = %d\nInterval = %d\n", s->RewindEnabled, s->Depth,
            s->Interval);
    fprintf(f, "[Netplay]\nPlayerName = %s\n", s->PlayerName);
    fprintf(f, "[Zapper]\nMouse = %d\nCrosshair = %d\n", s->ZapperMouse, s->Crosshair);
    fputs("[FDS]\n# on, off, or default (the game's own setting)\n", f);
    for (const auto &row : HLE_AXES) {
        i8 v = row.byte_index == 0 ? s->AutoSwap : s->FastLoad;
        fprintf(f, "%s = %s\n", row.key, v == 1 ? "on" : v == 0 ? "off" : "default");
    }
    fprintf(f, "# the FDS BIOS file, any name (checked by size and CRC); empty: the launcher "
               "asks for it\nBios = %s\n",
            s->Bios);
    char name[128];
    for (int p = 0; p < 2; p++) {
        fprintf(f, "[Keyboard.Player%d]\n", p + 1);
        for (int i = 0; i < BIND_BUTTONS; i++) {
            cyc_key_text(s->input.buttons[p][i].key, name, sizeof name);
            fprintf(f, "%s = %s\n", cyc_button_key(i), name);
        }
        fprintf(f, "[Gamepad.Player%d]\n", p + 1);
        for (int i = 0; i < BIND_BUTTONS; i++) {
            cyc_pad_text(s->input.buttons[p][i].pad, name, sizeof name);
            fprintf(f, "%s = %s\n", cyc_button_key(i), name);
        }
    }
    fputs("[Keyboard.Shortcuts]\n", f);
    for (int i = 0; i < BIND_SHORTCUTS; i++) {
        cyc_key_text(s->input.shortcuts[i].key, name, sizeof name);
        fprintf(f, "%s = %s\n", cyc_shortcut_key(i), name);
    }
    fputs("[Gamepad.Shortcuts]\n", f);
    for (int i = 0; i < BIND_SHORTCUTS; i++) {
        cyc_pad_text(s->input.shortcuts[i].pad, name, sizeof name);
        fprintf(f, "%s = %s\n", cyc_shortcut_key(i), name);
    }
    fprintf(f, "[Game]\nViewMode = %d\n", s->ViewMode);
    if (ext && ext->save) ext->save(ext->context, f);
    if (fclose(f) != 0) {
        free(text);
        return nullptr;
    }
    *length = size;
    return text;
}

bool cyc_settings_save(const UserSettings *s, const char *path, const SettingsExtension *ext) {
    size_t length = 0;
    char *text = cyc_settings_text(s, ext, &length);
    if (!text) return false;
    char err[256];
    bool ok = pq_write_file_atomic(path, text, length, true, err, sizeof err);
    free(text);
    return ok;
}
