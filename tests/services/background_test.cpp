// The background capture layer against pictures the picture processor really drew: a sprite
// over a tiled background must vanish from the captured layer and nothing else may differ.
#include "core/ppu/palette.h"
#include "core/ppu/ppu.h"
#include "services/mod_sections.h"
#include "services/render.h"
#include "tests/runtime/test_machine.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// Fills the palette (entry i = 2i, so sprite and background colours differ even in greyscale), the first nametable with tile 1, parks every sprite off-screen but sprite
// 0 at (100, 100), then shows the picture with `mask` and spins.
testm::Image sprite_over_background(u8 mask) {
    std::vector<u8> c = {
        0x78, 0xD8, 0xA2, 0xFF, 0x9A,       // SEI; CLD; LDX #$FF; TXS
        0x2C, 0x02, 0x20, 0x10, 0xFB,       // wait for vertical blank, twice
        0x2C, 0x02, 0x20, 0x10, 0xFB,
        0xA9, 0x3F, 0x8D, 0x06, 0x20,       // $2006 = $3F00
        0xA9, 0x00, 0x8D, 0x06, 0x20,
        0xA2, 0x00,                         // LDX #0
        0x8A, 0x0A, 0xEA, 0x8D, 0x07, 0x20, // pal: TXA; ASL A; NOP; STA $2007
        0xE8, 0xE0, 0x20, 0xD0, 0xF5,       // INX; CPX #32; BNE pal
        0xA9, 0x20, 0x8D, 0x06, 0x20,       // $2006 = $2000
        0xA9, 0x00, 0x8D, 0x06, 0x20,
        0xA9, 0x01, 0xA0, 0x04,             // LDA #1; LDY #4 (X is 32: 992 + 3 * 256 writes)
        0x8D, 0x07, 0x20, 0xE8, 0xD0, 0xFA, // nt: STA $2007; INX; BNE nt
        0x88, 0xD0, 0xF7,                   // DEY; BNE nt
        0xA9, 0x00, 0x8D, 0x03, 0x20,       // $2003 = 0
        0xA9, 0xFF,                         // LDA #$FF (X is 0 again)
        0x8D, 0x04, 0x20, 0xE8, 0xD0, 0xFA, // oam: STA $2004; INX; BNE oam
        0xA9, 0x00, 0x8D, 0x03, 0x20,       // $2003 = 0
        0xA9, 99, 0x8D, 0x04, 0x20,         // Y = 99 (drawn from line 100)
        0xA9, 0x01, 0x8D, 0x04, 0x20,       // tile 1
        0xA9, 0x00, 0x8D, 0x04, 0x20,       // attributes 0
        0xA9, 100, 0x8D, 0x04, 0x20,        // X = 100
        0xA9, 0x00, 0x8D, 0x05, 0x20,       // scroll 0, 0
        0x8D, 0x05, 0x20,
        0x8D, 0x00, 0x20,                   // $2000 = 0
        0xA9, mask, 0x8D, 0x01, 0x20,       // $2001 = mask
    };
    u16 spin = (u16)(0xC000 + c.size());
    c.insert(c.end(), {0x4C, (u8)spin, (u8)(spin >> 8)});
    testm::Image im(0, 1, 1);
    u32 off = im.prg_size - 16384;
    for (size_t i = 0; i < c.size(); i++) im.bytes[16 + off + i] = c[i];
    for (int r = 0; r < 8; r++) im.chr()[16 + r] = 0xFF; // tile 1: colour 1 everywhere
    return im;
}

bool in_sprite(int x, int y) { return x >= 100 && x < 108 && y >= 100 && y < 108; }

} // namespace

TEST(BackgroundCapture, LayerIsThePictureWithoutItsSprites) {
    struct Case {
        u8 mask;
        bool sprite_shown;
    } cases[] = {
        {0x1E, true},  // background and sprites
        {0x0A, false}, // background only
        {0xFF, true},  // greyscale and every emphasis bit
        {0x00, false}, // rendering off: the backdrop
    };
    for (const Case &k : cases) {
        ASSERT_EQ(testm::boot(sprite_over_background(k.mask)), "");
        cyc_render_capture_background(true);
        for (int f = 0; f < 4; f++) cyc_run_frame();
        std::vector<u32> layer(256 * 240);
        ASSERT_TRUE(cyc_render_background(layer.data()));
        int differing = 0;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 256; x++) {
                u32 shown = hw_palette_argb[hw_frame_index[y * 256 + x] & 511];
                u32 bg = layer[y * 256 + x];
                if (!in_sprite(x, y)) {
                    ASSERT_EQ(bg, shown) << "mask " << int(k.mask) << " at " << x << "," << y;
                } else if (bg != shown) {
                    differing++;
                    // Under the sprite the layer shows its neighbours' background colour.
                    ASSERT_EQ(bg, layer[y * 256 + 99]);
                }
            }
        EXPECT_EQ(differing, k.sprite_shown ? 64 : 0) << "mask " << int(k.mask);
        cyc_render_capture_background(false);
    }
}

TEST(BackgroundCapture, OffMeansNoLayerAndAnEmptySection) {
    ASSERT_EQ(testm::boot(sprite_over_background(0x1E)), "");
    cyc_render_capture_background(true);
    cyc_render_capture_background(false);
    std::vector<u32> layer(256 * 240);
    EXPECT_FALSE(cyc_render_background(layer.data()));
    int row = -1;
    for (int i = 0; i < nes_mod_savestate_hook_count(); i++)
        if (std::string(nes_mod_savestate_hook_id_at(i)) == "cyc.background") row = i;
    ASSERT_GE(row, 0);
    std::vector<u8> buf(200000);
    EXPECT_EQ(nes_mod_savestate_hook_get_at(row)(buf.data(), buf.size()), 0u);
    ModStateLoadFn validate = nes_mod_savestate_hook_validate_at(row);
    EXPECT_TRUE(validate(nullptr, 0));
    EXPECT_FALSE(validate(buf.data(), 122888));
}

TEST(BackgroundCapture, SectionRoundTripAndValidation) {
    ASSERT_EQ(testm::boot(sprite_over_background(0x1E)), "");
    cyc_render_capture_background(true);
    for (int f = 0; f < 3; f++) cyc_run_frame();
    int row = -1;
    for (int i = 0; i < nes_mod_savestate_hook_count(); i++)
        if (std::string(nes_mod_savestate_hook_id_at(i)) == "cyc.background") row = i;
    ASSERT_GE(row, 0);
    ModStateSaveFn save = nes_mod_savestate_hook_get_at(row);
    ModStateLoadFn validate = nes_mod_savestate_hook_validate_at(row);
    ModStateLoadFn load = nes_mod_savestate_hook_load_at(row);
    std::vector<u8> small(1000), buf(122888);
    EXPECT_EQ(save(small.data(), small.size()), 122888u); // too small: the size it needs
    ASSERT_EQ(save(buf.data(), buf.size()), 122888u);
    EXPECT_EQ(std::string((const char *)buf.data(), 4), "BG01");
    std::vector<u32> before(256 * 240), after(256 * 240);
    ASSERT_TRUE(cyc_render_background(before.data()));

    struct Bad {
        const char *what;
        size_t at;
        u8 value;
        size_t length;
    } bad[] = {
        {"magic", 0, 'X', 122888},     {"pipeline byte of 64", 5, 64, 122888},
        {"entry above 511", 9, 2, 122888}, {"short", 0, 'B', 122887},
        {"absent", 0, 'B', 0},
    };
    for (const Bad &b : bad) {
        std::vector<u8> t = buf;
        t[b.at] = b.value;
        if (b.at == 9) t[8] = 0xFF; // 0x2FF
        EXPECT_FALSE(validate(b.length ? t.data() : nullptr, b.length)) << b.what;
        EXPECT_FALSE(load(b.length ? t.data() : nullptr, b.length)) << b.what;
    }
    cyc_render_capture_background(true); // clears the layer
    ASSERT_TRUE(validate(buf.data(), buf.size()));
    ASSERT_TRUE(load(buf.data(), buf.size()));
    ASSERT_TRUE(cyc_render_background(after.data()));
    EXPECT_EQ(before, after);
    cyc_render_capture_background(false);
}
