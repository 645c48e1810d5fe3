// pelquin_gen: translates chosen 4 KB PRG slots of a cartridge image into native chunk
// functions, with their entry bitmaps, the VIEWS rows, PRG_CODE_BYTES and the build constants
// (identity digests computed with the runtime's own parser and the host's key serialisation).
//
//   pelquin_gen --rom FILE --out DIR [--slots 1F:7,...|power-on] [--name N] [--display T]
//               [--seed MISSLOG]... [--capture CAPLOG] [--hook [NAME=]ADDR]... [--console N]
#include "core/cart/cart.h"
#include "host/identity.h"
#include "runtime/native_ident.h"
#include "tools/gen.h"
#include "tools/gen_ops.h"
#include "tools/gen_out.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static bool read_file(const char *path, std::vector<u8> &out) {
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    u8 buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// Miss-log lines ("4k:BANK:ADDR COUNT", "BANK16:ADDR COUNT", "ADDR COUNT") as (bank, address);
// a bank of -1 matches any bank at that slot.
static void read_seeds(const char *path, std::vector<std::pair<int, u16>> &seeds) {
    FILE *f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "pelquin_gen: cannot read seed file %s\n", path);
        exit(2);
    }
    char line[256];
    while (fgets(line, sizeof line, f)) {
        if (line[0] == '#') continue;
        unsigned bank, addr;
        if (sscanf(line, "4k:%x:%x", &bank, &addr) == 2) {
            if (addr >= 0x8000 && addr <= 0xFFFF) seeds.push_back({(int)bank, (u16)addr});
        } else if (sscanf(line, "%x:%x", &bank, &addr) == 2) {
            if (addr >= 0x8000 && addr <= 0xFFFF)
                seeds.push_back({(int)(bank * 4 + ((addr >> 12) & 3)), (u16)addr});
        } else if (sscanf(line, "%x", &addr) == 1 && addr >= 0x8000 && addr <= 0xFFFF) {
            seeds.push_back({-1, (u16)addr});
        }
    }
    fclose(f);
}

// Board register windows: a store reaching one may remap PRG, so chunks leave after it.
static void board_window(u16 mapper, GenOptions &opt) {
    switch (mapper) {
    case 0: break; // NROM: no registers
    case 80: case 207: case 82: case 552:
        opt.window_lo = 0x7EF0, opt.window_hi = 0x7EFF;
        break;
    default: // unknown layout: every cartridge address may be a register
        opt.window_lo = 0x4020, opt.window_hi = 0xFFFF;
        break;
    }
}

// A hook site: "ADDR" (an unnamed site) or "NAME=ADDR", the address in hexadecimal ($ or 0x
// allowed) within $8000-$FFFF; anything else ends the run, so a mistyped site never builds.
static void add_hook(const char *text, GenJob &job) {
    const char *eq = strchr(text, '=');
    std::string name = eq ? std::string(text, (size_t)(eq - text)) : "";
    const char *a = eq ? eq + 1 : text;
    if (*a == '$') a++;
    else if (a[0] == '0' && (a[1] == 'x' || a[1] == 'X')) a += 2;
    char *end = nullptr;
    unsigned long v = *a ? strtoul(a, &end, 16) : 0;
    if (!*a || *end || v < 0x8000 || v > 0xFFFF || (eq && name.empty())) {
        fprintf(stderr, "pelquin_gen: --hook %s: a hook site is ADDR or NAME=ADDR, ADDR hexadecimal in 8000-FFFF\n",
                text);
        exit(2);
    }
    job.opt.hook_sites.push_back((u16)v);
    job.hook_names.push_back(name);
}

static void usage() {
    fprintf(stderr, "usage: pelquin_gen --rom FILE --out DIR [--slots BANK:SLOT,...|power-on] [--name NAME]\n"
                    "       [--display TEXT] [--seed MISSLOG]... [--capture CAPLOG] [--hook [NAME=]ADDR]... [--console N]\n");
    exit(2);
}

int main(int argc, char **argv) {
    GenJob job;
    const char *rom = nullptr, *slots = "power-on";
    std::vector<std::pair<int, u16>> seeds;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (i + 1 >= argc) usage();
        const char *v = argv[++i];
        if (a == "--rom") rom = v;
        else if (a == "--out") job.out_dir = v;
        else if (a == "--slots") slots = v;
        else if (a == "--name") job.name = v;
        else if (a == "--display") job.display = v;
        else if (a == "--seed") read_seeds(v, seeds);
        else if (a == "--capture") job.capture = v;
        else if (a == "--hook") add_hook(v, job);
        else if (a == "--console") job.console = atoi(v);
        else usage();
    }
    if (!rom || job.out_dir.empty()) usage();
    if (job.display.empty()) job.display = job.name;
    job.rom_name = strrchr(rom, '/') ? strrchr(rom, '/') + 1 : rom;

    std::vector<u8> image;
    if (!read_file(rom, image)) {
        fprintf(stderr, "pelquin_gen: cannot read %s\n", rom);
        return 2;
    }
    CartImageInfo info{};
    if (!nes_cart_image(image.data(), image.size(), &info)) {
        fprintf(stderr, "pelquin_gen: %s: not a usable iNES or NES 2.0 image\n", rom);
        return 2;
    }
    if (info.header_size + info.prg_rom_size > image.size()) {
        fprintf(stderr, "pelquin_gen: %s: PRG ROM runs past the end of the file\n", rom);
        return 2;
    }
    job.prg.assign(image.begin() + (long)info.header_size, image.begin() + (long)(info.header_size + info.prg_rom_size));
    job.prg_hash = cyc_fnv1a32(job.prg.data(), job.prg.size());
    // The host's own key serialisation: the digest the identity check recomputes.
    job.cart_hash = host_cart_digest(&info, info.nes2, info.timing);
    board_window(info.mapper, job.opt);

    // The slots to translate.
    u32 banks = (u32)job.prg.size() / 4096;
    if (strcmp(slots, "power-on") == 0) {
        // NROM's fixed layout: 4 KB bank (slot mod banks) at every slot.
        if (info.mapper != 0) {
            fprintf(stderr, "pelquin_gen: %s: board %u switches banks; name the slots with --slots BANK:SLOT\n", rom,
                    info.mapper);
            return 2;
        }
        for (u32 s = 0; s < 8; s++) job.pairs.push_back({s % banks, s});
    } else {
        for (const char *p = slots; *p;) {
            unsigned bank, slot;
            int used = 0;
            if (sscanf(p, "%x:%u%n", &bank, &slot, &used) != 2 || slot > 7) usage();
            job.pairs.push_back({bank, slot});
            p += used;
            if (*p == ',') p++;
        }
    }
    for (auto &pr : job.pairs) {
        if (pr.first >= banks || pr.first > 31) {
            fprintf(stderr, "pelquin_gen: PRG bank %02X is outside this image's %u banks (native code covers banks 0-31)\n",
                    pr.first, banks);
            return 2;
        }
    }
    for (auto &sd : seeds) job.seeds.push_back(sd);
    return gen_run(job);
}
