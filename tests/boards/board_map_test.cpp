// Bank mapping per board: synthetic images whose pages carry their own numbers, a few
// register writes per board from its documentation, and the page expected in every PRG and
// CHR slot, the mirroring and the RAM flags after the writes.
#include "board_test_image.h"
#include "boards/board.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// All three markers are negative, while prg_page and chr_page build a page number from two
// unsigned bytes, so a real page can't be mistaken for one. RAM and OPEN are results that prg_page
// can return; ANY switches a check off.
constexpr int RAM = -2, OPEN = -3, ANY = -9;

// One CPU write, address then value. A row's writes are replayed in list order, which matters on
// boards where one write picks the register that the next one fills.
struct W {
    u16 a;
    u8 v;
};

// Rows are filled in by position, so a new field belongs at the end, with ANY as its default. A
// row may then stop after chr and leave mirroring and the RAM flags unchecked.
struct MapCase {
    const char *name;
    TestHeader h;
    std::vector<W> writes;
    // 4 KB slots from CPU $8000 upward, as page numbers in the ROM image. There is no default
    // here: a slot left out of a braced list becomes 0, which demands page 0.
    int prg[8];
    // 1 KB slots from PPU $0000 upward. Values from 0x100 stand for CHR RAM that sits beside CHR
    // ROM, as numbered by board_test_load.
    int chr[8];
    int mirroring = ANY;
    int wram_r = ANY, wram_w = ANY;
};

// MMC1 serial load: five writes, low bit first.
std::vector<W> mmc1(u16 a, u8 v) {
    std::vector<W> w;
    // All five writes use the same address, and only bits 0-4 of v are sent. For 0x12 the values
    // are 0, 1, 0, 0, 1. Bit 7 stays clear in each, so none acts as the reset write that the
    // "reset bit" row sends as a plain 0x80.
    for (int i = 0; i < 5; i++) w.push_back({a, (u8)((v >> i) & 1)});
    return w;
}
// Joins write lists in argument order, so that one row can load several serial registers and mix
// in plain writes given as a braced list.
std::vector<W> cat(std::initializer_list<std::vector<W>> parts) {
    std::vector<W> out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Each of the three macros expands to a braced list for an int[8]. Arguments are pasted in without
// parentheses, so pass plain numbers.
#define P8(a, b, c, d, e, f, g, h) {a, b, c, d, e, f, g, h}
// Eight pages in a row: one 32 KB PRG bank or one 8 KB CHR bank. Bank 3 is SEQ8(24), pages 24 to
// 31.
#define SEQ8(x) {x, x + 1, x + 2, x + 3, x + 4, x + 5, x + 6, x + 7}
// Two runs of four pages: two 16 KB PRG banks or two 4 KB CHR banks. HALF(12, 28) is 12-15 and
// 28-31, which are 16 KB banks 3 and 7, the last one in a 128 KB image.
#define HALF(x, y) {x, x + 1, x + 2, x + 3, y, y + 1, y + 2, y + 3}

// The table is built on the first call and then shared, so callers get a const reference and must
// not change rows.
const std::vector<MapCase> &cases() {
    // To work out a row, multiply the bank number by its size in slots: an 8 KB PRG bank 5 gives
    // pages 10 and 11. Board 66 with 0x13 takes PRG bank 1 (8-15) and CHR bank 3 (24-31). Many
    // writes go to $8010 and not $8000 because a page's first two bytes hold its number, and a
    // board with bus conflicts ANDs the value with the ROM byte: 3 written over page 0's number
    // would become 0.
    static const std::vector<MapCase> k = {
        {"0 nrom-256", {0, 32, 8}, {}, SEQ8(0), SEQ8(0)},
        {"0 nrom-128", {0, 16, 8}, {}, P8(0, 1, 2, 3, 0, 1, 2, 3), SEQ8(0)},
        {"1 power-on", {1, 256, 128}, {}, HALF(0, 60), SEQ8(0), 2, 1, 1},
        {"1 32K mode, 4K CHR", {1, 256, 128},
         cat({mmc1(0x8000, 0x12), mmc1(0xA000, 5), mmc1(0xC000, 9), mmc1(0xE000, 6)}), SEQ8(24),
         HALF(20, 36), 1},
        {"1 fix first, switch $C000", {1, 256, 128}, cat({mmc1(0x8000, 0x0B), mmc1(0xE000, 5)}),
         HALF(0, 20), SEQ8(0), 0},
        {"1 RAM disabled by PRG bit 4", {1, 128, 0}, mmc1(0xE000, 0x13), HALF(12, 28), SEQ8(0), ANY, 0, 0},
        {"1 reset bit sets mode 3", {1, 256, 128}, cat({mmc1(0x8000, 0x00), {{0x8000, 0x80}}}),
         HALF(0, 60), SEQ8(0), 2},
        {"155 RAM has no disable", {155, 128, 0}, mmc1(0xE000, 0x13), HALF(12, 28), SEQ8(0), ANY, 1, 1},
        {"2 uxrom", {2, 128, 0}, {{0x8010, 3}}, HALF(12, 28), SEQ8(0)},
        {"3 cnrom", {3, 32, 32}, {{0x8010, 2}}, SEQ8(0), SEQ8(16)},
        {"4 power-on", {4, 256, 256}, {}, P8(0, 1, 0, 1, 60, 61, 62, 63), P8(0, 1, 0, 1, 0, 0, 0, 0), ANY, 1, 1},
        {"4 banks", {4, 256, 256},
         {{0x8000, 6}, {0x8001, 5}, {0x8000, 7}, {0x8001, 9}, {0x8000, 0}, {0x8001, 0x20},
          {0x8000, 1}, {0x8001, 0x31}, {0x8000, 2}, {0x8001, 0x40}, {0x8000, 3}, {0x8001, 0x41},
          {0x8000, 4}, {0x8001, 0x42}, {0x8000, 5}, {0x8001, 0x43}, {0xA000, 1}},
         P8(10, 11, 18, 19, 60, 61, 62, 63), P8(0x20, 0x21, 0x30, 0x31, 0x40, 0x41, 0x42, 0x43), 0},
        {"4 both swaps", {4, 256, 256},
         {{0x8000, 6}, {0x8001, 5}, {0x8000, 7}, {0x8001, 9}, {0x8000, 0}, {0x8001, 0x20},
          {0x8000, 1}, {0x8001, 0x31}, {0x8000, 2}, {0x8001, 0x40}, {0x8000, 3}, {0x8001, 0x41},
          {0x8000, 4}, {0x8001, 0x42}, {0x8000, 5}, {0x8001, 0x43}, {0x8000, 0xC0}, {0xBFFF, 0x80}},
         P8(60, 61, 18, 19, 10, 11, 62, 63), P8(0x40, 0x41, 0x42, 0x43, 0x20, 0x21, 0x30, 0x31), ANY, 1, 1},
        {"4 RAM read-only", {4, 128, 128}, {{0xA001, 0xC0}}, P8(0, 1, 0, 1, 28, 29, 30, 31), P8(0, 1, 0, 1, 0, 0, 0, 0), ANY, 1, 0},
        {"4 RAM off", {4, 128, 128}, {{0xA001, 0x40}}, P8(0, 1, 0, 1, 28, 29, 30, 31), P8(0, 1, 0, 1, 0, 0, 0, 0), ANY, 0, 0},
        {"118 ignores $A000", {118, 128, 128, 1}, {{0xA000, 1}}, P8(0, 1, 0, 1, 28, 29, 30, 31), P8(0, 1, 0, 1, 0, 0, 0, 0), 1},
        {"119 chr ram pages", {119, 128, 64}, {{0x8000, 2}, {0x8001, 0x41}, {0x8000, 3}, {0x8001, 0x05}},
         P8(0, 1, 0, 1, 28, 29, 30, 31), P8(0, 1, 0, 1, 0x101, 5, 0, 0)},
        {"206 namco 108", {206, 128, 64}, {{0x8000, 0xC6}, {0x8001, 3}, {0x8000, 2}, {0x8001, 0x47}, {0xA000, 1}},
         P8(6, 7, 0, 1, 28, 29, 30, 31), P8(0, 1, 0, 1, 7, 0, 0, 0), 0},
        {"88 chr A16 from A12", {88, 128, 128}, {{0x8000, 0}, {0x8001, 0x42}, {0x8000, 2}, {0x8001, 5}},
         P8(0, 1, 0, 1, 28, 29, 30, 31), P8(2, 3, 0, 1, 0x45, 0x40, 0x40, 0x40)},
        {"154 one-screen", {154, 128, 128}, {{0x8000, 0x40}}, P8(0, 1, 0, 1, 28, 29, 30, 31),
         P8(0, 1, 0, 1, 0x40, 0x40, 0x40, 0x40), 3},
        {"76 2K banks", {76, 128, 128}, {{0x8000, 2}, {0x8001, 3}, {0x8000, 5}, {0x8001, 9}, {0x8000, 6}, {0x8001, 4}},
         P8(8, 9, 0, 1, 28, 29, 30, 31), P8(6, 7, 0, 1, 0, 1, 18, 19)},
        {"7 axrom", {7, 256, 0}, {{0x8010, 0x13}}, SEQ8(24), SEQ8(0), 3},
        {"7 power-on one-screen lower", {7, 256, 0, 1}, {}, SEQ8(0), SEQ8(0), 2},
        {"9 mmc2", {9, 128, 128},
         {{0xA010, 2}, {0xB010, 3}, {0xC010, 4}, {0xD010, 5}, {0xE010, 6}, {0xF010, 1}},
         P8(4, 5, 26, 27, 28, 29, 30, 31), HALF(12, 20), 0},
        {"10 mmc4", {10, 128, 128}, {{0xA010, 3}, {0xB010, 3}, {0xD010, 6}}, HALF(12, 28), HALF(12, 24), 1},
        {"11 color dreams", {11, 128, 128}, {{0x8010, 0x52}}, SEQ8(16), SEQ8(40)},
        {"13 cprom power-on", {13, 32, 0}, {}, SEQ8(0), P8(0, 1, 2, 3, 0, 1, 2, 3)},
        {"13 cprom", {13, 32, 0}, {{0x8010, 3}}, SEQ8(0), HALF(0, 12)},
        {"31 nsf", {31, 64, 8}, {{0x5000, 3}, {0x5FF7, 9}}, P8(3, 0, 0, 0, 0, 0, 0, 9), SEQ8(0)},
        {"31 power-on", {31, 64, 8}, {}, P8(0, 0, 0, 0, 0, 0, 0, 15), SEQ8(0)},
        {"33 tc0190", {33, 128, 256},
         {{0x8000, 0x45}, {0x8001, 7}, {0x8002, 3}, {0x8003, 4}, {0xA000, 0x10}, {0xA001, 0x11},
          {0xA002, 0x12}, {0xA003, 0x13}},
         P8(10, 11, 14, 15, 28, 29, 30, 31), P8(6, 7, 8, 9, 16, 17, 18, 19), 0},
        {"48 tc0690", {48, 128, 256}, {{0x8000, 0x45}, {0x8001, 7}, {0xE000, 0x40}},
         P8(10, 11, 14, 15, 28, 29, 30, 31), P8(0, 1, 0, 1, 0, 0, 0, 0), 0},
        {"34 bnrom", {34, 128, 0}, {{0x8010, 2}}, SEQ8(16), SEQ8(0)},
        {"34 nina-001", {34, 64, 64}, {{0x7FFD, 1}, {0x7FFE, 3}, {0x7FFF, 5}}, SEQ8(8), HALF(12, 20)},
        {"40 ntdec", {40, 64, 8}, {{0xE000, 2}}, P8(8, 9, 10, 11, 4, 5, 14, 15), SEQ8(0)},
        {"41 caltron", {41, 256, 128}, {{0x602C, 0}, {0x8010, 2}}, SEQ8(32), SEQ8(48), 0},
        {"41 inner locked below bank 4", {41, 256, 128}, {{0x600B, 0}, {0x8010, 2}}, SEQ8(24), SEQ8(32), 1},
        {"66 gxrom", {66, 128, 32}, {{0x8010, 0x13}}, SEQ8(8), SEQ8(24)},
        {"70 bandai", {70, 128, 128}, {{0x8010, 0x35}}, HALF(12, 28), SEQ8(40)},
        {"71 camerica", {71, 128, 0}, {{0xC010, 5}, {0x9010, 0x10}}, HALF(20, 28), SEQ8(0), 3},
        {"72 jf-17 edges", {72, 128, 128}, {{0x8010, 0x83}, {0x8010, 0x05}, {0x8010, 0x45}}, HALF(12, 28), SEQ8(40)},
        {"72 level does not load", {72, 128, 128}, {{0x8010, 0x83}, {0x8010, 0x85}}, HALF(12, 28), SEQ8(0)},
        {"92 jf-19", {92, 128, 128}, {{0x8010, 0x83}}, HALF(0, 12), SEQ8(0)},
        {"75 vrc1", {75, 128, 128},
         {{0x8010, 2}, {0xA010, 3}, {0xC010, 4}, {0xE010, 5}, {0xF010, 6}, {0x9010, 7}},
         P8(4, 5, 6, 7, 8, 9, 30, 31), HALF(84, 88), 0},
        {"77 lrog017", {77, 128, 32}, {{0x8010, 0x21}}, SEQ8(8), P8(4, 5, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107)},
        {"78 holy diver", {78, 128, 128, 0, true, 3}, {{0x8010, 0x5A}}, HALF(8, 28), SEQ8(40), 1},
        {"78 one-screen", {78, 128, 128, 0, true, 1}, {{0x8010, 0x5A}}, HALF(8, 28), SEQ8(40), 3},
        {"79 nina-003", {79, 64, 64}, {{0x4100, 0x0D}}, SEQ8(8), SEQ8(40)},
        {"146 sachen", {146, 64, 64}, {{0x4100, 0x0D}}, SEQ8(8), SEQ8(40)},
        {"80 power-on", {80, 128, 128, 1}, {}, P8(0, 1, 0, 1, 0, 1, 30, 31), P8(0, 1, 0, 1, 0, 0, 0, 0), 0},
        {"80 x1-005", {80, 128, 128},
         {{0x7EF0, 0x0A}, {0x7EF1, 0x15}, {0x7EF2, 0x20}, {0x7EF3, 0x21}, {0x7EF4, 0x22}, {0x7EF5, 0x23},
          {0x7EF6, 1}, {0x7EFA, 3}, {0x7EFC, 0x45}, {0x7EFE, 7}},
         P8(6, 7, 10, 11, 14, 15, 30, 31), P8(10, 11, 0x14, 0x15, 0x20, 0x21, 0x22, 0x23), 1},
        {"80 mirrored addresses", {80, 128, 128}, {{0x7EFB, 3}, {0x7EFD, 4}, {0x7EFF, 5}},
         P8(6, 7, 8, 9, 10, 11, 30, 31), P8(0, 1, 0, 1, 0, 0, 0, 0), 0},
        {"207 leaves mirroring", {207, 128, 128, 1}, {{0x7EF6, 0}, {0x7EF0, 0x82}}, P8(0, 1, 0, 1, 0, 1, 30, 31),
         P8(2, 3, 0, 1, 0, 0, 0, 0), 1},
        {"82 x1-017", {82, 128, 128}, {{0x7EFA, 0x0C}, {0x7EFB, 0x14}, {0x7EFC, 0x1C}, {0x7EF0, 0x0A}, {0x7EF2, 0x20}},
         P8(6, 7, 10, 11, 14, 15, 30, 31), P8(10, 11, 0, 1, 0x20, 0, 0, 0), 0},
        {"82 chr inversion", {82, 128, 128}, {{0x7EF0, 0x0A}, {0x7EF2, 0x20}, {0x7EF5, 0x23}, {0x7EF6, 3}},
         P8(0, 1, 0, 1, 0, 1, 30, 31), P8(0x20, 0, 0, 0x23, 10, 11, 0, 1), 1},
        {"552 reversed bits", {552, 512, 128, 0, true}, {{0x7EFA, 0x01}, {0x7EFB, 0x02}, {0x7EFC, 0x20}},
         P8(64, 65, 32, 33, 2, 3, 126, 127), P8(0, 1, 0, 1, 0, 0, 0, 0), 0},
        {"86 jf-13", {86, 128, 64}, {{0x6000, 0x52}}, SEQ8(8), SEQ8(48)},
        {"87 j87", {87, 32, 32}, {{0x6000, 1}}, SEQ8(0), SEQ8(16)},
        {"89 sunsoft-2", {89, 128, 128}, {{0x8010, 0xBA}}, HALF(12, 28), SEQ8(80), 3},
        {"93 sunsoft-2r", {93, 128, 0}, {{0x8010, 0x31}}, HALF(12, 28), SEQ8(0)},
        {"94 un1rom", {94, 128, 0}, {{0x8010, 0x0C}}, HALF(12, 28), SEQ8(0)},
        {"96 oeka kids", {96, 128, 0}, {{0x8010, 0x06}}, SEQ8(16), HALF(16, 28)},
        {"97 tam-s1", {97, 128, 0}, {{0x8010, 0x85}}, HALF(28, 20), SEQ8(0), 1},
        {"101 jf-10", {101, 32, 32}, {{0x6000, 3}}, SEQ8(0), SEQ8(24)},
        {"113 hes", {113, 128, 128}, {{0x4100, 0xC9}}, SEQ8(8), SEQ8(72), 1},
        {"140 jf-11", {140, 128, 128}, {{0x6000, 0x25}}, SEQ8(16), SEQ8(40)},
        {"144 death race", {144, 128, 128}, {{0x8010, 0x52}}, SEQ8(24), SEQ8(40)},
        {"148 sa-008-a", {148, 64, 64}, {{0x8010, 0x0B}}, SEQ8(8), SEQ8(24)},
        {"152 one-screen", {152, 128, 128}, {{0x8010, 0xB5}}, HALF(12, 28), SEQ8(40), 3},
        {"180 crazy climber", {180, 128, 0}, {{0x8010, 5}}, HALF(0, 20), SEQ8(0)},
        {"184 sunsoft-1", {184, 32, 32}, {{0x6000, 0x21}}, SEQ8(0), HALF(4, 24)},
        {"185 fixed banks", {185, 32, 8}, {{0x8010, 0x11}}, SEQ8(0), P8(ANY, ANY, ANY, ANY, ANY, ANY, ANY, ANY)},
        {"228 action 52", {228, 256, 128}, {{0x8163, 2}}, HALF(20, 20), SEQ8(112), 1},
        {"228 chip 2 open", {228, 256, 128}, {{0xB000, 0}}, P8(OPEN, OPEN, OPEN, OPEN, OPEN, OPEN, OPEN, OPEN), SEQ8(0), 0},
        {"232 quattro", {232, 256, 0}, {{0x8010, 0x08}, {0xC010, 2}}, HALF(24, 28), SEQ8(0)},
    };
    return k;
}

// Finds what a slot shows from the bank offset and the number stored in the ROM page itself,
// without a CPU read. It therefore has no side effects on the board.
int prg_page(int slot) {
    u32 w = (u32)hw_cart.prg_off[slot];
    // The flags share the word with the byte offset, so they must be ruled out before w is used as
    // an index. A slot with both flags set counts as open.
    if (w & PRG_OFF_OPEN) return OPEN;
    if (w & PRG_OFF_RAM) return RAM;
    // Tests w + 1 because two bytes are read. It is an EXPECT since googletest's ASSERT macros
    // can't be used in a function that returns a value.
    EXPECT_LT(w + 1, hw_cart.prg_pages * 4096u);
    // The number is stored low byte first. Offset 28 << 12 holds 28 and 0, giving page 28.
    return hw_cart.prg[w] | hw_cart.prg[w + 1] << 8;
}

// Unlike prg_page this goes through the board's own pattern read, so anything the board does to
// such reads shows up here. Only the first two bytes of a slot are touched, which stays clear of
// the tile addresses near $0FD8 and $0FE8 that switch the latches of boards 9 and 10.
int chr_page(int slot) { return hw_cart_chr_read((u16)(slot * 0x400)) | hw_cart_chr_read((u16)(slot * 0x400 + 1)) << 8; }

} // namespace

// Loads the image and numbers its CHR RAM pages too (RAM beside CHR ROM from 0x100).
void board_test_load(const TestHeader &h) {
    std::vector<u8> img = test_image(h);
    // Starts as an empty string so the failure message can be printed even if the loader writes
    // nothing into it.
    char err[200] = "";
    // ASSERT needs a void function, and on failure it leaves only this helper; the calling test
    // carries on with its next statement.
    ASSERT_TRUE(cyc_load_ines(img.data(), img.size(), err, sizeof err)) << err;
    // The numbering has to follow the load, because the RAM belongs to the loaded cartridge and
    // not to the image. Rows such as "13 cprom" rely on it to tell RAM pages apart.
    if (hw_cart.chr_is_ram) test_fill_pages(hw_cart.chr, hw_cart.chr_size, 1024);
    // A nonzero offset means that RAM lies behind the CHR ROM in the same array, so zero can serve
    // as "no such RAM".
    if (hw_cart.chr_ram_offset)
        for (u32 i = 0; i < hw_cart.chr_ram_size / 1024; i++) {
            hw_cart.chr[hw_cart.chr_ram_offset + i * 1024] = (u8)i;
            // The high byte 1 sets RAM page i apart from ROM page i: page 2 reads as 0x102. In the
            // "77 lrog017" row slots 0-1 show ROM pages 4 and 5, and slots 2-7 show 0x102 to
            // 0x107.
            hw_cart.chr[hw_cart.chr_ram_offset + i * 1024 + 1] = 1;
        }
}

// Only the cycle number moves on; hw_cart_cpu_clock is not called, so tests of counters driven by
// that clock must call it themselves. A test that wants writes on consecutive cycles has to use
// hw_cart_cpu_write directly.
void board_test_write(u16 a, u8 v) {
    hw.cycles += 2; // never on consecutive cycles (MMC1 ignores those)
    hw_cart_cpu_write(a, v);
}

TEST(BoardMapping, EveryRowOfTheTable) {
    for (const MapCase &c : cases()) {
        // All rows share one test, so the trace is what names the failing row.
        SCOPED_TRACE(c.name);
        // Each row loads its own image first, so its expected pages combine the power-on state
        // with its own writes. A row with no writes checks power-on alone.
        board_test_load(c.h);
        for (const W &w : c.writes) board_test_write(w.a, w.v);
        for (int s = 0; s < 8; s++) {
            if (c.prg[s] != ANY) {
                EXPECT_EQ(prg_page(s), c.prg[s]) << "PRG slot " << s;
            }
            // ANY skips the read as well as the comparison. Board 185 needs this: until the third
            // PPU data read, its pattern reads return address bits in place of page numbers.
            if (c.chr[s] != ANY) {
                EXPECT_EQ(chr_page(s), c.chr[s]) << "CHR slot " << s;
            }
        }
        // Rows can also prove that a write is ignored. Writing 1 to $A000 gives 0 on board 4,
        // while board 118, loaded with 1 as its fourth header value, must still show 1.
        if (c.mirroring != ANY) {
            EXPECT_EQ(hw_cart.mirroring, c.mirroring);
        }
        // Reading and writing are checked apart because a board can allow one without the other:
        // on board 4, 0xC0 in $A001 leaves the RAM readable but not writable, and 0x40 turns both
        // off.
        if (c.wram_r != ANY) {
            EXPECT_EQ(hw_cart.wram_readable, c.wram_r);
        }
        if (c.wram_w != ANY) {
            EXPECT_EQ(hw_cart.wram_writable, c.wram_w);
        }
    }
}
