// The host's view of the disk media: queries, replacing a side's stream (disk saves), the
// user's and the high-level layer's eject and insert, and the drive's hash and dump.
#include "fds/drive.h"
#include "core/cart/cart.h"
#include "core/crc.h"
#include "core/ring.h"
#include "core/trace.h"
#include "fds/disk_image.h"
#include "fds/fds_entry.h"
#include "fds/sound.h"
#include <cstdlib>
#include <cstring>

namespace {
bool loaded() { return media.drive_side >= 0 && (u32)media.drive_side < media.side_count; }
inline void fold(u64 &h, u8 b) { h = h * 131 + b; }
} // namespace

u32 cyc_fds_side_count() { return media.side_count; }
i32 cyc_fds_side() { return loaded() ? media.drive_side : -1; }

const u8 *cyc_fds_side_stream(u32 side, u32 *length) {
    if (side >= media.side_count) return nullptr;
    if (length) *length = media.sides[side].length;
    return media.sides[side].stream;
}

const u8 *cyc_fds_side_base(u32 side, u32 *length) {
    if (side >= media.side_count) return nullptr;
    if (length) *length = media.sides[side].base_length;
    return media.sides[side].base;
}

u32 cyc_fds_disk_writes() { return media.changed_bytes; }
u64 cyc_fds_disk_generation() { return media.generation; }

bool cyc_fds_motor_on() { return cyc_is_fds() && loaded() && fds_drive().motor_on; }
bool cyc_fds_writing() { return cyc_fds_motor_on() && media.write_run.active; }

bool cyc_fds_set_side_stream(u32 side, const u8 *bytes, u32 length) {
    if (side >= media.side_count || !bytes || length == 0 || length > FDS_MAX_STREAM) return false;
    bool in_drive = loaded() && (u32)media.drive_side == side;
    if (in_drive && fds_drive().motor_on) return false;
    FdsSide &s = media.sides[side];
    if (s.length != length) {
        u8 *p = (u8 *)realloc(s.stream, length);
        if (!p) return false;
        s.stream = p;
        s.length = length;
        media.generation++;
        memcpy(s.stream, bytes, length); // a new length counts as new contents too
        media.generation++;
    } else if (memcmp(s.stream, bytes, length) != 0) {
        memcpy(s.stream, bytes, length);
        media.generation++;
    }
    u64 mix = (u64)cyc_crc32(bytes, length) | ((u64)side << 40);
    media.content_hash = (media.content_hash ^ mix) * 0x100000001B3ull;
    FdsDrive &d = fds_drive();
    if (in_drive && d.position >= length) d.position = length - 1;
    return true;
}

bool fds_drive_eject(i32 cause) {
    if (!loaded()) return false;
    fds_close_write_run();
    media.drive_side = -1;
    cyc_ring_push(RING_FDS_SIDE, (u16)cause, 255);
    return true;
}

bool fds_drive_insert(i32 side, i32 cause) {
    if (loaded() || side < 0 || (u32)side >= media.side_count) return false;
    media.drive_side = side;
    cyc_ring_push(RING_FDS_SIDE, (u16)cause, (u32)side);
    return true;
}

bool cyc_fds_eject() {
    if (!loaded()) return false;
    fds_hle_host_disk_change();
    if (loaded()) fds_drive_eject(0);
    return true;
}

bool cyc_fds_insert(i32 side) {
    if (loaded() || side < 0 || (u32)side >= media.side_count) return false;
    fds_hle_host_disk_change();
    return fds_drive_insert(side, 0);
}

u64 fds_state_hash(u64 h) {
    const u8 *p = hw_cart.regs.fds_drive;
    for (u32 i = 0; i < CART_FDS_DRIVE_BYTES + CART_FDS_SOUND_BYTES; i++) fold(h, p[i]);
    fold(h, (u8)(cyc_fds_side() + 1));
    fold(h, (u8)media.options.profile);
    fold(h, (u8)media.options.write_at);
    return fds_hle_state_hash(h);
}

u64 fds_media_hash(u64 h) {
    u64 side = (u64)(i64)(cyc_fds_side() + 1);
    return cyc_trace_mix(h, (side << 56) ^ media.content_hash);
}

void fds_state_dump(FILE *f) {
    const FdsDrive &d = fds_drive();
    fprintf(f, "fds.side %d\nfds.profile %d\n", cyc_fds_side(), media.options.profile);
    fprintf(f, "fds.irq_reload %04X\nfds.irq_counter %04X\nfds.irq_enabled %u\nfds.irq_repeat %u\n",
            d.irq_reload, d.irq_counter, d.irq_enabled, d.irq_repeat);
    fprintf(f, "fds.disk_regs %u\nfds.sound_regs %u\nfds.write_data %02X\nfds.ctrl %02X\n",
            d.disk_regs, d.sound_regs, d.write_data, d.ctrl);
    fprintf(f, "fds.ext_out %02X\nfds.timer_irq %u\nfds.disk_irq %u\nfds.transfer %u\n", d.ext_out,
            d.timer_irq, d.disk_irq, d.transfer);
    fprintf(f, "fds.read_data %02X\nfds.bad_crc %u\nfds.end_of_head %u\nfds.gap_ended %u\n",
            d.read_data, d.bad_crc, d.end_of_head, d.gap_ended);
    fprintf(f, "fds.scanning %u\nfds.prev_crc_control %u\nfds.at_end %u\nfds.crc %04X\n", d.scanning,
            d.prev_crc_control, d.at_end, d.crc);
    fprintf(f, "fds.delay %u\nfds.position %u\nfds.disk_writes %u\n", d.delay, d.position,
            media.changed_bytes);
    fds_audio_state_dump(f);
}
