// Presentation queries: per-line scroll and tables from the records the picture processor
// writes at dot 1 of each visible line, and nametable, pattern, sprite and palette memory read
// through the cartridge's current mapping without touching any state.
#include "services/render.h"
#include "boards/board.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/machine_ext.h"
#include "core/ppu/ppu.h"

static const FrameLine &line_rec(int line) {
    if (line < 0) line = 0;
    if (line > 239) line = 239;
    return hw_frame_lines[line];
}

// At dot 1 v already points two tiles ahead (fetched at dots 321-336 of the line before).
int cyc_render_line_scroll_x(int line) {
    const FrameLine &l = line_rec(line);
    int coarse = (l.v >> 10 & 1) * 32 + (l.v & 31);
    return ((coarse * 8 - 16) & 511) | (l.fine_x & 7);
}

int cyc_render_line_scroll_y(int line) {
    const FrameLine &l = line_rec(line);
    return ((l.v >> 5) & 31) * 8 + ((l.v >> 12) & 7) + ((l.v >> 11) & 1 ? 240 : 0);
}

u16 cyc_render_line_bg_table(int line) { return line_rec(line).control & 0x10 ? 0x1000 : 0; }
u16 cyc_render_line_sprite_table(int line) { return line_rec(line).control & 0x08 ? 0x1000 : 0; }
int cyc_render_line_sprite16(int line) { return line_rec(line).control & 0x20 ? 1 : 0; }
u8 cyc_render_line_mask(int line) { return line_rec(line).mask; }

static bool board_steers_nametables(int board) {
    switch (board) {
    case 19: case 24: case 26: case 95: case 118: case 158: case 207: return true;
    default: return false;
    }
}

u8 cyc_render_nametable(u16 address) {
    u32 low = address & 0x3FF;
    if (board_steers_nametables(hw_cart.board))
        return ppu.ciram[(hw_cart_nt_a10(address) & 0x400) | low];
    if (hw_cart.info.four_screen) return ppu.ciram[address & 0xFFF];
    u32 page;
    switch (hw_cart.mirroring) {
    case 0: page = address & 0x800 ? 0x400 : 0; break; // horizontal: A11 selects the page
    case 1: page = address & 0x400; break;              // vertical
    case 2: page = 0; break;
    default: page = 0x400; break;
    }
    return ppu.ciram[page | low];
}

u8 cyc_render_chr(u16 address) {
    address &= 0x1FFF;
    u32 slot = address >> 10;
    if (hw_cart.ciram_map & (1u << slot)) {
        u32 ciram_mask = hw_cart.info.four_screen ? 0xFFF : 0x7FF;
        return ppu.ciram[((u32)hw_cart.chr_off[slot] + (address & 0x3FF)) & ciram_mask];
    }
    if (!hw_cart.chr || hw_cart.chr_size == 0) return 0;
    // MMC5 chooses between its two CHR sets itself.
    u32 index = hw_cart.board == 5 ? hw_cart_mmc5_chr_index(address)
                                   : (u32)hw_cart.chr_off[slot] + (address & 0x3FF);
    if (hw_cart.chr_is_ram) return hw_cart.chr[index % hw_cart.chr_size];
    if (index < hw_cart.chr_size) return hw_cart.chr[index];
    // The extra CHR RAM some boards carry after their CHR ROM.
    if (hw_cart.chr_ram_size && index >= hw_cart.chr_ram_offset &&
        index - hw_cart.chr_ram_offset < hw_cart.chr_ram_size)
        return hw_cart.chr[index];
    return 0;
}

const u8 *cyc_render_oam() { return ppu.oam; }
u8 cyc_render_palette(int i) { return ppu.palette[i & 31] & 0x3F; }

u32 cyc_render_color(int i) {
    u32 emphasis = line_rec(239).mask >> 5;
    // The PAL picture processor swaps red and green emphasis at its output, as the frame has.
    if (hw_region_timing.pal)
        emphasis = (emphasis & 4) | (emphasis & 1) << 1 | (emphasis >> 1 & 1);
    return hw_palette_argb[emphasis * 64 + cyc_render_palette(i)];
}
