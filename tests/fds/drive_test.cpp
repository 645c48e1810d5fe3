// The drive and RAM adapter driven register by register, without a BIOS: a zero-filled 8 KB
// stands in for it and the tests play the BIOS's part.
#include "boards/board.h"
#include "core/cart/cart.h"
#include "core/ring.h"
#include "fds/disk_image.h"
#include "fds/drive.h"
#include "fds/fds_entry.h"
#include "fds_test_images.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The same number twice: the sides present in the data and the sides claimed by the header.
std::vector<u8> image(int sides) { return header_image(sides, sides); }

void load(i32 profile, int sides = 2, u8 write_at = 0, u8 protect = 0, u8 crc_check = 0) {
    FdsDriveOptions o;
    cyc_fds_default_options(&o);
    o.profile = profile;
    o.write_at = write_at;
    o.write_protect = protect;
    o.crc_check = crc_check;
    std::vector<u8> bios(8192, 0);
    std::vector<u8> img = image(sides);
    ASSERT_TRUE(cyc_load_fds(bios.data(), bios.size(), img.data(), img.size(), &o));
    hw_cart_cpu_clock_late(); // a cycle with the motor off parks the head
}

void wr(u16 a, u8 v) { hw_cart_cpu_write(a, v); }
// The bus argument is the value already on the data bus. Bits that a register does not drive keep
// it, which the status tests use to tell driven bits from open ones. The read must also be claimed
// by the cartridge, or the check fails.
u8 rd(u16 a, u8 bus = 0) {
    u8 v = bus;
    EXPECT_TRUE(hw_cart_cpu_read(a, &v)) << std::hex << a;
    return v;
}
void clock(u32 n) {
    for (u32 i = 0; i < n; i++) hw_cart_cpu_clock_late();
}

// Clocks through the rewind and spin-up: the next clock handles byte 0.
void spin_up() {
    clock(1);
    ASSERT_EQ(fds_drive().delay, PROFILES[0].spin_up);
    clock(PROFILES[0].spin_up);
    ASSERT_EQ(fds_drive().delay, 0u);
}

// Clocks until the head has handled one more byte.
void next_byte() {
    u32 p = fds_drive().position;
    for (int i = 0; i < 1000 && fds_drive().position == p; i++) clock(1);
    ASSERT_EQ(fds_drive().position, p + 1);
}

// Searches from the newest event back to the oldest one still held. The loop test compares before
// it decrements, so i starts at total - 1 and never wraps below the oldest. With no match the
// result is a zeroed event.
CycRingEvent last_event(u32 kind) {
    CycRingEvent e{};
    for (u64 i = cyc_ring_total(); i-- > cyc_ring_oldest();) {
        if (cyc_ring_get(i, &e) && e.kind == kind) return e;
    }
    return CycRingEvent{};
}

TEST(FdsDrive, PowerOnState) {
    load(0);
    const FdsDrive &d = fds_drive();
    EXPECT_EQ(d.disk_regs, 1);
    EXPECT_EQ(d.sound_regs, 1);
    EXPECT_EQ(hw_cart.mirroring, 1);
    EXPECT_EQ(cyc_fds_side(), 0);
    EXPECT_FALSE(fds_irq());
    // RAM adapter RAM: $6000-$DFFF, $E000 up is the BIOS.
    wr(0x6000, 0x12);
    // The top of the RAM window: 0xDFFF - 0x6000 = 0x7FFF, the last byte of work RAM.
    wr(0xDFFF, 0x34);
    EXPECT_EQ(rd(0x6000), 0x12);
    EXPECT_EQ(rd(0xDFFF), 0x34);
    EXPECT_EQ(hw_cart.wram[0x7FFF], 0x34);
    u8 v = 0x77;
    // Nothing answers at $4100, so the read is left unclaimed.
    EXPECT_FALSE(hw_cart_cpu_read(0x4100, &v));
}

TEST(FdsDrive, TimerFiresEveryReloadPlusOne) {
    load(0);
    // A reload of 9, low byte first and then high, gives a period of 10 clocks because the count
    // passes through 0.
    wr(0x4020, 9);
    wr(0x4021, 0);
    wr(0x4022, 3); // enabled, repeat
    u32 fired[3];
    int n = 0;
    for (u32 c = 1; c <= 30 && n < 3; c++) {
        clock(1);
        if (fds_irq()) {
            fired[n++] = c;
            // Reading $4030 reports the timer in bit 0 and acknowledges it. Without the read the
            // line would stay up and the next clock would count as another firing.
            EXPECT_EQ(rd(0x4030) & 1, 1);
            EXPECT_FALSE(fds_irq());
        }
    }
    ASSERT_EQ(n, 3);
    EXPECT_EQ(fired[1] - fired[0], 10u);
    EXPECT_EQ(fired[2] - fired[1], 10u);
    // One-shot: fires once, then the timer stops.
    wr(0x4022, 2);
    // The reload is still 9, so 11 clocks cover one full period with one to spare.
    clock(11);
    EXPECT_TRUE(fds_irq());
    EXPECT_EQ(fds_drive().irq_enabled, 0);
    wr(0x4023, 0); // disabling the disk registers acknowledges it
    EXPECT_FALSE(fds_irq());
    wr(0x4022, 2); // and the timer cannot start while they are off
    EXPECT_EQ(fds_drive().irq_enabled, 0);
}

TEST(FdsDrive, ReadsSideStreamThroughRegisters) {
    load(1);
    u32 len = 0;
    const u8 *s = cyc_fds_side_stream(0, &len);
    ASSERT_NE(s, nullptr);
    wr(0x4025, 0x05); // motor, read mode, no rw_start: CRC register held at 0
    spin_up();
    // Becomes the index of the first nonzero byte, the 0x80 mark that ends the lead-in.
    u32 first = 0;
    while (s[first] == 0) first++;
    while (fds_drive().position < first - 2) next_byte();
    // Setting 0x40 two bytes early lets the drive find the mark by itself while zeros still pass
    // under the head. The bytes it delivers then begin with the mark.
    wr(0x4025, 0x45); // rw_start inside the gap
    std::vector<u8> got;
    u32 last_pos = 0;
    // 58 bytes are the mark, the 56 bytes of the block and the first CRC byte. The position limit
    // ends the loop if no byte is ever reported.
    while (got.size() < 58 && fds_drive().position < 20000) {
        next_byte();
        u8 st = rd(0x4030);
        // Bit 1 of $4030 says that a byte is waiting in $4031. Once the mark is found, each step
        // of the head must deliver one.
        if (st & 2) {
            if (!got.empty()) {
                EXPECT_EQ(fds_drive().position - last_pos, 1u);
            }
            last_pos = fds_drive().position;
            got.push_back(rd(0x4031));
        }
    }
    ASSERT_EQ(got.size(), 58u);
    for (u32 i = 0; i < 58; i++) EXPECT_EQ(got[i], s[first + i]) << i;
    // Mark, 56 bytes and the two CRC bytes read: the computed register is 0.
    next_byte(); // second CRC byte
    EXPECT_EQ(fds_drive().crc, 0);
    // Adds 0x10, CRC control, to the running read. The drive judges the block at the next byte and
    // sets bad_crc if the register is not 0.
    wr(0x4025, 0x55);
    next_byte();
    EXPECT_EQ(fds_drive().bad_crc, 0);
    EXPECT_EQ(last_event(RING_FDS_CRC).a, 0);
    // The same read of a corrupted block reports the CRC error.
    std::vector<u8> bad(s, s + len);
    bad[first + 20] ^= 0x01;
    // Stops the motor first, because the stream of the side in the drive cannot be replaced while
    // it runs.
    wr(0x4025, 0x00);
    clock(1);
    ASSERT_TRUE(cyc_fds_set_side_stream(0, bad.data(), len));
    wr(0x4025, 0x05);
    spin_up();
    while (fds_drive().position < first - 2) next_byte();
    wr(0x4025, 0x45);
    while (fds_drive().position < first + 58) next_byte();
    wr(0x4025, 0x55);
    next_byte();
    EXPECT_EQ(fds_drive().bad_crc, 1);
    EXPECT_EQ(rd(0x4030) & 0x10, 0); // mesen2 shows it only for QD images
}

TEST(FdsDrive, WritesBlockWithCrcUnderBothModels) {
    for (i32 profile : {0, 1}) {
        SCOPED_TRACE(profile);
        load(profile);
        wr(0x4025, 0x01); // motor, write mode, rw_start clear: zeros out
        spin_up();
        // Writes four zero bytes as a gap, so the block starts at position 4 and the write run at
        // position 0.
        for (int i = 0; i < 4; i++) next_byte();
        // Taken before the block so that the later check looks at the increase and not at the
        // ring's running total.
        u64 wblocks = cyc_ring_kind_total(RING_FDS_WBLOCK);
        const u8 data[] = {0x80, 0x03, 0xDE, 0xAD, 0xBE, 0xEF};
        u32 start = fds_drive().position;
        wr(0x4025, 0x41);
        for (u8 b : data) {
            // The data register has to be filled before the head handles the position, so each
            // write comes before its step.
            wr(0x4024, b);
            next_byte();
        }
        // With 0x10 set in write mode the drive puts out its own CRC register, one byte for each
        // of the next two steps.
        wr(0x4025, 0x51);
        next_byte();
        next_byte();
        wr(0x4025, 0x01);
        next_byte();
        u32 len;
        const u8 *s = cyc_fds_side_stream(0, &len);
        for (u32 i = 0; i < 6; i++) EXPECT_EQ(s[start + i], data[i]) << i;
        // The 0x80 mark is left out of the CRC, so it covers the five bytes from the block code
        // on.
        u16 crc = fds_block_crc(data + 1, 5);
        EXPECT_EQ(s[start + 6], (u8)crc);
        EXPECT_EQ(s[start + 7], (u8)(crc >> 8));
        EXPECT_EQ(cyc_ring_kind_total(RING_FDS_WBLOCK), wblocks + 1);
        CycRingEvent e = last_event(RING_FDS_WBLOCK);
        EXPECT_EQ(e.a, 0x0003);
        EXPECT_EQ(e.b, start);
        // Six bytes from the data register and two CRC bytes.
        EXPECT_EQ(e.count, 8u);
        EXPECT_GT(cyc_fds_disk_writes(), 0u);
        EXPECT_TRUE(cyc_fds_writing());
        wr(0x4025, 0x00);
        clock(1);
        EXPECT_FALSE(cyc_fds_writing());
        // The run covers the gap as well as the block, so it begins four bytes before the mark.
        EXPECT_EQ(last_event(RING_FDS_WRUN).b, start - 4);
    }
}

TEST(FdsDrive, MesenWritePositionSkipsFirstTwoBytes) {
    // Here write_at is 1. The first two bytes the head handles store nothing, and the third goes
    // to offset 0, two behind the head.
    load(0, 1, 1);
    wr(0x4024, 0xAA);
    wr(0x4025, 0x41);
    spin_up();
    next_byte();
    next_byte();
    EXPECT_EQ(cyc_fds_disk_writes(), 0u);
    EXPECT_EQ(media.write_run.active, 0);
    next_byte();
    EXPECT_EQ(cyc_fds_side_stream(0, nullptr)[0], 0xAA);
    EXPECT_EQ(cyc_fds_disk_writes(), 1u);
    EXPECT_EQ(media.write_run.start, 0u);
}

TEST(FdsDrive, WriteProtectedDiskKeepsBytes) {
    load(0, 1, 0, 1);
    // A protected disk must not only keep its bytes: the generation must stay as well, so that
    // nothing takes the disk for changed.
    u64 gen = cyc_fds_disk_generation();
    wr(0x4024, 0xAA);
    wr(0x4025, 0x41);
    spin_up();
    next_byte();
    EXPECT_EQ(cyc_fds_side_stream(0, nullptr)[0], 0);
    EXPECT_EQ(cyc_fds_disk_writes(), 0u);
    EXPECT_EQ(cyc_fds_disk_generation(), gen);
    EXPECT_EQ(last_event(RING_FDS_BYTE).a & 0x20, 0);
    EXPECT_EQ(rd(0x4032) & 4, 4);
}

TEST(FdsDrive, StatusRegisterByProfile) {
    // The read is made with 0xFF on the bus, so open bits show as 1. The mask removes bits 0 and
    // 1, the timer and the waiting byte. Bit 6 reports the end of the side only under profile 2.
    struct Case {
        i32 profile;
        u8 at_end;
        u8 expect;
    } cases[] = {
        {0, 1, 0x2C}, // mesen: bits 2, 3, 5 from the bus, never bit 6
        {1, 1, 0x24 | 8},
        {2, 1, 0x24 | 8 | 0x40},
        {2, 0, 0x24 | 8},
    };
    for (const Case &c : cases) {
        load(c.profile);
        wr(0x4025, 0x08); // horizontal mirroring: field 0
        fds_drive().at_end = c.at_end;
        EXPECT_EQ(rd(0x4030, 0xFF) & ~0x03, c.expect) << c.profile;
    }
    load(0);
    ASSERT_TRUE(cyc_fds_eject());
    // An empty drive sets the low three bits and leaves the upper five to the bus: 0xA8 with 7
    // added is 0xAF.
    EXPECT_EQ(rd(0x4032, 0xA8), 0xAF);
}

TEST(FdsDrive, CrcErrorVisibility) {
    // Profile 2 shows a CRC error in bit 4, profile 1 shows it for QD images, and the crc_check
    // option turns it on under profiles 0 and 1. The error flag is set directly, so no block has
    // to be read.
    struct Case {
        i32 profile;
        u8 qd, crc_check, shown;
    } cases[] = {
        {0, 0, 0, 0}, {0, 0, 1, 1}, {1, 0, 0, 0}, {1, 1, 0, 1}, {1, 0, 1, 1}, {2, 0, 0, 1},
    };
    for (const Case &c : cases) {
        load(c.profile, 1, 0, 0, c.crc_check);
        media.qd = c.qd;
        fds_drive().bad_crc = 1;
        EXPECT_EQ((rd(0x4030) >> 4) & 1, c.shown) << c.profile << " " << (int)c.qd;
    }
}

TEST(FdsDrive, EjectWithMotorOnThenInsertRewinds) {
    load(0);
    wr(0x4025, 0x05);
    spin_up();
    next_byte();
    ASSERT_TRUE(cyc_fds_motor_on());
    ASSERT_TRUE(cyc_fds_eject());
    EXPECT_FALSE(cyc_fds_eject());
    // The drive notices the missing disk at its next clock. The motor flag stays on, but the head
    // counts as being at its end.
    clock(1);
    EXPECT_EQ(fds_drive().motor_on, 1);
    EXPECT_EQ(fds_drive().end_of_head, 1);
    EXPECT_EQ(rd(0x4032) & 7, 7);
    // Side 2 does not exist on this disk, so the drive stays empty and the valid insert can
    // follow. The one after it is refused because the drive is now full.
    EXPECT_FALSE(cyc_fds_insert(2));
    ASSERT_TRUE(cyc_fds_insert(1));
    EXPECT_FALSE(cyc_fds_insert(0));
    EXPECT_EQ(last_event(RING_FDS_SIDE).b, 1u);
    // With the motor still on, the first clock after the insert starts a rewind: position 0 and
    // the full spin-up delay, with no new write to $4025.
    clock(1);
    EXPECT_EQ(fds_drive().position, 0u);
    EXPECT_EQ(fds_drive().delay, PROFILES[0].spin_up);
    EXPECT_EQ(rd(0x4032) & 2, 2); // not yet scanning
}

TEST(FdsDrive, EndOfSideStopsMotor) {
    load(1, 1);
    wr(0x4025, 0x85); // disk IRQ on transfer, no rw_start
    spin_up();
    u32 len;
    cyc_fds_side_stream(0, &len);
    // Moves the head straight to the last byte, which saves clocking through the whole side.
    fds_drive().position = len - 1;
    next_byte();
    EXPECT_EQ(fds_drive().motor_on, 0);
    EXPECT_EQ(fds_drive().at_end, 1);
    EXPECT_TRUE(fds_irq()); // mesen2 raises the disk IRQ at the end
    EXPECT_FALSE(cyc_fds_motor_on());
}

TEST(FdsDrive, SetSideStreamRules) {
    load(0);
    u32 len = 0;
    const u8 *p = cyc_fds_side_stream(1, &len);
    std::vector<u8> s(p, p + len);
    u64 gen = cyc_fds_disk_generation();
    EXPECT_FALSE(cyc_fds_set_side_stream(2, s.data(), len));
    EXPECT_FALSE(cyc_fds_set_side_stream(1, nullptr, len));
    EXPECT_FALSE(cyc_fds_set_side_stream(1, s.data(), 0));
    EXPECT_TRUE(cyc_fds_set_side_stream(1, s.data(), len));
    EXPECT_EQ(cyc_fds_disk_generation(), gen); // same bytes: no change
    s[100] ^= 0xFF;
    EXPECT_TRUE(cyc_fds_set_side_stream(1, s.data(), len));
    EXPECT_EQ(cyc_fds_disk_generation(), gen + 1);
    EXPECT_TRUE(cyc_fds_set_side_stream(1, s.data(), 1000));
    // From gen + 1 to gen + 3: a change of length moves the generation by two, where the flipped
    // byte moved it by one. Anything comparing generations should test for a difference, not for a
    // step of one.
    EXPECT_EQ(cyc_fds_disk_generation(), gen + 3);
    cyc_fds_side_stream(1, &len);
    EXPECT_EQ(len, 1000u);
    u32 base_len;
    cyc_fds_side_base(1, &base_len);
    // The base keeps its full length when the live stream is replaced by a shorter one.
    EXPECT_EQ(base_len, FDS_SIDE_SIZE);
    wr(0x4025, 0x05);
    clock(1);
    EXPECT_FALSE(cyc_fds_set_side_stream(0, s.data(), 1000)); // in the drive, motor on
    wr(0x4025, 0x04);
    // Places the head beyond the new end. Shortening the side in the drive has to pull it back to
    // the last valid byte, 1000 - 1 = 999.
    fds_drive().position = 5000;
    EXPECT_TRUE(cyc_fds_set_side_stream(0, s.data(), 1000));
    EXPECT_EQ(fds_drive().position, 999u);
}

TEST(FdsDrive, HashAndDump) {
    load(0);
    u64 h0 = fds_state_hash(0);
    // The value written here has to show up twice: as a changed state hash and as the ext_out line
    // of the dump.
    wr(0x4026, 0x5A);
    u64 h1 = fds_state_hash(0);
    EXPECT_NE(h0, h1);
    u64 m0 = fds_media_hash(0);
    // The side in the drive is part of both hashes, so an eject changes the media hash as well as
    // the state hash.
    cyc_fds_eject();
    EXPECT_NE(fds_media_hash(0), m0);
    EXPECT_NE(fds_state_hash(0), h1);
    char buf[4096] = {};
    // The stream gets one byte less than the zeroed buffer, so the text always ends in a zero.
    FILE *f = fmemopen(buf, sizeof buf - 1, "w");
    fds_state_dump(f);
    fclose(f);
    std::string text = buf;
    // rfind limited to position 0 tests that the dump starts with these lines, in this order. The
    // side reads -1 because of the eject above.
    EXPECT_EQ(text.rfind("fds.side -1\nfds.profile 0\n", 0), 0u);
    EXPECT_NE(text.find("fds.ext_out 5A\n"), std::string::npos);
    EXPECT_NE(text.find("fds.disk_writes 0\n"), std::string::npos);
}

} // namespace
