/*
 * Checks the way from raw disk image bytes to the streams that the drive head reads. Recognition
 * sorts the bytes into header, headerless or QD form and fills an FdsImageInfo; the stream builder
 * needs that info to lay out a side with lead-in, marks, CRCs and gaps. Loading does both and
 * keeps the result in the global media, which the tests that load it free at their end. A refused
 * load has to leave the earlier media in place, and the side counter for files has to agree with
 * recognition.
 */
#include "core/cart/cart.h"
#include "fds/disk_image.h"
#include "fds/drive.h"
#include "fds_test_images.h"
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The stream and drive tests take their expected CRCs from this same function, so a change in its
// polynomial, bit order or start value would go unseen there. The fixed number here is what
// catches it.
TEST(FdsCrc, KnownValue) {
    u8 one = 0x01;
    EXPECT_EQ(fds_block_crc(&one, 1), 0x9D45);
}

TEST(FdsImage, Recognition) {
    std::vector<u8> two = header_image(2, 2);
    std::vector<u8> none = header_image(0, 0);
    std::vector<u8> headerless = side_blocks(100, 0x55);
    // Zero padding makes the second side blank, yet it counts: the number of sides in a headerless
    // image comes from its size.
    headerless.resize(FDS_SIDE_SIZE * 2, 0);
    std::vector<u8> tiny = side_blocks(0, 0);
    // 59 bytes is just enough for byte 58 to exist. In a QD image that byte is the code of the
    // second block, after 56 block bytes and 2 CRC bytes. With 7 there the image is taken as
    // headerless, and it is too short for one side.
    tiny.resize(59);
    tiny[58] = 7;
    std::vector<u8> junk(1000, 0x33);
    // Status 0 is usable, 1 is an unknown format and 2 is a known format with no side. Hint 0
    // detects the format and hint 3 forces QD. Forcing QD on the header image gives one side at
    // offset 0: the header is not skipped, and 16 bytes plus two plain sides fall just short of
    // two 65536-byte sides.
    struct Case {
        const char *name;
        const std::vector<u8> *bytes;
        u32 hint;
        bool ok;
        u32 kind, sides, status, side_size;
        u64 first;
    } cases[] = {
        {"header", &two, 0, true, FDS_IMAGE_HEADER, 2, 0, FDS_SIDE_SIZE, 16},
        {"header, no side", &none, 0, false, FDS_IMAGE_HEADER, 0, 2, FDS_SIDE_SIZE, 16},
        {"header forced QD", &two, 3, true, FDS_IMAGE_QD, 1, 0, FDS_QD_SIDE_SIZE, 0},
        {"headerless", &headerless, 0, true, FDS_IMAGE_HEADERLESS, 2, 0, FDS_SIDE_SIZE, 0},
        {"59 bytes, byte 58 not 2", &tiny, 0, false, FDS_IMAGE_HEADERLESS, 0, 2, FDS_SIDE_SIZE, 0},
        {"not a disk", &junk, 0, false, 0, 0, 1, 0, 0},
        {"anything forced QD", &junk, 3, false, FDS_IMAGE_QD, 0, 2, FDS_QD_SIDE_SIZE, 0},
    };
    for (const Case &c : cases) {
        FdsImageInfo info;
        // The info is checked for the refused rows too, so recognition has to fill every one of
        // these fields even when it returns false.
        EXPECT_EQ(nes_fds_image(c.bytes->data(), c.bytes->size(), c.hint, &info), c.ok) << c.name;
        EXPECT_EQ(info.kind, c.kind) << c.name;
        EXPECT_EQ(info.side_count, c.sides) << c.name;
        EXPECT_EQ(info.status, c.status) << c.name;
        EXPECT_EQ(info.side_size, c.side_size) << c.name;
        EXPECT_EQ(info.first_side_offset, c.first) << c.name;
    }
    FdsImageInfo info;
    // One side of data under a header that claims three. The header's count wins and the image is
    // accepted, with the difference reported only through size_mismatch.
    std::vector<u8> short_img = header_image(1, 3);
    EXPECT_TRUE(nes_fds_image(short_img.data(), short_img.size(), 0, &info));
    EXPECT_EQ(info.side_count, 3u);
    EXPECT_EQ(info.size_mismatch, 1u);
}

// A QD image stores a CRC after each block. Recognition without a hint can therefore test whether
// the two bytes after the first 56 are the CRC of those 56, low byte first.
TEST(FdsImage, QdTestByStoredCrc) {
    std::vector<u8> qd = side_blocks(0, 0);
    // Cuts the side down to its first block, so that the CRC and the code of the second block can
    // follow it directly.
    qd.resize(56);
    u16 crc = fds_block_crc(qd.data(), 56);
    qd.push_back((u8)crc);
    qd.push_back((u8)(crc >> 8));
    qd.push_back(2);
    qd.resize(FDS_QD_SIDE_SIZE, 0);
    FdsImageInfo info;
    EXPECT_TRUE(nes_fds_image(qd.data(), qd.size(), 0, &info));
    EXPECT_EQ(info.kind, (u32)FDS_IMAGE_QD);
    EXPECT_EQ(info.side_size, FDS_QD_SIDE_SIZE);
}

TEST(FdsStream, LayoutAndForms) {
    std::vector<u8> img = header_image(1, 1);
    FdsImageInfo info;
    ASSERT_TRUE(nes_fds_image(img.data(), img.size(), 0, &info));
    // A null buffer with capacity 0 asks only for the length, which then sizes the real buffer.
    u64 len = nes_fds_side_stream(&info, 0, false, false, nullptr, 0);
    EXPECT_EQ(len, FDS_SIDE_SIZE);
    std::vector<u8> s(len);
    ASSERT_EQ(nes_fds_side_stream(&info, 0, false, false, s.data(), len), len);
    for (u32 i = 0; i < FDS_LEAD_IN; i++) ASSERT_EQ(s[i], 0) << i;
    size_t p = FDS_LEAD_IN;
    EXPECT_EQ(s[p], 0x80);
    EXPECT_EQ(s[p + 1], 1);
    // The CRC covers the 56 bytes of the block, starting with its code, but not the 0x80 mark
    // before them. It is stored low byte first.
    u16 crc = fds_block_crc(&img[16], 56);
    EXPECT_EQ(s[p + 57], (u8)crc);
    EXPECT_EQ(s[p + 58], (u8)(crc >> 8));
    // Each block takes one mark, its own bytes, two CRC bytes and a gap, so this step lands on the
    // mark of the second block.
    p += 1 + 56 + 2 + FDS_GAP;
    EXPECT_EQ(s[p], 0x80);
    EXPECT_EQ(s[p + 1], 2);
    // The file data block: 1 + 100 bytes, then its CRC and the gap.
    p += 1 + 2 + 2 + FDS_GAP;
    // Skips the 16-byte file header block, which leaves p at the mark of the data block. Its 100
    // data bytes then run from p + 2 to p + 101.
    p += 1 + 16 + 2 + FDS_GAP;
    EXPECT_EQ(s[p], 0x80);
    EXPECT_EQ(s[p + 1], 4);
    EXPECT_EQ(s[p + 2], 0x40);
    EXPECT_EQ(s[p + 101], 0x40);
    // After the last block the basic form stops at the zero code; the extended form writes a
    // mark and the rest of the side verbatim, so its stream is longer than a side.
    u64 ext = nes_fds_side_stream(&info, 0, true, false, nullptr, 0);
    // The image bytes that the four blocks use up, 175 in all. They cancel out of the sum below,
    // so the extended stream is longer than a side by the lead-in, four times a gap plus 3, and
    // one final mark.
    u64 used = 56 + 2 + 16 + 101;
    EXPECT_EQ(ext, FDS_LEAD_IN + (1 + 56 + 2 + FDS_GAP) + (1 + 2 + 2 + FDS_GAP) +
                       (1 + 16 + 2 + FDS_GAP) + (1 + 101 + 2 + FDS_GAP) + 1 + (FDS_SIDE_SIZE - used));
    // Fixed CRC bytes in the mesen CRC mode.
    ASSERT_EQ(nes_fds_side_stream(&info, 0, false, true, s.data(), len), len);
    EXPECT_EQ(s[FDS_LEAD_IN + 57], 0x4D);
    EXPECT_EQ(s[FDS_LEAD_IN + 58], 0x62);
    // Capacity bounds the writes but not the reported length.
    std::vector<u8> small(10, 0xEE);
    EXPECT_EQ(nes_fds_side_stream(&info, 0, false, false, small.data(), 4), len);
    // Capacity was 4, so indexes 0 to 3 may be written and index 4 must keep its filler.
    EXPECT_EQ(small[4], 0xEE);
}

TEST(FdsMedia, LoadBootSideAndRefusal) {
    std::vector<u8> img = header_image(2, 2);
    FdsDriveOptions o;
    // A boot side equal to the side count, or a negative one, does not refuse the image; it loads
    // with an empty drive, shown as -1.
    struct Case {
        i32 boot;
        i32 drive;
    } cases[] = {{0, 0}, {1, 1}, {2, -1}, {-1, -1}};
    for (const Case &c : cases) {
        cyc_fds_default_options(&o);
        o.boot_side = c.boot;
        ASSERT_TRUE(cyc_fds_load_media(img.data(), img.size(), &o));
        EXPECT_EQ(media.side_count, 2u);
        EXPECT_EQ(media.drive_side, c.drive);
        // Right after loading, the live stream equals the base. The base stays as the image gave
        // it while the stream takes writes.
        EXPECT_EQ(memcmp(media.sides[1].stream, media.sides[1].base, media.sides[1].length), 0);
    }
    std::vector<u8> none = header_image(0, 0);
    EXPECT_FALSE(cyc_fds_load_media(none.data(), none.size(), &o));
    EXPECT_EQ(media.side_count, 2u) << "a refused image keeps the media";
    cyc_fds_free_media();
}

TEST(FdsMedia, CartridgeLoad) {
    std::vector<u8> bios(8192);
    // Each byte is its index modulo 256, so the last one, at 0x1FFF, must read 0xFF. That shows
    // the whole BIOS arrived and not just its start.
    for (size_t i = 0; i < bios.size(); i++) bios[i] = (u8)i;
    std::vector<u8> img = header_image(1, 1);
    // A 4096-byte BIOS is refused. The null options pointer is allowed, as the next load shows.
    EXPECT_FALSE(cyc_load_fds(bios.data(), 4096, img.data(), img.size(), nullptr));
    ASSERT_TRUE(cyc_load_fds(bios.data(), bios.size(), img.data(), img.size(), nullptr));
    EXPECT_EQ(hw_cart.board, 20);
    EXPECT_EQ(hw_cart.prg_size, 8192u);
    EXPECT_EQ(hw_cart.prg[0x1FFF], 0xFF);
    EXPECT_TRUE(hw_cart.chr_is_ram);
    // 32 KB of RAM, which the CPU sees at $6000-$DFFF below the BIOS.
    EXPECT_EQ(hw_cart.wram_size, 0x8000u);
    EXPECT_EQ(hw_cart.mirroring, 1);
    cyc_fds_free_media();
}

TEST(FdsImageFile, SideCount) {
    std::string dir = testing::TempDir();
    // Returns the path so that a call can sit inside the check. An empty vector may have a null
    // data pointer, so fwrite is skipped and an empty file is left.
    auto write = [&](const std::string &name, const std::vector<u8> &b) {
        std::string p = dir + "/" + name;
        FILE *f = fopen(p.c_str(), "wb");
        if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
        fclose(f);
        return p;
    };
    std::vector<u8> img = header_image(2, 2);
    std::vector<u8> headerless(img.begin() + 16, img.end());
    // A cartridge image of a 16-byte header, two 16 KB program banks and one 8 KB graphics bank.
    // It is a valid file but no disk, so it counts 0 sides.
    std::vector<u8> nes = {'N', 'E', 'S', 0x1A, 2, 1};
    nes.resize(16 + 32768 + 8192, 0);
    EXPECT_EQ(cyc_fds_image_file(write("a.fds", img).c_str()), 2);
    EXPECT_EQ(cyc_fds_image_file(write("b.fds", headerless).c_str()), 2);
    // The file holds nothing but 1s, so its name decides, here in upper case. Three times 65536
    // bytes make 3 sides.
    EXPECT_EQ(cyc_fds_image_file(write("c.QD", std::vector<u8>(65536 * 3, 1)).c_str()), 3);
    EXPECT_EQ(cyc_fds_image_file(write("d.nes", nes).c_str()), 0);
    EXPECT_EQ(cyc_fds_image_file(write("e.fds", {}).c_str()), 0);
    EXPECT_EQ(cyc_fds_image_file((dir + "/missing.fds").c_str()), 0);
}

// The limits every reader shares: at most 255 sides (the disk save numbers sides in one byte)
// and a stream of at most 1 MiB per side. Past them an image is refused, saying why, and the
// media stay as they were.
TEST(FdsMedia, LimitsRefuseTheImageAndSayWhy) {
    // Only the first side holds blocks; the rest is zeros, since the count depends on size alone.
    std::vector<u8> sides255 = side_blocks(100, 0x55);
    sides255.resize((size_t)FDS_SIDE_SIZE * 255, 0);
    std::vector<u8> sides256 = sides255;
    sides256.resize((size_t)FDS_SIDE_SIZE * 256, 0);
    std::vector<u8> qd256(side_blocks(100, 0x55));
    qd256.resize((size_t)FDS_QD_SIDE_SIZE * 256, 0);
    // A side of 2-byte blocks: 127 stream bytes for every 2 image bytes, about 4 MiB.
    std::vector<u8> small_blocks = header_image(0, 1);
    for (u32 i = 0; i < FDS_SIDE_SIZE / 2; i++) small_blocks.push_back(2), small_blocks.push_back(0);
    FdsImageInfo info;
    EXPECT_TRUE(nes_fds_image(sides255.data(), sides255.size(), 0, &info));
    EXPECT_EQ(info.side_count, 255u);
    // Status 3 means too many sides. The small-block rows expect status 0 because recognition
    // accepts them: the stream length is only known once loading builds the stream, and it is
    // refused there.
    const struct {
        const char *name;
        const std::vector<u8> *bytes;
        u8 qd;
        i32 profile;
        u32 status;
        const char *why;
    } rows[] = {
        {"256 headerless sides", &sides256, 0, 0, 3, "more than 255 sides"},
        {"256 QD sides", &qd256, 1, 0, 3, "more than 255 sides"},
        {"2-byte blocks, basic form", &small_blocks, 0, 0, 0, "side 0 makes a stream over 1 MiB"},
        {"2-byte blocks, extended form", &small_blocks, 0, 2, 0, "side 0 makes a stream over 1 MiB"},
    };
    std::vector<u8> good = header_image(2, 2);
    for (const auto &r : rows) {
        FdsDriveOptions o;
        cyc_fds_default_options(&o);
        // Every row starts from a good load. That clears the last refusal text and gives the
        // refused image two sides of media that it must not disturb.
        ASSERT_TRUE(cyc_fds_load_media(good.data(), good.size(), &o));
        EXPECT_STREQ(cyc_fds_load_refusal(), "");
        nes_fds_image(r.bytes->data(), r.bytes->size(), r.qd ? (u32)FDS_IMAGE_QD : 0u, &info);
        EXPECT_EQ(info.status, r.status) << r.name;
        o.qd = r.qd;
        o.profile = r.profile;
        EXPECT_FALSE(cyc_fds_load_media(r.bytes->data(), r.bytes->size(), &o)) << r.name;
        EXPECT_STREQ(cyc_fds_load_refusal(), r.why) << r.name;
        EXPECT_EQ(media.side_count, 2u) << r.name << ": a refused image keeps the media";
    }
    // The side counter agrees with recognition, and reads no more than an image can hold.
    std::string p = testing::TempDir() + "/many.fds";
    FILE *f = fopen(p.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(sides256.data(), 1, sides256.size(), f);
    fclose(f);
    EXPECT_EQ(cyc_fds_image_file(p.c_str()), 0);
    // Cutting the same file down by one side moves it from over the limit to exactly on it, so 0
    // becomes 255.
    ASSERT_EQ(truncate(p.c_str(), (off_t)FDS_SIDE_SIZE * 255), 0);
    EXPECT_EQ(cyc_fds_image_file(p.c_str()), 255);
    remove(p.c_str());
    // Streams from a disk save or a mod are capped the same way.
    std::vector<u8> big(FDS_MAX_STREAM + 1, 0);
    // One byte over the cap is refused and exactly the cap is accepted, so the limit is inclusive.
    EXPECT_FALSE(cyc_fds_set_side_stream(0, big.data(), (u32)big.size()));
    EXPECT_TRUE(cyc_fds_set_side_stream(0, big.data(), FDS_MAX_STREAM));
    cyc_fds_free_media();
}

} // namespace
