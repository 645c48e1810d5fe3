// The runtime program with disk images: a synthetic BIOS (its identity named by a side file)
// that asks for one disk ID at start-up, the way the real BIOS does before loading.
#include "../host/png_reader.h"
#include "../host/run_program.h"
#include "core/crc.h"
#include "fds_test_images.h"
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string bytes(const std::vector<u8> &v) { return std::string(v.begin(), v.end()); }

// $E000: set the ID pointer at $00/$01 to $0200 and copy the wanted ID there, then JSR to the
// check at $E100 (the anchor is the JSR at $E018) once every 256 frames.
std::vector<u8> synthetic_bios(int wanted_side) {
    std::vector<u8> b(8192, 0);
    const u8 code[] = {0x78, 0xD8, 0xA2, 0xFF, 0x9A, 0xA9, 0x00, 0x85, 0x00, 0xA9, 0x02, 0x85,
                       0x01, 0xA2, 0x09, 0xBD, 0x00, 0xE2, 0x9D, 0x00, 0x02, 0xCA, 0x10, 0xF7,
                       0x20, 0x00, 0xE1, 0xA0, 0x00, 0x2C, 0x02, 0x20, 0x10, 0xFB, 0x88, 0xD0,
                       0xF8, 0x4C, 0x18, 0xE0};
    std::copy(code, code + sizeof code, b.begin());
    b[0x100] = 0x60; // RTS
    b[0x101] = 0x40; // RTI
    std::vector<u8> id = side_id(wanted_side);
    std::copy(id.begin(), id.end(), b.begin() + 0x200);
    const u8 vectors[] = {0x01, 0xE1, 0x00, 0xE0, 0x01, 0xE1};
    std::copy(vectors, vectors + 6, b.begin() + 0x1FFA);
    return b;
}

// The RAM Adapter BIOS's own form of the check: the JSR $E6E3 at $E445, and the BIOS's size
// and CRC-32, reached by four filler bytes at $E300 (CRC-32 is affine in the data, so the
// filler comes from a 32 x 32 system over GF(2)).
std::vector<u8> bios_with_default_identity(int wanted_side) {
    std::vector<u8> b = synthetic_bios(wanted_side);
    const u8 jump[] = {0x4C, 0x45, 0xE4}; // the start-up code goes on at $E445
    std::copy(jump, jump + 3, b.begin() + 0x18);
    const u8 check[] = {0x20, 0xE3, 0xE6, 0xA0, 0x00, 0x2C, 0x02, 0x20, 0x10,
                        0xFB, 0x88, 0xD0, 0xF8, 0x4C, 0x45, 0xE4};
    std::copy(check, check + sizeof check, b.begin() + 0x445);
    b[0x6E3] = 0x60;
    auto crc_with = [&](u32 x) {
        for (int i = 0; i < 4; i++) b[0x300 + i] = (u8)(x >> (8 * i));
        return cyc_crc32(b.data(), b.size());
    };
    u32 base = crc_with(0);
    u32 col[32];
    for (int i = 0; i < 32; i++) col[i] = crc_with(1u << i) ^ base;
    // Solve sum(x_i col_i) = target ^ base by elimination on the columns.
    u32 want = 0x5E607DCFu ^ base, x = 0;
    u32 basis[32] = {}, combo[32] = {};
    for (int i = 0; i < 32; i++) {
        u32 v = col[i], c = 1u << i;
        for (int bit = 31; bit >= 0 && v; bit--) {
            if (!(v >> bit & 1)) continue;
            if (!basis[bit]) {
                basis[bit] = v, combo[bit] = c;
                v = 0;
            } else {
                v ^= basis[bit], c ^= combo[bit];
            }
        }
    }
    for (int bit = 31; bit >= 0; bit--)
        if (want >> bit & 1 && basis[bit]) want ^= basis[bit], x ^= combo[bit];
    crc_with(x);
    return b;
}

struct Fixture {
    std::string dir, bios, disk;
};

Fixture make(int wanted_side, bool side_file = true) {
    Fixture f;
    f.dir = temp_folder();
    f.bios = f.dir + "/bios.rom";
    f.disk = f.dir + "/game.fds";
    std::vector<u8> b = synthetic_bios(wanted_side);
    write_file(f.bios, bytes(b));
    if (side_file) {
        char toml[200];
        snprintf(toml, sizeof toml, "crc32 = \"0x%08X\"\nhle_id_check = 0xE018\nhle_id_pointer = 0x00\n",
                 cyc_crc32(b.data(), b.size()));
        write_file(f.dir + "/bios.toml", toml);
    }
    write_file(f.disk, bytes(id_image(2)));
    return f;
}

ProgramResult run(const Fixture &f, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--frames", "40", "--fds-bios", f.bios};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(f.disk);
    return run_program(runtime_program(), args, f.dir, 120);
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

TEST(HostDisk, AutoSwapFindsTheWantedSide) {
    Fixture f = make(1);
    ProgramResult r = run(f, {"--fds-hle", "auto-swap"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "fds hle: auto-swap on (cli), fast-load off (default)\n")) << r.out;
    EXPECT_TRUE(has(r.out, "fds: " + f.disk + ", 2 sides, BIOS " + f.bios)) << r.out;
    EXPECT_TRUE(has(r.out, "drive loaded\n")) << r.out;
    EXPECT_TRUE(has(r.out, "fds: side 1 in the drive at exit, 0 disk bytes written, 0 disk saves "
                           "written (no --save-file: in memory only)"))
        << r.out;
    EXPECT_TRUE(has(r.out, "fds hle: HLE SWAP; 1 disk-ID request seen, 1 auto swap, 0 disk bumps"))
        << r.out;
    // Without the HLE the ID is still seen, and the drive keeps its side.
    r = run(f, {});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "fds: side 0 in the drive at exit")) << r.out;
    EXPECT_TRUE(has(r.out, "fds hle: HLE OFF; 1 disk-ID request seen, 0 auto swaps")) << r.out;
    EXPECT_FALSE(has(r.out, "fds hle: auto-swap")) << "nothing asked, no resolution line";
}

TEST(HostDisk, TheBiosOwnCheckNeedsNoSideFile) {
    Fixture f = make(1, false);
    std::vector<u8> b = bios_with_default_identity(1);
    ASSERT_EQ(cyc_crc32(b.data(), b.size()), 0x5E607DCFu);
    write_file(f.bios, bytes(b));
    ProgramResult r = run(f, {"--fds-hle", "all"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "(CRC32 5E607DCF), drive loaded\n")) << r.out;
    EXPECT_TRUE(has(r.out, "fds: side 1 in the drive at exit")) << r.out;
    EXPECT_TRUE(has(r.out, "fds hle: HLE SWAP FAST; 1 disk-ID request seen, 1 auto swap")) << r.out;
}

TEST(HostDisk, ANativeBuildOfACartridgeLoadsThenRefusesTheDisk) {
    std::string prog = binary_dir() + "/tests/pelquin_native_accuracycoin";
    if (access(prog.c_str(), X_OK) != 0) GTEST_SKIP() << "no native test build at " << prog;
    Fixture f = make(0);
    ProgramResult r = run_program(prog, {"--frames", "1", "--fds-bios", f.bios, f.disk}, f.dir, 60);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(has(r.out, "drive loaded\n")) << r.out;
    EXPECT_TRUE(has(r.err, "Cartridge metadata differs from the compiled program; regenerate native "
                           "code\n"))
        << r.err;
}

TEST(HostDisk, ScriptedEjectAndInsert) {
    Fixture f = make(0);
    ProgramResult r = run(f, {"--fds-event", "10:eject", "--fds-event", "12:eject",
                              "--fds-event", "20:insert", "--fds-event", "21:select=1"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "[cyc disk] f=10 eject\n"
                           "[cyc disk] f=12 eject (drive already empty)\n"
                           "[cyc disk] f=20 insert side 0\n"
                           "[cyc disk] f=21 select side 1 (refused: drive not empty or no such "
                           "side)\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "fds: side 0 in the drive at exit")) << r.out;
    // Sides print signed: an empty drive is side -1.
    r = run(f, {"--fds-event", "10:eject"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "fds: side -1 in the drive at exit, ")) << r.out;
}

TEST(HostDisk, DiskActionShowsAToast) {
    Fixture f = make(0);
    std::string present = f.dir + "/p.png";
    ProgramResult r = run(f, {"--fds-event", "5:action", "--present-out", present});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "[cyc disk] f=5 disk action: peek (side 0, target -1)\n")) << r.out;
    std::string file = read_file(present);
    PngDecoded img = png_decode((const u8 *)file.data(), file.size());
    ASSERT_TRUE(img.ok) << img.why;
    ASSERT_EQ(img.width, 256u);
    // The toast's top edge (row 6) in its colour, centred.
    int edges = 0;
    for (int x = 0; x < 256; x++) edges += img.argb[6 * 256 + x] == 0xFFFFD25Au;
    EXPECT_GT(edges, 40) << "the toast is up for 3 seconds after the press";
}

u32 le32_at(const std::string &b, size_t at) {
    return (u32)(u8)b[at] | (u32)(u8)b[at + 1] << 8 | (u32)(u8)b[at + 2] << 16 |
           (u32)(u8)b[at + 3] << 24;
}

// A disk run's frame log ends every record with the RAM adapter's sound unit (171 bytes, its
// size in the record header). The BIOS here fills the wave table with 0..63, sets the volume
// gain to 32 and the wave frequency to $100, then puts its NMI count into the frequency's low
// byte every frame, so each record shows that frame's sound state.
TEST(HostDisk, FrameLogCarriesTheDiskSoundRecord) {
    Fixture f = make(0);
    std::vector<u8> b(8192, 0);
    const u8 code[] = {
        0x78, 0xD8, 0xA2, 0xFF, 0x9A,             // SEI CLD LDX #$FF TXS
        0xA9, 0x80, 0x8D, 0x89, 0x40,             // wave table writable
        0xA2, 0x3F, 0x8A, 0x9D, 0x40, 0x40, 0xCA, // wave[X] = X, X = 63..0
        0x10, 0xF9,                               //
        0xA9, 0x00, 0x8D, 0x89, 0x40,             // master volume 0, table closed
        0xA9, 0xA0, 0x8D, 0x80, 0x40,             // volume envelope off, gain 32
        0xA9, 0x00, 0x85, 0x00, 0x8D, 0x82, 0x40, // NMI count 0, frequency $100
        0xA9, 0x01, 0x8D, 0x83, 0x40,             //
        0x2C, 0x02, 0x20, 0x10, 0xFB,             // two vertical blanks
        0x2C, 0x02, 0x20, 0x10, 0xFB,             //
        0xA9, 0x80, 0x8D, 0x00, 0x20,             // NMI on
        0x4C, 0x38, 0xE0,                         // $E038: JMP $E038
    };
    std::copy(code, code + sizeof code, b.begin());
    const u8 nmi[] = {0xE6, 0x00, 0xA5, 0x00, 0x8D, 0x82, 0x40, 0x40}; // $E040: INC $00 ... RTI
    std::copy(nmi, nmi + sizeof nmi, b.begin() + 0x40);
    const u8 vectors[] = {0x40, 0xE0, 0x00, 0xE0, 0x47, 0xE0};
    std::copy(vectors, vectors + 6, b.begin() + 0x1FFA);
    write_file(f.bios, bytes(b));
    char toml[64];
    snprintf(toml, sizeof toml, "crc32 = 0x%08X\n", cyc_crc32(b.data(), b.size()));
    write_file(f.dir + "/bios.toml", toml);
    const int frames = 12;
    std::string log = f.dir + "/f.log";
    ProgramResult r = run_program(runtime_program(),
                                  {"--frames", std::to_string(frames), "--fds-bios", f.bios,
                                   "--frame-log", log, f.disk},
                                  f.dir, 120);
    ASSERT_EQ(r.code, 0) << r.err;
    std::string l = read_file(log);
    ASSERT_GE(l.size(), 12u + 36u);
    EXPECT_EQ(l.substr(0, 8), "CYCFRAME");
    EXPECT_EQ(le32_at(l, 8), 2u);
    size_t at = 12;
    u64 last_cycles = 0;
    int nmi_seen = -1;
    for (int k = 0; k < frames; k++) {
        SCOPED_TRACE("record " + std::to_string(k));
        ASSERT_LE(at + 36, l.size());
        EXPECT_EQ(le32_at(l, at), (u32)k);
        u64 cycles = le32_at(l, at + 4) | (u64)le32_at(l, at + 8) << 32;
        EXPECT_GT(cycles, last_cycles);
        last_cycles = cycles;
        u32 nt = le32_at(l, at + 16), wram = le32_at(l, at + 20), chr = le32_at(l, at + 24);
        EXPECT_EQ(le32_at(l, at + 12), 2048u);
        EXPECT_EQ(wram, 32768u) << "the RAM adapter's RAM";
        EXPECT_EQ(chr, 8192u);
        EXPECT_EQ(le32_at(l, at + 28), 122880u);
        ASSERT_EQ(le32_at(l, at + 32), 171u) << "the disk audio record's size";
        size_t audio = at + 36 + 32 + 256 + 2048 + nt + wram + chr + 122880;
        ASSERT_LE(audio + 171, l.size());
        const u8 *a = (const u8 *)l.data() + audio;
        EXPECT_EQ(a[1], 32) << "volume gain";
        EXPECT_EQ(a[2], 1) << "volume envelope off";
        EXPECT_EQ(a[5], 0x01) << "wave frequency, high part";
        EXPECT_EQ(a[98], 0) << "master volume";
        for (int i = 0; i < 64; i++) EXPECT_EQ(a[107 + i], i) << "wave table " << i;
        // From the first NMI on, the frequency's low byte counts the frames.
        if (nmi_seen < 0 && a[4] != 0) nmi_seen = k - a[4] + 1;
        if (nmi_seen >= 0) {
            EXPECT_EQ(a[4], (u8)(k - nmi_seen + 1)) << "NMI count";
        }
        at = audio + 171;
    }
    EXPECT_EQ(at, l.size()) << "the records fill the file";
    EXPECT_GE(nmi_seen, 0) << "the NMI ran";
    EXPECT_NE(system(("rm -rf " + f.dir).c_str()), -1);
}

TEST(HostDisk, AMissingDiskSaveIsAnnounced) {
    Fixture f = make(0);
    std::string save = f.dir + "/game.fdssave";
    ProgramResult r = run(f, {"--save-file", save});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "fds: no disk save yet at " + save + "; writes will be saved there\n"))
        << r.out;
    EXPECT_EQ(read_file(save), "") << "the BIOS wrote nothing, so nothing is saved";
}

TEST(HostDisk, RefusalsTable) {
    Fixture f = make(0);
    Fixture nobios = make(0, false);
    std::string foreign = f.dir + "/foreign.fdssave";
    write_file(foreign, "PQFDSAV\x1a" + std::string(36, '\0'));
    std::string before = read_file(foreign);
    // 256 headerless sides: past the 255 a disk save can number.
    std::string many = f.dir + "/many.fds";
    write_file(many, std::string("\x01*NINTENDO-HVC*", 15));
    EXPECT_EQ(truncate(many.c_str(), 65500 * 256), 0);
    const struct {
        const char *name;
        std::vector<std::string> args;
        std::string last_line;
    } rows[] = {
        {"a BIOS without its identity", {"--frames", "1", "--fds-bios", nobios.bios, nobios.disk},
         nobios.bios + " (--fds-bios) is not the FDS BIOS: 8192 bytes, CRC32 "},
        {"an unreadable BIOS", {"--frames", "1", "--fds-bios", f.dir + "/none.rom", f.disk},
         "Cannot read the FDS BIOS " + f.dir + "/none.rom (--fds-bios).\n"},
        {"an unknown HLE word", {"--frames", "1", "--fds-bios", f.bios, "--fds-hle", "turbo", f.disk},
         "--fds-hle: unknown word at 'turbo' (auto-swap, fast-load, all, off)\n"},
        {"the save is the image", {"--frames", "1", "--fds-bios", f.bios, "--save-file", f.disk, f.disk},
         f.disk + " is the disk image; saves never write the image\n"},
        {"save and export collide",
         {"--frames", "1", "--fds-bios", f.bios, "--save-file", f.dir + "/s", "--fds-export-ips",
          f.dir + "/s", f.disk},
         "the disk save and --fds-export-ips must be different files\n"},
        {"a corrupt disk save", {"--frames", "1", "--fds-bios", f.bios, "--save-file", foreign, f.disk},
         "disk save " + foreign +
             " is corrupt or truncated; not applied, left as it is (move it away to start from "
             "the image)\n"},
        {"more than 255 sides", {"--frames", "1", "--fds-bios", f.bios, many},
         "cannot load disk image " + many + ": more than 255 sides\n"},
        {"PAL", {"--frames", "1", "--fds-bios", f.bios, "--region", "pal", f.disk},
         "PAL timing is not supported for FDS\n"},
        {"spam", {"--spam", "0", "0", "--fds-bios", f.bios, f.disk}, "--acccoin/--spam need a cartridge\n"},
    };
    for (const auto &r : rows) {
        ProgramResult p = run_program(runtime_program(), r.args, f.dir, 60);
        EXPECT_EQ(p.code, 2) << r.name;
        EXPECT_TRUE(has(p.err, r.last_line)) << r.name << "\n" << p.err;
    }
    EXPECT_EQ(read_file(foreign), before) << "a refused save is left as it is";
    EXPECT_NE(system(("rm -rf " + f.dir + " " + nobios.dir).c_str()), -1);
}

} // namespace
