// The picture processor's fetch pages (CartFetchMap): filled from chr_off and `mirroring` by
// the same rules as hw_cart_chr_read and ppu_ciram_index, so that a page read gives the byte
// the board call would. A page is made only where the whole 1 KB reads linearly; anything else
// keeps the impossible key and goes through the board on every fetch.
#include "boards/board.h"
#include "core/cart/cart.h"
#include "core/ppu/ppu.h"

CartFetchMap hw_cart_fetch;

// Pattern reads past the CHR buffer read 0.
static const u8 s_zero_page[1024] = {};

void cart_fetch_reset() {
    for (int i = 0; i < 8; i++) {
        hw_cart_fetch.chr[i] = s_zero_page;
        hw_cart_fetch.chr_key[i] = CART_FETCH_NO_KEY;
    }
    for (int q = 0; q < 4; q++) hw_cart_fetch.nt[q] = ppu.ciram;
    hw_cart_fetch.nt_key = 0xFF; // `mirroring` is 0-3
    hw_cart_fetch.direct = (u8)hw_cart_fetch_direct();
}

// The page of one slot, or null where the slot does not read linearly.
static const u8 *chr_page(int slot) {
    const CartState &c = hw_cart;
    i32 off = c.chr_off[slot];
    if (off < 0 || (off & 0x3FF)) return nullptr;
    if ((c.ciram_map >> slot) & 1) return ppu.ciram + (off & 0x400);
    u32 o = (u32)off;
    if (hw_cart_fetch.direct & CART_DIRECT_CHR_WRAP) {
        if (!c.chr || !c.chr_size) return s_zero_page;
        if (c.chr_size & 0x3FF) return nullptr;
        return c.chr + o % c.chr_size;
    }
    if (c.chr_is_ram && c.chr_size) {
        if (c.chr_size & 0x3FF) return nullptr;
        o %= c.chr_size;
    }
    u32 limit = c.chr ? cart_chr_buffer_bytes() : 0;
    if (o >= limit) return s_zero_page;
    return o + 1024 <= limit ? c.chr + o : nullptr;
}

u8 cart_fetch_refill_chr(u16 address) {
    int slot = (address >> 10) & 7;
    if (hw_cart_fetch.direct & CART_DIRECT_CHR) {
        if (const u8 *page = chr_page(slot)) {
            hw_cart_fetch.chr[slot] = page;
            hw_cart_fetch.chr_key[slot] = hw_cart.chr_off[slot];
            return page[address & 0x3FF];
        }
    }
    if ((hw_cart.ciram_map >> slot) & 1)
        return ppu.ciram[((u32)hw_cart.chr_off[slot] + (address & 0x3FF)) & 0x7FF];
    return hw_cart_chr_read(address);
}

void cart_fetch_refill_nt() {
    if (!(hw_cart_fetch.direct & CART_DIRECT_NT) || hw_cart.mirroring > 3) return;
    for (int q = 0; q < 4; q++) {
        u32 page;
        if (hw_cart.info.four_screen) page = (u32)q << 10;
        else {
            switch (hw_cart.mirroring) {
            case 0: page = (q & 2) ? 0x400 : 0; break; // horizontal: A11 selects the page
            case 1: page = (q & 1) ? 0x400 : 0; break; // vertical
            case 2: page = 0; break;
            default: page = 0x400; break;
            }
        }
        hw_cart_fetch.nt[q] = ppu.ciram + page;
    }
    hw_cart_fetch.nt_key = hw_cart.mirroring;
}
