// The RAM adapter's registers and the drive head. One byte passes the head every byte period
// + 1 CPU cycles while the motor runs; the transfer flag and the disk IRQ tell the BIOS a byte
// is ready ($4031) or wanted ($4024).
#include "fds/drive.h"
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/ring.h"
#include "fds/disk_image.h"
#include "fds/sound.h"
#include <cstring>

const FdsProfile PROFILES[3] = {
    // period spin-up end-irq open-bus mirror end-of-head crc 4033
    {149, 50000, 0, 0x2C, 0, 0, 0, 0}, // mesen
    {149, 50000, 1, 0x24, 1, 0, 1, 0}, // mesen2
    {149, 50000, 1, 0x24, 1, 1, 1, 1}, // hardware
};

FdsDrive &fds_drive() {
    static_assert(sizeof(FdsDrive) == CART_FDS_DRIVE_BYTES);
    return *reinterpret_cast<FdsDrive *>(hw_cart.regs.fds_drive);
}

const FdsProfile &fds_profile() {
    i32 p = media.options.profile;
    return PROFILES[p >= 0 && p < 3 ? p : 0];
}

namespace {

inline bool computed() { return fds_profile().crc_model == 1; }

void raise_disk_irq(FdsDrive &d) {
    if (!d.disk_irq) cyc_ring_push(RING_FDS_IRQ, 0, 2);
    d.disk_irq = 1;
}

void raise_timer_irq(FdsDrive &d) {
    if (!d.timer_irq) cyc_ring_push(RING_FDS_IRQ, 0, 1);
    d.timer_irq = 1;
}

void ack_disk(FdsDrive &d, u16 reg) {
    if (d.disk_irq) cyc_ring_push(RING_FDS_ACK, reg, 2);
    d.disk_irq = 0;
}

inline u16 crc_shift(u16 c) { return (u16)((c >> 1) ^ ((c & 1) ? 0x8408 : 0)); }

void crc_update(FdsDrive &d, u8 b) {
    if (computed()) {
        u16 c = (u16)(d.crc ^ b);
        for (int i = 0; i < 8; i++) c = crc_shift(c);
        d.crc = c;
    } else {
        u16 c = d.crc;
        for (int n = 0; n < 8; n++) {
            c = crc_shift(c);
            if ((b >> n) & 1) c ^= 0x8000;
        }
        d.crc = c;
    }
}

// Returns the 0x20 status bit when a byte went to the disk.
u32 disk_write(FdsDrive &d, u32 p, u8 v) {
    if (media.options.write_protect) return 0;
    i32 s = media.drive_side;
    FdsSide &side = media.sides[s];
    if (p >= side.length) return 0;
    bool changed = side.stream[p] != v;
    if (changed) {
        side.stream[p] = v;
        media.changed_bytes++;
        media.generation++;
        u64 mix = ((u64)(u32)s << 32) | (u32)(p << 8) | v;
        media.content_hash = (media.content_hash ^ mix) * 0x100000001B3ull;
    }
    FdsWriteRun &r = media.write_run;
    if (!r.active) {
        r.active = 1;
        r.side = s;
        r.start = p;
        r.bytes = 1;
        r.changed = 0;
    } else {
        r.bytes++;
    }
    if (changed) r.changed++;
    // Block tracking: mark, code, data..., two CRC bytes.
    if (!d.rw_start) {
        r.block_state = 0;
    } else if (r.block_state == 0) {
        if (v != 0 && !d.crc_control) {
            r.block_state = 1;
            r.block_start = p;
            r.block_crc_bytes = 0;
        }
    } else if (r.block_state == 1) {
        r.block_code = v;
        r.block_state = 2;
    } else if (r.block_state == 2 && d.crc_control) {
        if (++r.block_crc_bytes == 2) {
            cyc_ring_push_len(RING_FDS_WBLOCK, (u16)(((u32)s << 8) | r.block_code), r.block_start,
                              p - r.block_start + 1);
            r.block_state = 0;
        }
    }
    return 0x20;
}

u32 read_byte(FdsDrive &d, u8 b) {
    fds_close_write_run();
    u32 status = 0;
    bool prev = d.prev_crc_control;
    if (!prev) crc_update(d, b);
    if (!d.rw_start) {
        d.gap_ended = 0;
        d.crc = 0;
        if (computed()) d.bad_crc = 0;
    } else if (b == 0 && !d.gap_ended) {
        status = 0;
    } else if (b != 0 && !d.gap_ended) {
        d.gap_ended = 1;
        d.transfer = 1;
        d.read_data = b;
        status = 6;
    } else {
        d.transfer = 1;
        d.read_data = b;
        if (d.irq_transfer) {
            raise_disk_irq(d);
            status = 12;
        } else {
            status = 4;
        }
    }
    if (!prev && d.crc_control) {
        d.bad_crc = d.crc != 0;
        cyc_ring_push(RING_FDS_CRC, d.bad_crc, d.crc);
    }
    return status;
}

u32 write_byte(FdsDrive &d, u8 *out) {
    u32 status = 1;
    u8 b;
    if (!d.crc_control) {
        d.transfer = 1;
        status = 5;
        if (d.irq_transfer) {
            raise_disk_irq(d);
            status = 13;
        }
        b = d.rw_start ? d.write_data : 0;
        if (computed() && !d.rw_start) d.crc = 0;
        crc_update(d, b);
    } else if (computed()) {
        if (d.rw_start) {
            b = (u8)d.crc;
            d.crc >>= 8;
        } else {
            b = 0;
            d.crc = 0;
        }
    } else {
        if (!d.prev_crc_control)
            for (int i = 0; i < 16; i++) d.crc = crc_shift(d.crc);
        b = (u8)d.crc;
        d.crc >>= 8;
    }
    if (media.options.write_at == 1) {
        if (d.position >= 2) status |= disk_write(d, d.position - 2, b);
    } else {
        status |= disk_write(d, d.position, b);
    }
    d.gap_ended = 0;
    if (computed()) d.bad_crc = 0;
    *out = b;
    return status;
}

bool has_disk() { return media.drive_side >= 0 && (u32)media.drive_side < media.side_count; }

} // namespace

bool cyc_is_fds() { return hw_cart.board == 20; }

void fds_close_write_run() {
    FdsWriteRun &r = media.write_run;
    if (!r.active) return;
    u32 changed = r.changed < 0xFFFF ? r.changed : 0xFFFF;
    cyc_ring_push_len(RING_FDS_WRUN, (u16)changed, ((u32)r.side << 24) | (r.start & 0xFFFFFF), r.bytes);
    memset(&r, 0, sizeof r);
}

void fds_power_on() {
    memset(hw_cart.regs.fds_drive, 0, CART_FDS_DRIVE_BYTES);
    memset(hw_cart.regs.fds_sound, 0, CART_FDS_SOUND_BYTES);
    FdsDrive &d = fds_drive();
    d.disk_regs = 1;
    d.sound_regs = 1;
    memset(&media.write_run, 0, sizeof media.write_run);
    fds_audio_set_profile(media.options.profile);
    fds_audio_power_on();
    hw_cart.mirroring = 1;
    cyc_ring_push(RING_FDS_SIDE, 1, has_disk() ? (u32)media.drive_side : 255u);
    fds_hle_power_on();
}

void fds_cpu_write(u16 address, u8 value) {
    FdsDrive &d = fds_drive();
    if (address >= 0x6000) {
        if (address >= 0xE000) return;
        u32 i = address - 0x6000u;
        u32 w = address - 0x5800u;
        if (hw_code_watch[w] && hw_cart.wram[i] != value) hw_code_write((u16)w, value, &hw);
        hw_cart.wram[i] = value;
        return;
    }
    if (address > 0x4092) return;
    cyc_ring_push(RING_FDS_WRITE, address, value);
    if (!d.disk_regs && address >= 0x4024 && address <= 0x4026) return;
    if (!d.sound_regs && address >= 0x4040) return;
    switch (address) {
    case 0x4020: d.irq_reload = (u16)((d.irq_reload & 0xFF00) | value); break;
    case 0x4021: d.irq_reload = (u16)((d.irq_reload & 0x00FF) | value << 8); break;
    case 0x4022:
        d.irq_repeat = value & 1;
        if ((value & 2) && d.disk_regs) {
            d.irq_enabled = 1;
            d.irq_counter = d.irq_reload;
        } else {
            d.irq_enabled = 0;
            if (d.timer_irq) cyc_ring_push(RING_FDS_ACK, 0x4022, 1);
            d.timer_irq = 0;
        }
        break;
    case 0x4023:
        d.disk_regs = value & 1;
        d.sound_regs = (value >> 1) & 1;
        if (!(value & 1)) {
            d.irq_enabled = 0;
            u32 which = (d.timer_irq ? 1u : 0u) | (d.disk_irq ? 2u : 0u);
            if (which) cyc_ring_push(RING_FDS_ACK, 0x4023, which);
            d.timer_irq = d.disk_irq = 0;
        }
        break;
    case 0x4024:
        fds_hle_data();
        d.transfer = 0;
        d.write_data = value;
        ack_disk(d, 0x4024);
        break;
    case 0x4025: {
        u8 old_motor = d.motor_on;
        d.ctrl = value;
        d.motor_on = value & 1;
        d.transfer_reset = (value >> 1) & 1;
        d.read_mode = (value >> 2) & 1;
        hw_cart.mirroring = (value & 8) ? 0 : 1;
        d.crc_control = (value >> 4) & 1;
        d.rw_start = (value >> 6) & 1;
        d.irq_transfer = (value >> 7) & 1;
        ack_disk(d, 0x4025);
        if (old_motor != d.motor_on) cyc_ring_push(RING_FDS_MOTOR, 0, d.motor_on);
        break;
    }
    case 0x4026: d.ext_out = value; break;
    default:
        if (address >= 0x4040) fds_audio_write(address, value);
        break;
    }
}

bool fds_cpu_read(u16 address, u8 *bus) {
    FdsDrive &d = fds_drive();
    if (address >= 0x6000) {
        if (address >= 0xE000) return false;
        *bus = hw_cart.wram[(address - 0x6000u) & 0x7FFF];
        return true;
    }
    if (address > 0x4092) return false;
    if (address >= 0x4040) return d.sound_regs ? fds_audio_read(address, bus) : false;
    if (address < 0x4030 || address > 0x4033 || !d.disk_regs) return false;
    const FdsProfile &pr = fds_profile();
    u8 v = 0;
    switch (address) {
    case 0x4030: {
        v = (u8)((d.transfer ? 2 : 0) | (d.timer_irq ? 1 : 0) | (*bus & pr.open_bus_mask));
        if (pr.mirror_bit && hw_cart.mirroring == 0) v |= 8;
        i32 p = media.options.profile;
        if (d.bad_crc && (media.options.crc_check || p == 2 || (p == 1 && media.qd))) v |= 0x10;
        if (pr.end_of_head_bit && d.at_end) v |= 0x40;
        u32 which = (d.timer_irq ? 1u : 0u) | (d.disk_irq ? 2u : 0u);
        d.transfer = d.timer_irq = d.disk_irq = 0;
        if (which) cyc_ring_push(RING_FDS_ACK, 0x4030, which);
        break;
    }
    case 0x4031:
        fds_hle_data();
        d.transfer = 0;
        ack_disk(d, 0x4031);
        v = d.read_data;
        break;
    case 0x4032:
        fds_hle_status_read();
        v = *bus & 0xF8;
        if (!has_disk()) v |= 7;
        else v |= (d.scanning ? 0 : 2) | (media.options.write_protect ? 4 : 0);
        break;
    default:
        v = d.ext_out;
        if (pr.reset_bit_4033) v = (u8)((v & 0x7F) | (d.transfer_reset ? 0 : 0x80));
        break;
    }
    cyc_ring_push(RING_FDS_READ, address, v);
    *bus = v;
    return true;
}

bool fds_irq() {
    const FdsDrive &d = fds_drive();
    return d.timer_irq || d.disk_irq;
}

void fds_cpu_clock() {
    FdsDrive &d = fds_drive();
    if (d.irq_enabled) {
        if (d.irq_counter == 0) {
            raise_timer_irq(d);
            d.irq_counter = d.irq_reload;
            if (!d.irq_repeat) d.irq_enabled = 0;
        } else {
            d.irq_counter--;
        }
    }
    fds_audio_clock();
    if (!has_disk() || !d.motor_on) {
        fds_close_write_run();
        d.end_of_head = 1;
        d.scanning = 0;
        return;
    }
    if (d.transfer_reset && !d.scanning) return;
    const FdsProfile &pr = fds_profile();
    if (d.end_of_head) {
        fds_close_write_run();
        d.delay = pr.spin_up;
        d.end_of_head = d.gap_ended = d.at_end = 0;
        d.position = 0;
        cyc_ring_push(RING_FDS_REWIND, 0, d.delay);
        fds_hle_rewind();
        return;
    }
    if (d.delay) {
        d.delay--;
        return;
    }
    if (!d.scanning) {
        cyc_ring_push(RING_FDS_READY, 0, d.position);
        fds_hle_ready();
    }
    d.scanning = 1;
    if (!d.transfer_reset) fds_hle_transfer();
    FdsSide &side = media.sides[media.drive_side];
    u8 b;
    u32 status;
    if (d.read_mode) {
        b = d.position < side.length ? side.stream[d.position] : 0;
        status = read_byte(d, b);
    } else {
        status = write_byte(d, &b);
        if (d.position >= side.length) b = 0;
    }
    if (d.crc_control) status |= 0x10;
    cyc_ring_push(RING_FDS_BYTE, (u16)status, ((u32)b << 24) | (d.position & 0xFFFFFF));
    d.prev_crc_control = d.crc_control;
    d.position++;
    if (d.position < side.length) {
        d.delay = pr.byte_period;
    } else {
        fds_close_write_run();
        d.motor_on = 0;
        d.at_end = 1;
        cyc_ring_push(RING_FDS_END, 0, side.length);
        cyc_ring_push(RING_FDS_MOTOR, 1, 0);
        if (pr.end_irq && d.irq_transfer) raise_disk_irq(d);
    }
}
