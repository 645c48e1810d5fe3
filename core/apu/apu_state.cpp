// The audio unit's field table (dump and hash), the raw state block for save states and
// snapshots with its load-time clamps, and the inspection helpers.
#include "core/apu/apu.h"
#include "core/apu/apu_internal.h"
#include "core/bus.h"
#include "core/trace.h"

// The audio unit's whole state is the one `apu` record, and this code reads it in two ways: field
// by field through a table of offsets and sizes, which drives the hash and the dump, and as a raw
// block that a caller copies out or overwrites. After an overwrite, apu_state_reloaded must run
// before the unit does, since it restores the ranges the other code relies on.
#define F(name, size)                                                                              \
    { #name, (u32)offsetof(ApuState, name), size }
// Row order feeds the hash, so moving a row changes every hash value. Running pulse, triangle and
// noise state has no row: it travels only in the raw block.
const StateField apu_fields[APU_FIELD_COUNT] = {
    F(put, 1),
    F(five_step, 1),
    F(irq_inhibit, 1),
    F(reset_delay, 1),
    F(counter, 2),
    F(quarter, 1),
    F(half, 1),
    F(frame_irq, 1),
    F(frame_irq_clear, 1),
    F(frame_irq_out, 1),
    F(len, 20),
    F(reg, 16),
    F(dmc_irq_enable, 1),
    F(dmc_loop, 1),
    F(dmc_irq, 1),
    F(dmc_rate, 2),
    F(dmc_timer, 2),
    F(dmc_level, 1),
    F(dmc_sample_addr, 2),
    F(dmc_sample_len, 2),
    F(dmc_bytes, 2),
    F(dmc_addr, 2),
    F(dmc_buffer, 1),
    F(dmc_bits, 1),
    F(dmc_have_buffer, 1),
    F(dmc_shifter, 1),
    F(dmc_out_silent, 1),
    F(dmc_playing, 1),
    F(dmc_enable, 1),
    F(dmc_enable_delay, 1),
    F(dmc_start_delay, 1),
    F(dmc_dma_cooldown, 1),
    F(implicit_abort, 1),
    F(implicit_abort_armed, 1),
    F(dmc_dma, 1),
    F(dmc_dma_halt, 1),
    F(oam_dma, 1),
    F(oam_dma_first, 1),
    F(oam_dma_halt, 1),
    F(oam_dma_aligned, 1),
    F(oam_dma_page, 1),
    F(oam_dma_index, 1),
    F(oam_dma_value, 1),
    F(strobe, 1),
    F(strobed, 1),
    F(shift, 2),
    F(shift_delay, 2),
    F(buttons, 2),
    F(dmc_silent, 1),
};
#undef F
static_assert(sizeof(apu_fields) / sizeof(apu_fields[0]) == 49);

void *apu_state_ptr(u32 *size) {
    if (size) *size = sizeof apu;
    return &apu;
}

// Only exact table entries pass; a rate of 428 loaded under PAL matches none and becomes 398.
static u16 clamp_rate(u16 rate) {
    const u16 *t = apu_dmc_rates[hw_region_timing.pal ? 1 : 0];
    for (int i = 0; i < 16; i++)
        if (t[i] == rate) return rate;
    return t[0];
}

// A raw block from a file: every value that indexes a table or bounds a countdown is brought
// back into the range the unit itself can produce.
void apu_state_reloaded() {
    apu.put &= 1;
    apu.five_step &= 1;
    if (apu.reset_delay > 5) apu.reset_delay = APU_NO_RESET;
    // Frame steps are taken when the counter equals their position, so a count beyond them all
    // would meet none; it restarts at 0.
    u16 limit = hw_region_timing.pal ? 41565 : 37281;
    if (apu.counter > limit) apu.counter = 0;
    for (ApuLength &l : apu.len) {
        l.halt &= 1;
        l.pending &= LEN_LOAD | LEN_HALT_WRITE | LEN_HALT_VALUE;
        l.enabled &= 1;
    }
    apu.dmc_rate = clamp_rate(apu.dmc_rate);
    // Falls back on the rate, which must therefore be clamped first. The mask below keeps the
    // timer even, as status_write compares it with exactly 2.
    if (apu.dmc_timer < 2 || apu.dmc_timer > 1022) apu.dmc_timer = apu.dmc_rate;
    apu.dmc_timer &= 0xFFFE;
    apu.dmc_level &= 0x7F;
    if (apu.dmc_bits < 1 || apu.dmc_bits > 8) apu.dmc_bits = 8;
    // The longest sample $4013 can ask for: 255 * 16 + 1 = 4081 bytes.
    if (apu.dmc_sample_len > 0xFF1) apu.dmc_sample_len = 0xFF1;
    if (apu.dmc_bytes > 0xFF1) apu.dmc_bytes = 0xFF1;
    // status_write's longest delay: 4 from a get cycle, plus 2 for a late stop.
    if (apu.dmc_enable_delay > 6) apu.dmc_enable_delay = 6;
    if (apu.dmc_start_delay > 2) apu.dmc_start_delay = 2;
    if (apu.dmc_dma_cooldown > 2) apu.dmc_dma_cooldown = 2;
    for (int p = 0; p < 2; p++) {
        if (apu.shift_delay[p] > 2) apu.shift_delay[p] = 2;
        apu.pulse[p].duty_pos &= 7;
        apu.pulse[p].period &= 0x7FF;
        apu.pulse[p].env_decay &= 15;
        apu.pulse[p].env_divider &= 15;
    }
    apu.tri_step &= 31;
    apu.tri_linear &= 0x7F;
    apu.noise_shift &= 0x7FFF;
    // An all-zero shift register would feed back only zeros and never leave that state.
    if (!apu.noise_shift) apu.noise_shift = 1;
    apu.noise_env_decay &= 15;
    apu.noise_env_divider &= 15;
    const u16 *np = apu_noise_periods[hw_region_timing.pal ? 1 : 0];
    // Rebuilt from the last $400E write instead of trusting the block; the timer check below needs
    // this period.
    apu.noise_period = np[apu.reg[14] & 15];
    if (apu.noise_timer >= apu.noise_period) apu.noise_timer = 0;
    audio_mark_dirty();
}

// Position counts as well as value: bytes 1, 2 give 133, but 2, 1 give 263.
u64 apu_state_hash(u64 h) {
    const u8 *base = (const u8 *)&apu;
    u64 b = 0;
    for (const StateField &f : apu_fields)
        for (u32 i = 0; i < f.size; i++)
            b = b * 131 + base[f.offset + i];
    return cyc_trace_mix(h, b);
}

void apu_state_dump(FILE *f) {
    const u8 *base = (const u8 *)&apu;
    for (const StateField &fd : apu_fields) {
        fprintf(f, "apu.%s", fd.name);
        for (u32 i = 0; i < fd.size; i++)
            fprintf(f, "%s%02X", i % 32 == 0 ? " " : "", base[fd.offset + i]);
        fputc('\n', f);
    }
}

u16 apu_noise_lfsr() {
    return apu.noise_shift;
}

// Keeps the timer even and at least 2: 7 becomes 6, 0 becomes 2.
void apu_debug_set_dmc_timer(u16 value) {
    apu.dmc_timer = value < 2 ? 2 : (u16)(value & 0xFFFE);
}

void apu_debug_set_noise(u16 lfsr) {
    apu.noise_shift = lfsr & 0x7FFF;
    if (!apu.noise_shift) apu.noise_shift = 1;
    audio_mark_dirty();
}

void apu_debug_dmc(ApuDmcDebug *out) {
    out->level = apu.dmc_level;
    out->bits = apu.dmc_bits;
    out->shifter = apu.dmc_shifter;
    out->buffer = apu.dmc_buffer;
    out->have_buffer = apu.dmc_have_buffer;
    out->silent = apu.dmc_silent;
    out->playing = apu.dmc_playing;
    out->dma = apu.dmc_dma;
    out->addr = apu.dmc_addr;
    out->bytes = apu.dmc_bytes;
    out->timer = apu.dmc_timer;
    out->rate = apu.dmc_rate;
}
