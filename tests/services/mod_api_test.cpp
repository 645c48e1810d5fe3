#include "../fds/fds_test_images.h"
#include "core/bus.h"
#include "core/ppu/ppu.h"
#include "fds/disk_image.h"
#include "services/mod_api.h"
#include "services_fixture.h"

namespace {

class ModApi : public ::testing::Test {
  protected:
    void SetUp() override {
        services_fixture_power_on();
        cyc_mod_clear_rom_read_overrides();
    }
    void TearDown() override { cyc_mod_clear_rom_read_overrides(); }
};

TEST_F(ModApi, RomReadOverrides) {
    EXPECT_FALSE(cyc_mod_set_rom_read_override(0x7FFF, 1));
    for (int i = 0; i < 64; i++) EXPECT_TRUE(cyc_mod_set_rom_read_override((u16)(0x9000 + i), 1));
    EXPECT_FALSE(cyc_mod_set_rom_read_override(0x9100, 1));
    EXPECT_TRUE(cyc_mod_set_rom_read_override(0x9005, 7)) << "replacing needs no new row";
    EXPECT_EQ(cyc_mod_rom_read_override_count(), 64);
    EXPECT_EQ(hw_read(0x9005), 7);
    cyc_mod_clear_rom_read_overrides();
    EXPECT_EQ(cyc_mod_rom_read_overrides, nullptr);
    EXPECT_EQ(hw_read(0x9005), 0xEA);

    EXPECT_FALSE(cyc_mod_set_prg_read_override(0x10, 0x00, 5)) << "wrong expected byte";
    EXPECT_EQ(cyc_mod_rom_read_override_count(), 0);
    EXPECT_FALSE(cyc_mod_set_prg_read_override(0x8000, 0xEA, 5)) << "past the PRG size";
    EXPECT_TRUE(cyc_mod_set_prg_read_override(0x1000, 0xEA, 5));
    EXPECT_EQ(hw_read(0x9000), 5);
}

TEST_F(ModApi, PeekPokeAndRegisters) {
    EXPECT_TRUE(cyc_mod_poke(0x0805, 0x42));
    EXPECT_EQ(cyc_mod_peek(0x0005), 0x42);
    u8 v = 0;
    EXPECT_TRUE(cyc_mod_peek_ok(0x8000, &v));
    EXPECT_EQ(v, 0xA9);
    u8 before = ppu.v & 0xFF;
    EXPECT_FALSE(cyc_mod_poke(0x2000, 0x80));
    EXPECT_EQ(ppu.v & 0xFF, before);
    EXPECT_FALSE(cyc_mod_poke(0x8000, 1));
    EXPECT_FALSE(cyc_mod_peek_ok(0x2002, &v));
    EXPECT_FALSE(cyc_mod_poke(0x6000, 1)) << "no cartridge RAM on this board";

    CycModRegs r{0x11, 0x22, 0x33, 0xF0, 0xC3, 0, 0};
    cyc_mod_set_regs(&r);
    CycModRegs out;
    cyc_mod_regs(&out);
    EXPECT_EQ(out.a, 0x11);
    EXPECT_EQ(out.s, 0xF0);
    EXPECT_EQ(out.p, 0xE3) << "bit 5 set, B clear";
}

TEST_F(ModApi, CartPayloads) {
    size_t n = cyc_mod_copy_cart_payload(nullptr, 0);
    ASSERT_EQ(n, 32768u);
    std::vector<u8> payload(n);
    EXPECT_EQ(cyc_mod_copy_cart_payload(payload.data(), n), n);
    EXPECT_EQ(payload[0], 0xA9);
    EXPECT_FALSE(cyc_mod_apply_cart_payload(payload.data(), n - 1));
    payload[0x2000] = 0x55;
    hw_prg_modified = hw_prg_data_modified = 0;
    EXPECT_TRUE(cyc_mod_apply_cart_data_payload(payload.data(), n));
    EXPECT_EQ(hw_prg_data_modified, 1);
    EXPECT_EQ(hw_prg_modified, 0);
    EXPECT_EQ(cyc_mod_peek(0xA000), 0x55);
    EXPECT_TRUE(cyc_mod_apply_cart_payload(payload.data(), n));
    EXPECT_EQ(hw_prg_modified, 0) << "nothing changed the second time";
    payload[0x2001] = 0x66;
    EXPECT_TRUE(cyc_mod_apply_cart_payload(payload.data(), n));
    EXPECT_EQ(hw_prg_modified, 1);
}

TEST_F(ModApi, ChrAndNametableUploads) {
    EXPECT_TRUE(cyc_mod_chr_poke(0x0123, 0x9A));
    EXPECT_EQ(hw_cart.chr[0x0123], 0x9A);
    EXPECT_FALSE(cyc_mod_chr_poke(0x2000, 1));
    u8 bytes[4] = {1, 2, 3, 4};
    EXPECT_TRUE(cyc_mod_ciram_upload(2044, bytes, 4));
    EXPECT_FALSE(cyc_mod_ciram_upload(2045, bytes, 4));
    EXPECT_FALSE(cyc_mod_ciram_upload(0, nullptr, 4));
    u32 size = 0;
    EXPECT_EQ(cyc_ppu_ciram(&size)[2047], 4);
}

// The fixture's code with a header of our own: CHR ROM banks, and 8 KB of battery RAM (NES 2.0).
void load_variant(u8 chr_banks, bool battery) {
    std::vector<u8> img = services_fixture_image();
    img[5] = chr_banks;
    img[6] = (u8)(0x01 | (battery ? 0x02 : 0));
    if (battery) img[7] = 0x08, img[10] = 0x70, img[11] = chr_banks ? 0 : 0x07;
    for (u32 i = 0; i < chr_banks * 8192u; i++) img.push_back((u8)(i * 7 + 3));
    char err[256];
    ASSERT_TRUE(cyc_load_ines(img.data(), img.size(), err, sizeof err)) << err;
    cyc_power_on(0);
    cyc_run_power_on();
}

TEST_F(ModApi, PayloadCarriesChrRomAfterPrg) {
    load_variant(1, false);
    ASSERT_FALSE(hw_cart.chr_is_ram);
    size_t n = cyc_mod_copy_cart_payload(nullptr, 0);
    ASSERT_EQ(n, 32768u + 8192u);
    std::vector<u8> payload(n, 0);
    EXPECT_EQ(cyc_mod_copy_cart_payload(payload.data(), n - 1), n) << "too small: nothing copied";
    EXPECT_EQ(payload[32768 + 1], 0);
    EXPECT_EQ(cyc_mod_copy_cart_payload(payload.data(), n), n);
    EXPECT_EQ(payload[0], 0xA9);
    for (u32 i : {0u, 1u, 0x1FFFu}) EXPECT_EQ(payload[32768 + i], (u8)(i * 7 + 3)) << i;

    EXPECT_FALSE(cyc_mod_apply_cart_payload(payload.data(), 32768)) << "CHR part missing";
    payload[32768 + 0x100] = 0x5A;
    hw_prg_modified = hw_prg_data_modified = 0;
    EXPECT_TRUE(cyc_mod_apply_cart_data_payload(payload.data(), n));
    EXPECT_EQ(hw_cart.chr[0x100], 0x5A);
    EXPECT_EQ(hw_prg_modified | hw_prg_data_modified, 0) << "PRG bytes were all the same";
}

u16 g_code_index = 0xFFFF;
u8 g_code_value, g_code_before;
u8 *g_code_slot;
void record_code_write(u16 index, u8 value, MachineState *) {
    g_code_index = index;
    g_code_value = value;
    g_code_before = g_code_slot ? *g_code_slot : 0;
}

TEST_F(ModApi, PokeReachesCartridgeRam) {
    load_variant(0, true);
    ASSERT_GE(hw_cart.wram_size, 8192u);
    struct {
        u16 address;
        u32 index;
    } rows[] = {{0x6000, 0}, {0x6ABC, 0xABC}, {0x7FFF, 0x1FFF}};
    for (const auto &r : rows) {
        EXPECT_TRUE(cyc_mod_poke(r.address, (u8)(r.index + 1))) << std::hex << r.address;
        EXPECT_EQ(hw_cart.wram[r.index], (u8)(r.index + 1)) << std::hex << r.address;
        EXPECT_EQ(cyc_mod_peek(r.address), (u8)(r.index + 1)) << std::hex << r.address;
    }
    EXPECT_FALSE(cyc_mod_poke(0x5FFF, 1));
    EXPECT_FALSE(cyc_mod_poke(0x8000, 1));
}

// Watched code bytes in CPU RAM and in the disk RAM adapter's RAM: a changing poke tells the RAM
// views first (index from $0800 for disk RAM); an equal value or an unwatched byte does not.
TEST_F(ModApi, PokeIntoWatchedCodeCallsTheCodeWriteHook) {
    FdsDriveOptions o;
    cyc_fds_default_options(&o);
    std::vector<u8> bios(8192, 0), img = header_image(1, 1);
    ASSERT_TRUE(cyc_load_fds(bios.data(), bios.size(), img.data(), img.size(), &o));
    ASSERT_EQ(hw_cart.board, 20);
    ASSERT_GE(hw_cart.wram_size, 32768u);
    CodeWriteFn saved = hw_code_write;
    hw_code_write = record_code_write;
    hw.ram[0x05] = 0x11;
    hw_cart.wram[0x0000] = 0x22;
    hw_cart.wram[0x7FFF] = 0x33;
    struct {
        u16 address;
        u16 index;
        u8 *slot;
        u8 old, value;
        bool watched, calls;
    } rows[] = {
        {0x0805, 0x0005, &hw.ram[0x05], 0x11, 0x44, true, true},
        {0x0805, 0x0005, &hw.ram[0x05], 0x44, 0x44, true, false},
        {0x6000, 0x0800, &hw_cart.wram[0], 0x22, 0x55, true, true},
        {0xDFFF, 0x87FF, &hw_cart.wram[0x7FFF], 0x33, 0x66, true, true},
        {0x6000, 0x0800, &hw_cart.wram[0], 0x55, 0x77, false, false},
    };
    for (const auto &r : rows) {
        hw_code_watch[r.index] = r.watched;
        g_code_index = 0xFFFF;
        g_code_slot = r.slot;
        EXPECT_TRUE(cyc_mod_poke(r.address, r.value)) << std::hex << r.address;
        EXPECT_EQ(*r.slot, r.value) << std::hex << r.address;
        if (r.calls) {
            EXPECT_EQ(g_code_index, r.index) << std::hex << r.address;
            EXPECT_EQ(g_code_value, r.value);
            EXPECT_EQ(g_code_before, r.old) << "called before the store";
        } else {
            EXPECT_EQ(g_code_index, 0xFFFF) << std::hex << r.address;
        }
        hw_code_watch[r.index] = 0;
    }
    EXPECT_FALSE(cyc_mod_poke(0xE000, 1)) << "the BIOS is ROM";
    hw_code_write = saved;
    g_code_slot = nullptr;
}

} // namespace
