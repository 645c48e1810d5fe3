// The loader as one table of headers: sizes and exponents, iNES RAM defaults, acceptance
// rules; then the refusal guarantee and the known-dumps passes with a table of our own and
// with the real one when the build carries it.
#include "../boards/board_test_image.h"
#include "boards/board.h"
#include "core/cart/cart.h"
#include "core/crc.h"
#include "core/cart/known_dumps.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One table row: a header for test_image and what the loader must make of it. Sizes here are in
// bytes, the header's ROM sizes in KB. The values after ok are compared only when ok is true, so
// refused rows leave them at zero. The mapper 77 row expects four_screen 1 although its flags6 is
// 0: the board sets it, not the header.
struct LoadCase {
    const char *name;
    TestHeader h;
    bool ok;
    u32 prg_ram = 0, prg_nvram = 0, chr_ram = 0; // expected when ok
    u8 four_screen = 0;
};

// mapper, prg_kb, chr_kb, flags6, nes2, sub, byte8, byte10, byte11, console, timing
const LoadCase kCases[] = {
    {"nrom", {0, 32, 8}, true, 0, 0, 0, 0},
    {"nrom chr ram", {0, 16, 0}, true, 0, 0, 8192, 0},
    {"mmc1 default 32K", {1, 128, 0}, true, 32768, 0, 8192, 0},
    {"mmc1 battery", {1, 128, 0, 2}, true, 0, 32768, 8192, 0},
    {"mmc1 byte8", {1, 128, 0, 0, false, 0, 1}, true, 8192, 0, 8192, 0},
    {"mmc5 64K", {5, 128, 128}, true, 65536, 0, 0, 0},
    {"mmc3 8K", {4, 128, 128}, true, 8192, 0, 0, 0},
    {"namco163 no battery", {19, 128, 128}, true, 0, 0, 0, 0},
    {"namco163 battery", {19, 128, 128, 2}, true, 0, 8192, 0, 0},
    {"bnrom small chr", {34, 128, 0}, true, 0, 0, 8192, 0},
    {"nina001 chr 16K", {34, 64, 16}, true, 8192, 0, 0, 0},
    {"datach battery", {157, 128, 0, 2}, true, 0, 128, 8192, 0},
    {"ba-jump2", {153, 512, 0}, true, 0, 8192, 8192, 0},
    {"lz93d50 x24c01", {159, 128, 128}, true, 0, 128, 0, 0},
    {"fcg battery", {16, 128, 128, 2}, true, 0, 256, 0, 0},
    {"fcg no battery", {16, 128, 128}, true, 0, 0, 0, 0},
    {"x1-005 ram", {80, 128, 128}, true, 128, 0, 0, 0},
    {"x1-005 battery", {80, 128, 128, 2}, true, 0, 128, 0, 0},
    {"x1-017 ram", {82, 128, 128}, true, 5120, 0, 0, 0},
    {"cprom", {13, 32, 0}, true, 0, 0, 16384, 0},
    {"oeka kids", {96, 128, 0}, true, 0, 0, 32768, 0},
    {"tqrom", {119, 128, 64}, true, 0, 0, 8192, 0},
    {"lrog017", {77, 128, 32}, true, 0, 0, 8192, 1},
    {"namco175 no battery", {210, 128, 128}, true, 0, 0, 0, 0},
    {"nes2 nvram nibble", {4, 128, 128, 0, true, 0, 0, 0x70}, true, 0, 8192, 0, 0},
    {"nes2 chr ram nibble", {2, 128, 0, 0, true, 0, 0, 0, 0x07}, true, 0, 0, 8192, 0},
    {"vs system", {0, 32, 8, 0, false, 0, 0, 0, 0, 1}, false},
    {"playchoice", {0, 32, 8, 0, false, 0, 0, 0, 0, 2}, false},
    {"dendy", {0, 32, 8, 0, true, 0, 0, 0, 0, 0, 3}, false},
    {"unsupported mapper", {123, 32, 8}, false},
    {"disk adapter", {20, 32, 8}, false},
    {"prg ram over 128K", {4, 128, 128, 0, true, 0, 0, 0x0C}, false},
    {"chr rom and ram", {4, 128, 128, 0, true, 0, 0, 0, 0x07}, false},
    {"chr ram missing", {2, 128, 0, 0, true}, false},
    {"mmc1 sub1 wrong", {1, 128, 0, 0, true, 1, 0, 0x07, 0x07}, false},
    {"mmc1 sub1 surom", {1, 512, 0, 0, true, 1, 0, 0x07, 0x07}, true, 8192, 0, 8192, 0},
    {"mmc1 sub6", {1, 128, 0, 0, true, 6, 0, 0x07, 0x07}, false},
    {"mmc1 four-screen", {1, 128, 0, 8}, false},
    {"mmc3 sub1", {4, 128, 128, 0, true, 1}, false},
    {"uxrom sub2", {2, 128, 0, 0, true, 2, 0, 0, 0x07}, true, 0, 0, 8192, 0},
    {"uxrom sub3", {2, 128, 0, 0, true, 3, 0, 0, 0x07}, false},
    {"ntdec 64K", {40, 64, 8}, true, 0, 0, 0, 0},
    {"ntdec 32K", {40, 32, 8}, false},
    {"cnrom protect sub4", {185, 32, 8, 0, true, 4}, true, 0, 0, 0, 0},
    {"cnrom protect 16K chr", {185, 32, 16}, false},
    {"x1-005 four-screen", {80, 128, 128, 8}, false},
    {"irem78 sub2", {78, 128, 128, 0, true, 2}, false},
    {"tqrom four-screen", {119, 128, 64, 8}, false},
    {"tqrom chr 128K", {119, 128, 128}, false},
    {"lrog017 prg 1M", {77, 1024, 32}, false},
    {"oeka kids chr rom", {96, 128, 8}, false},
};

// Copies the raw bytes of hw_cart, then the contents of its PRG buffer (4 KB pages) and CHR buffer
// (1 KB pages). The struct bytes include the two buffer pointers, so a buffer that was reallocated
// with equal contents still makes two snapshots differ.
std::vector<u8> snapshot_cart() {
    std::vector<u8> s((const u8 *)&hw_cart, (const u8 *)&hw_cart + sizeof hw_cart);
    if (hw_cart.prg) s.insert(s.end(), hw_cart.prg, hw_cart.prg + hw_cart.prg_pages * 4096);
    if (hw_cart.chr) s.insert(s.end(), hw_cart.chr, hw_cart.chr + hw_cart.chr_pages * 1024);
    return s;
}

// Loads an image into the global hw_cart. The error text starts empty, so a refusal that gives no
// reason reaches the caller as an empty string.
bool load(const std::vector<u8> &img, std::string *why = nullptr) {
    char err[200] = "";
    bool ok = cyc_load_ines(img.data(), img.size(), err, sizeof err);
    if (why) *why = err;
    return ok;
}

} // namespace

TEST(CartLoad, HeaderTable) {
    for (const LoadCase &c : kCases) {
        SCOPED_TRACE(c.name);
        std::string why;
        bool ok = load(test_image(c.h), &why);
        ASSERT_EQ(ok, c.ok) << why;
        if (!ok) {
            EXPECT_FALSE(why.empty());
            // The space after the number keeps a shorter number from matching the start of a
            // longer one: "mapper 12 " is not found in "mapper 123 ".
            if (!hw_cart_supports(c.h.mapper)) {
                EXPECT_NE(why.find("mapper " + std::to_string(c.h.mapper) + " "), std::string::npos)
                    << why;
            }
            // After a refusal hw_cart still holds the cartridge of an earlier row, so the checks
            // below would compare the wrong image.
            continue;
        }
        const CartImageInfo &in = hw_cart.info;
        EXPECT_EQ(in.mapper, c.h.mapper);
        EXPECT_EQ(in.prg_rom_size, c.h.prg_kb * 1024);
        EXPECT_EQ(in.chr_rom_size, c.h.chr_kb * 1024);
        EXPECT_EQ(in.prg_ram_size, c.prg_ram);
        EXPECT_EQ(in.prg_nvram_size, c.prg_nvram);
        EXPECT_EQ(in.chr_ram_size, c.chr_ram);
        EXPECT_EQ(in.four_screen, c.four_screen);
        // Volatile and battery-backed RAM share one size: the mapper 4 row with an NVRAM nibble
        // gives 0 + 8192.
        EXPECT_EQ(hw_cart.wram_size, c.prg_ram + c.prg_nvram);
        EXPECT_EQ(hw_cart.board, c.h.mapper);
        EXPECT_EQ(hw_cart.prg_size, c.h.prg_kb * 1024);
        // Set only when the header has no CHR ROM at all. The mapper 119 row has 64 KB of ROM plus
        // 8 KB of RAM and must read 0 here.
        EXPECT_EQ(hw_cart.chr_is_ram, c.h.chr_kb == 0);
    }
}

TEST(CartLoad, Nes2SizesAndExponents) {
    // 40 KB by exponent: (2 * 2 + 1) << 13, held in a 64 KB buffer with a zero tail.
    TestHeader t{0, 40, 8, 0, true};
    std::vector<u8> img = test_image(t);
    // In exponent form the upper six bits are the exponent and the lower two the multiplier, so
    // this byte gives 5 << 13 = 40960. The F in the low nibble of byte 9 selects that form for
    // PRG; the high nibble does the same for CHR.
    img[4] = 13 << 2 | 2;
    img[9] = 0x0F;
    ASSERT_TRUE(load(img));
    EXPECT_EQ(hw_cart.prg_size, 40960u);
    // 40 KB rounds up to the next power of two, 64 KB, which is 16 pages of 4 KB. prg_size keeps
    // the true size.
    EXPECT_EQ(hw_cart.prg_pages, 16u);
    for (u32 i = 40960; i < 65536; i++) ASSERT_EQ(hw_cart.prg[i], 0) << i;
    // test_image starts each 4 KB PRG page with its page number, so the last of the ten real
    // pages, 0 to 9, begins with 9.
    EXPECT_EQ(hw_cart.prg[9 * 4096], 9);

    // MSB nibbles: 0x102 x 16 KB of PRG is longer than the file.
    img = test_image({0, 32, 8, 0, true});
    img[9] = 0x01;
    img[4] = 0x02;
    EXPECT_FALSE(load(img));
    // Exponents out of range.
    img = test_image({0, 32, 8, 0, true});
    img[9] = 0x0F;
    // 108 is 27 << 2 with multiplier bits 0, which means 1 << 27 bytes, or 128 MB.
    img[4] = 108;
    EXPECT_FALSE(load(img));
    img[4] = 26 << 2 | 1; // 192 MB
    EXPECT_FALSE(load(img));
    // CHR by exponent: 8 KB = 1 << 13.
    img = test_image({0, 32, 8, 0, true});
    img[9] = 0xF0;
    // Multiplier bits 0 stand for a factor of 1. The low nibble of byte 9 is 0, so PRG is still
    // counted in 16 KB units.
    img[5] = 13 << 2;
    ASSERT_TRUE(load(img));
    EXPECT_EQ(hw_cart.info.chr_rom_size, 8192u);
    // Timing from byte 12.
    img = test_image({0, 32, 8, 0, true, 0, 0, 0, 0, 0, 1});
    ASSERT_TRUE(load(img));
    EXPECT_EQ(hw_cart.info.timing, 1);
}

TEST(CartLoad, TrainerAndShortFiles) {
    std::vector<u8> img = test_image({0, 16, 8, 4});
    // Flags6 value 4 announces a 512-byte trainer, which sits between the 16-byte header and PRG.
    // That makes header_size 528. The 0xEE filler would show up at prg[0] if the trainer were
    // taken for PRG data.
    img.insert(img.begin() + 16, 512, 0xEE);
    ASSERT_TRUE(load(img));
    EXPECT_EQ(hw_cart.info.header_size, 528u);
    EXPECT_EQ(hw_cart.prg[0], 0);
    EXPECT_EQ(hw_cart.prg[4096], 1);
    img = test_image({0, 32, 8});
    // One byte less than the header's sizes call for is enough for a refusal; the next check
    // passes 15 bytes, less than a whole header.
    img.pop_back();
    EXPECT_FALSE(load(img));
    EXPECT_FALSE(load(std::vector<u8>(img.begin(), img.begin() + 15)));
    img[3] = 0;
    EXPECT_FALSE(load(img));
    CartImageInfo info;
    EXPECT_EQ(nes_cart_image(nullptr, 0, &info), 0);
}

TEST(CartLoad, RefusalLeavesCartridgeByteIdentical) {
    ASSERT_TRUE(load(test_image({4, 128, 128})));
    // State changed after the load goes into the snapshot too. A loader that reset the board
    // registers before it had finished checking the new image would turn the 7 back into its start
    // value and fail the comparison.
    hw_cart.wram[5] = 0x5A;
    hw_cart.regs.reg[3] = 7;
    std::vector<u8> before = snapshot_cart();
    for (const LoadCase &c : kCases) {
        if (c.ok) continue;
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(load(test_image(c.h)));
        // Compared after each refusal, so the trace names the row that changed something. ASSERT
        // stops there, since later rows would differ as well.
        ASSERT_EQ(snapshot_cart(), before);
    }
    // The header itself is acceptable here; only the body is cut, to 984 of its 131072 bytes.
    std::vector<u8> truncated = test_image({1, 128, 0});
    truncated.resize(1000);
    EXPECT_FALSE(load(truncated));
    EXPECT_EQ(snapshot_cart(), before);
}

TEST(CartLoad, ChrBuffersAndExtraRam) {
    // TQROM with 40 KB of CHR ROM: a 64 KB rounded part, the 8 KB of CHR RAM behind it.
    ASSERT_TRUE(load(test_image({119, 128, 40})));
    // The page count covers the rounded ROM part only, 64 pages of 1 KB. CHR RAM starts right
    // behind it at 65536, while chr_size stays at the 40 KB of real ROM.
    EXPECT_EQ(hw_cart.chr_pages, 64u);
    EXPECT_EQ(hw_cart.chr_ram_offset, 65536u);
    EXPECT_EQ(hw_cart.chr_ram_size, 8192u);
    EXPECT_EQ(hw_cart.chr_size, 40960u);
    EXPECT_EQ(hw_cart.chr[39 * 1024], 39);
    EXPECT_EQ(hw_cart.chr[40 * 1024], 0);
    ASSERT_TRUE(load(test_image({0, 32, 0})));
    // Without CHR ROM the 8 KB of RAM is the whole CHR buffer, so both sizes describe the same
    // memory.
    EXPECT_EQ(hw_cart.chr_size, 8192u);
    EXPECT_EQ(hw_cart.chr_ram_size, 8192u);
    EXPECT_EQ(hw_cart.chr_pages, 8u);
    ASSERT_TRUE(load(test_image({153, 128, 0})));
    // This board's 8 KB of battery RAM starts as 0xFF, checked at its first and last byte.
    EXPECT_EQ(hw_cart.wram[0], 0xFF);
    EXPECT_EQ(hw_cart.wram[8191], 0xFF);
    ASSERT_TRUE(load(test_image({157, 128, 0, 2})));
    // Mapper 157 carries two EEPROMs, 256 and 128 bytes. Mapper 159 below has only the 128-byte
    // one, and size 0 marks the second as absent.
    EXPECT_EQ(hw_cart.eeprom[0].size, 256);
    EXPECT_EQ(hw_cart.eeprom[1].size, 128);
    EXPECT_EQ(hw_cart.eeprom[0].data[17], 0xFF);
    EXPECT_EQ(hw_cart.eeprom[1].scl, 1);
    ASSERT_TRUE(load(test_image({159, 128, 128})));
    EXPECT_EQ(hw_cart.eeprom[0].size, 128);
    EXPECT_EQ(hw_cart.eeprom[1].size, 0);
}

// ---- Known dumps -------------------------------------------------------------------------

namespace {

u32 s_table[256];

// Fills s_table for the reflected CRC-32, one entry per byte value. Entry 128, for example, shifts
// down to 1 in seven steps, and the eighth turns it into 0xEDB88320.
void crc_table() {
    for (u32 i = 0; i < 256; i++) {
        u32 c = i;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        s_table[i] = c;
    }
}

// Rewrites the last four bytes of data[0..n) so that its CRC-32 becomes `want`.
void forge_crc(u8 *data, size_t n, u32 want) {
    // Works from both ends: s is the CRC register after the first n - 4 bytes, t the register
    // needed at the end. The four bytes between must lead from s to t. Needs n >= 4, because n - 4
    // is unsigned.
    crc_table();
    u32 s = 0xFFFFFFFFu;
    for (size_t i = 0; i < n - 4; i++) s = s_table[(s ^ data[i]) & 0xFF] ^ (s >> 8);
    // CRC-32 inverts its register at the end, so the value to reach is the complement of the
    // wanted one.
    u32 t = ~want;
    int idx[4];
    for (int k = 3; k >= 0; k--) {
        // A step computes table[i] ^ (s >> 8), and the shift leaves the top byte zero. The top
        // byte of t therefore comes from the table entry alone, and since the 256 top bytes are
        // all different, exactly one index matches and the search ends.
        int i = 0;
        while ((s_table[i] >> 24) != (t >> 24)) i++;
        idx[k] = i;
        // Undoes the step. The low byte of the earlier register stays unknown and is filled with
        // 0, but four rounds use only the known top bytes.
        t = (t ^ s_table[i]) << 8;
    }
    for (int k = 0; k < 4; k++) {
        // The index is the low register byte XOR the data byte, so XOR with the register gives the
        // byte that selects idx[k].
        data[n - 4 + k] = (u8)((s ^ idx[k]) & 0xFF);
        s = s_table[idx[k]] ^ (s >> 8);
    }
}

// Installs a known-dumps table for the life of the object and puts the old one back in the
// destructor, which also runs when an ASSERT leaves the test early. It keeps only the pointer, so
// the rows must outlive it.
struct TableSwap {
    const KnownDumpRow *rows;
    u32 count;
    TableSwap(const KnownDumpRow *r, u32 n) : rows(nes_known_dumps), count(nes_known_dumps_count) {
        nes_known_dumps = r;
        nes_known_dumps_count = n;
    }
    ~TableSwap() {
        nes_known_dumps = rows;
        nes_known_dumps_count = count;
    }
};

// CRC-32 of the first n bytes after the 16-byte header; n is PRG plus CHR as the header declares
// them.
u32 body_crc(const std::vector<u8> &img, u32 n) { return cyc_crc32(img.data() + 16, n); }

} // namespace

TEST(CartKnownDumps, ForgedCrcHelperWorks) {
    std::vector<u8> v(100, 7);
    forge_crc(v.data(), v.size(), 0x12345678);
    EXPECT_EQ(cyc_crc32(v.data(), v.size()), 0x12345678u);
}

TEST(CartKnownDumps, PassesWithOwnTable) {
    // An image per case, its CRC put into the table.
    std::vector<u8> n163 = test_image({19, 128, 128});
    // Byte 8 is 2, meaning two units of 8 KB. The 16384 bytes checked below come from here and not
    // from the row's 8192.
    std::vector<u8> mmc4 = test_image({4, 128, 128, 0, false, 0, 2});
    std::vector<u8> mmc1 = test_image({1, 128, 0});
    std::vector<u8> long4 = test_image({4, 128, 128});
    long4.insert(long4.end(), 64 * 1024, 0x33); // file holds 192 KB of CHR, header says 128
    std::vector<u8> nes2_185 = test_image({185, 32, 8, 0, true, 0});
    std::vector<u8> nes2_78 = test_image({78, 128, 128, 0, true, 0});
    // A row starts with the CRC, the corrected mapper and the header mapper it accepts, and ends
    // with the PRG and CHR ROM sizes. The fourth row's CRC covers the whole 320 KB body, including
    // the 64 KB the header leaves out.
    KnownDumpRow rows[] = {
        {body_crc(n163, 256 * 1024), 210, 19, 1, 1, 1, 0, 0, 0, 0, {}, 131072, 131072},
        {body_crc(mmc4, 256 * 1024), 4, 4, 0, 2, 1, 0, 0, 8192, 1, {}, 131072, 131072},
        {body_crc(mmc1, 128 * 1024), 1, 1, 0, 0, 1, 0, 8192, 0, 0, {}, 131072, 0},
        {cyc_crc32(long4.data() + 16, long4.size() - 16), 4, 4, 0, 0, 0, 0, 0, 0, 0, {}, 131072, 196608},
        {body_crc(nes2_185, 40 * 1024), 185, 185, 4, 0, 0, 0, 0, 0, 0, {}, 32768, 8192},
        {body_crc(nes2_78, 256 * 1024), 78, 78, 3, 0, 0, 0, 0, 0, 0, {}, 131072, 131072},
    };
    TableSwap swap(rows, 6);
    char err[200];
    // Correction pass: mapper 19 becomes 210 with the row's submapper and arrangement.
    ASSERT_TRUE(cyc_load_ines(n163.data(), n163.size(), err, sizeof err)) << err;
    EXPECT_EQ(hw_cart.info.mapper, 210);
    EXPECT_EQ(hw_cart.board, 210);
    EXPECT_EQ(hw_cart.info.submapper, 1);
    EXPECT_EQ(hw_cart.info.vertical, 0);
    // Byte 8 set on mapper 4: the header's RAM and battery stay; the four-screen flag is the row's.
    ASSERT_TRUE(cyc_load_ines(mmc4.data(), mmc4.size(), err, sizeof err)) << err;
    EXPECT_EQ(hw_cart.info.prg_ram_size, 16384u);
    EXPECT_EQ(hw_cart.info.prg_nvram_size, 0u);
    EXPECT_EQ(hw_cart.info.vertical, 1);
    EXPECT_EQ(hw_cart.info.four_screen, 1);
    // RAM sizes from the row replace the header's default (32 KB for MMC1).
    ASSERT_TRUE(cyc_load_ines(mmc1.data(), mmc1.size(), err, sizeof err)) << err;
    EXPECT_EQ(hw_cart.info.prg_ram_size, 8192u);
    EXPECT_EQ(hw_cart.info.battery, 0);
    // Size pass: a known whole-body CRC supplies the CHR size.
    ASSERT_TRUE(cyc_load_ines(long4.data(), long4.size(), err, sizeof err)) << err;
    EXPECT_EQ(hw_cart.info.chr_rom_size, 196608u);
    // An unknown longer file keeps the header sizes.
    std::vector<u8> other = long4;
    // One flipped bit changes the whole-body CRC, so the row with 192 KB of CHR no longer applies.
    other.back() ^= 1;
    ASSERT_TRUE(cyc_load_ines(other.data(), other.size(), err, sizeof err)) << err;
    EXPECT_EQ(hw_cart.info.chr_rom_size, 131072u);
    // NES 2.0: 185 with submapper 0 is looked up; 78 never is.
    ASSERT_TRUE(cyc_load_ines(nes2_185.data(), nes2_185.size(), err, sizeof err)) << err;
    EXPECT_EQ(hw_cart.info.submapper, 4);
    ASSERT_TRUE(cyc_load_ines(nes2_78.data(), nes2_78.size(), err, sizeof err)) << err;
    // The row for this image offers submapper 3; a 0 here shows it was not applied.
    EXPECT_EQ(hw_cart.info.submapper, 0);
}

TEST(CartKnownDumps, DefaultsWithoutARow) {
    TableSwap swap(nullptr, 0);
    char err[200];
    std::vector<u8> img = test_image({19, 128, 128});
    ASSERT_TRUE(cyc_load_ines(img.data(), img.size(), err, sizeof err));
    EXPECT_EQ(hw_cart.info.mapper, 19);
    // For mapper 210 without a row the battery flag decides: set gives submapper 1, clear gives 2.
    img = test_image({210, 128, 128, 2});
    ASSERT_TRUE(cyc_load_ines(img.data(), img.size(), err, sizeof err));
    EXPECT_EQ(hw_cart.info.submapper, 1);
    img = test_image({210, 128, 128});
    ASSERT_TRUE(cyc_load_ines(img.data(), img.size(), err, sizeof err));
    EXPECT_EQ(hw_cart.info.submapper, 2);
    // On mapper 78 the four-screen bit selects submapper 3 and is then cleared, so it does not
    // reach info.four_screen.
    img = test_image({78, 128, 128, 8});
    ASSERT_TRUE(cyc_load_ines(img.data(), img.size(), err, sizeof err));
    EXPECT_EQ(hw_cart.info.submapper, 3);
    EXPECT_EQ(hw_cart.info.four_screen, 0);
    // NES 2.0 X1-017 without RAM gets its 5120 bytes.
    img = test_image({82, 128, 128, 0, true});
    ASSERT_TRUE(cyc_load_ines(img.data(), img.size(), err, sizeof err)) << err;
    EXPECT_EQ(hw_cart.info.prg_ram_size, 5120u);
    img = test_image({552, 128, 128, 0, true});
    ASSERT_TRUE(cyc_load_ines(img.data(), img.size(), err, sizeof err)) << err;
    EXPECT_EQ(hw_cart.info.prg_ram_size, 5120u);
}

TEST(CartKnownDumps, RealTableCorrectsAKnownImage) {
    if (nes_known_dumps_builtin_count == 0) GTEST_SKIP() << "build carries no known-dumps table";
    // The first row whose accepted header mapper differs from its corrected one.
    const KnownDumpRow *row = nullptr;
    // Such a row makes the correction visible, because the mapper after loading must differ from
    // the one in the header.
    for (u32 i = 0; i < nes_known_dumps_builtin_count && !row; i++)
        if (nes_known_dumps_builtin[i].accepts != nes_known_dumps_builtin[i].mapper)
            row = &nes_known_dumps_builtin[i];
    ASSERT_NE(row, nullptr);
    std::vector<u8> img = test_image({row->accepts, row->prg_rom / 1024, row->chr_rom / 1024});
    // The test needs no real ROM data: a generated image with the row's sizes and a forged CRC is
    // enough to match. No TableSwap is used, so the active table must be the built-in one.
    forge_crc(img.data() + 16, img.size() - 16, row->crc);
    char err[200];
    ASSERT_TRUE(cyc_load_ines(img.data(), img.size(), err, sizeof err)) << err;
    EXPECT_EQ(hw_cart.info.mapper, row->mapper);
    EXPECT_EQ(hw_cart.info.submapper, row->submapper);
    // Arrangement 0 gives no direction to check; 2 means vertical and 1 does not.
    if (row->arrangement) {
        EXPECT_EQ(hw_cart.info.vertical, row->arrangement == 2);
    }
    CartImageInfo info;
    // Reading the image info directly must apply the same correction as a full load.
    ASSERT_EQ(nes_cart_image(img.data(), img.size(), &info), 1);
    EXPECT_EQ(info.mapper, row->mapper);
}
