// Mod interface: memory access, PRG/CHR payloads, ROM read overrides, registers and hooks.
#include "services/mod_api.h"
#include "boards/board.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/machine.h"
#include "core/ppu/ppu.h"
#include "runtime/native.h"
#include "services/mod_internal.h"
#include <cstring>

namespace {

constexpr int kMaxOverrides = 64;
RomReadOverride s_overrides[kMaxOverrides];
int s_override_count;
ModReturnHookFn s_return_hook;

void publish_overrides() {
    hw_rom_read_override_rows = (u32)s_override_count;
    cyc_mod_rom_read_overrides = s_override_count ? s_overrides : nullptr;
}

bool is_disk() { return hw_cart.board == 20; }

void returned() {
    if (s_return_hook && (!mod_scope_open || mod_isolated_hooks_allowed)) s_return_hook();
}

// Writes one RAM byte, telling the RAM views first when it changes watched code.
void ram_store(u8 *slot, u16 watch_index, u8 value) {
    if (hw_code_watch[watch_index] && *slot != value) hw_code_write(watch_index, value, &hw);
    *slot = value;
}

} // namespace

void mod_ram_store(u16 address, u8 value) {
    if (address < 0x2000) ram_store(&hw.ram[address & 0x7FF], address & 0x7FF, value);
    else if (is_disk() && address >= 0x6000 && address < 0xE000)
        ram_store(&hw_cart.wram[address - 0x6000], (u16)(address - 0x5800), value);
}

bool cyc_mod_set_rom_read_override(u16 address, u8 value) {
    if (address < 0x8000) return false;
    for (int i = 0; i < s_override_count; i++) {
        if (s_overrides[i].kind == 0 && s_overrides[i].address == address) {
            s_overrides[i].value = value;
            return true;
        }
    }
    if (s_override_count == kMaxOverrides) return false;
    RomReadOverride &r = s_overrides[s_override_count++];
    r = RomReadOverride{};
    r.address = address;
    r.value = value;
    r.kind = 0;
    publish_overrides();
    return true;
}

bool cyc_mod_set_prg_read_override(u32 prg_offset, u8 expected, u8 value) {
    if (hw_cart.prg && hw_cart.prg_size &&
        (prg_offset >= hw_cart.prg_size || hw_cart.prg[prg_offset] != expected))
        return false;
    for (int i = 0; i < s_override_count; i++) {
        if (s_overrides[i].kind == 1 && s_overrides[i].prg_offset == prg_offset) {
            s_overrides[i].expected = expected;
            s_overrides[i].value = value;
            return true;
        }
    }
    if (s_override_count == kMaxOverrides) return false;
    RomReadOverride &r = s_overrides[s_override_count++];
    r = RomReadOverride{};
    r.kind = 1;
    r.prg_offset = prg_offset;
    r.expected = expected;
    r.value = value;
    publish_overrides();
    return true;
}

int cyc_mod_rom_read_override_count() { return s_override_count; }

void cyc_mod_clear_rom_read_overrides() {
    s_override_count = 0;
    publish_overrides();
}

u8 cyc_mod_peek(u16 address) {
    u8 v = 0;
    return cyc_debug_peek(address, &v) ? v : 0;
}

bool cyc_mod_peek_ok(u16 address, u8 *out) {
    u8 v = 0;
    if (!cyc_debug_peek(address, &v)) return false;
    if (out) *out = v;
    return true;
}

bool cyc_mod_poke(u16 address, u8 value) {
    if (address < 0x2000 || (is_disk() && address >= 0x6000 && address < 0xE000)) {
        mod_ram_store(address, value);
        return true;
    }
    bool has_ram = hw_cart.wram_size && (hw_cart.wram_present || hw_cart.info.battery);
    if (!is_disk() && has_ram && address >= 0x6000 && address < 0x8000) {
        hw_cart.wram[((address & 0x1FFF) + hw_cart.wram_window) % hw_cart.wram_size] = value;
        return true;
    }
    return false;
}

u8 *cyc_mod_prg_data_rw(size_t *size) {
    if (size) *size = 0;
    if (mod_scope_open || is_disk() || !hw_cart.prg || !hw_cart.prg_size) return nullptr;
    hw_prg_modified = 1;
    if (size) *size = hw_cart.prg_size;
    return hw_cart.prg;
}

static bool apply_payload(const u8 *data, size_t length, bool data_only) {
    if (!data || mod_scope_open || is_disk() || !hw_cart.prg || !hw_cart.prg_size) return false;
    size_t chr_bytes = hw_cart.info.chr_rom_size;
    if (length != (size_t)hw_cart.prg_size + chr_bytes) return false;
    if (chr_bytes && (!hw_cart.chr || hw_cart.chr_size < chr_bytes)) return false;
    bool prg_changed = false;
    for (u32 i = 0; i < hw_cart.prg_size; i++) {
        if (data[i] == hw_cart.prg[i]) continue;
        if (data_only && cyc_native_prg_code_byte(i)) return false;
        prg_changed = true;
    }
    if (prg_changed) {
        memcpy(hw_cart.prg, data, hw_cart.prg_size);
        if (data_only) hw_prg_data_modified = 1;
        else hw_prg_modified = 1;
    }
    if (chr_bytes) {
        memcpy(hw_cart.chr, data + hw_cart.prg_size, chr_bytes);
        ppu_state_reloaded();
    }
    return true;
}

bool cyc_mod_apply_cart_payload(const u8 *data, size_t length) {
    return apply_payload(data, length, false);
}

bool cyc_mod_apply_cart_data_payload(const u8 *data, size_t length) {
    return apply_payload(data, length, true);
}

size_t cyc_mod_copy_cart_payload(void *dst, size_t capacity) {
    if (is_disk() || !hw_cart.prg || !hw_cart.prg_size) return 0;
    size_t chr_bytes = hw_cart.chr ? hw_cart.info.chr_rom_size : 0;
    size_t total = (size_t)hw_cart.prg_size + chr_bytes;
    if (dst && capacity >= total) {
        memcpy(dst, hw_cart.prg, hw_cart.prg_size);
        if (chr_bytes) memcpy((u8 *)dst + hw_cart.prg_size, hw_cart.chr, chr_bytes);
    }
    return total;
}

bool cyc_mod_chr_poke(u16 address, u8 value) {
    if (address > 0x1FFF || mod_scope_open || !hw_cart.chr || !hw_cart.chr_size) return false;
    u32 index;
    if (hw_cart.board == 5) {
        index = hw_cart_mmc5_chr_index(address);
    } else {
        i32 off = hw_cart.chr_off[address >> 10];
        if (off < 0) return false;
        index = (u32)off + (address & 0x3FF);
    }
    if (hw_cart.chr_is_ram) index %= hw_cart.chr_size;
    if (index >= hw_cart.chr_size) return false;
    hw_cart.chr[index] = value;
    ppu_state_reloaded();
    return true;
}

bool cyc_mod_ciram_upload(size_t offset, const void *data, size_t length) {
    u32 size = 0;
    u8 *ciram = cyc_ppu_ciram(&size);
    if (!data || mod_scope_open || !ciram || offset > size || length > size - offset) return false;
    memcpy(ciram + offset, data, length);
    ppu_state_reloaded();
    return true;
}

void cyc_mod_regs(CycModRegs *out) {
    out->a = cpu.a;
    out->x = cpu.x;
    out->y = cpu.y;
    out->s = cpu.s;
    out->p = cpu_status(false);
    out->pad = 0;
    out->pc = cpu.pc;
}

void cyc_mod_set_regs(const CycModRegs *in) {
    cpu.a = in->a;
    cpu.x = in->x;
    cpu.y = in->y;
    cpu.s = in->s;
    mod_set_flags(in->p);
}

void mod_set_flags(u8 p) {
    cpu.c = p & 1;
    cpu.z = (p >> 1) & 1;
    cpu.i = (p >> 2) & 1;
    cpu.d = (p >> 3) & 1;
    cpu.v = (p >> 6) & 1;
    cpu.n = (p >> 7) & 1;
}

void cyc_mod_set_return_hook(ModReturnHookFn fn) {
    s_return_hook = fn;
    cyc_cpu_rts_observer = fn ? returned : nullptr;
}

ModReturnHookFn cyc_mod_return_hook() { return s_return_hook; }

void cyc_mod_set_ram_read_hook(RamReadPolicyFn fn) { cyc_cpu_ram_read_policy = fn; }
