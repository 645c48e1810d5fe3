/*
 * Runs disk saves against real files in a temporary directory. Opening a save reads the file at
 * the path and applies its streams to the global media, so the image has to be loaded first; frame
 * calls and flushes then write changed sides back. The steps depend on each other, as later ones
 * reopen the file that earlier ones left. After each refusal in the first test the file must be
 * byte for byte the same and the media must keep the image's own data.
 */
#include "core/cart/cart.h"
#include "fds/disk_image.h"
#include "fds/disk_save.h"
#include "fds/drive.h"
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A one-side image with just enough for recognition. The fill byte lies in the first block, so
// another value makes a different disk of the same shape.
std::vector<u8> image(u8 fill) {
    std::vector<u8> img = {'F', 'D', 'S', 0x1A, 1};
    img.resize(16 + FDS_SIDE_SIZE, 0);
    const char hvc[] = "*NINTENDO-HVC*";
    img[16] = 1;
    for (int i = 0; i < 14; i++) img[17 + i] = (u8)hvc[i];
    img[16 + 20] = fill;
    img[16 + 56] = 2;
    return img;
}

// A file that does not exist reads as an empty string, which lets the checks for "nothing written"
// compare with "".
std::string slurp(const std::string &p) {
    FILE *f = fopen(p.c_str(), "rb");
    if (!f) return "";
    std::string s;
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
    fclose(f);
    return s;
}

TEST(FdsDiskSave, SaveReopenAndForeignRefusal) {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/pq_fdssave_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/game.sav";
    std::vector<u8> img = image(0x11);
    FdsDriveOptions o;
    cyc_fds_default_options(&o);
    ASSERT_TRUE(cyc_fds_load_media(img.data(), img.size(), &o));
    ASSERT_TRUE(fds_save_open(path.c_str(), nullptr, nullptr, img.data(), img.size(), &o));
    EXPECT_STREQ(cyc_host_disk_save_status(), "NO SAVE YET");
    EXPECT_TRUE(fds_save_flush(3)); // nothing changed: nothing written
    EXPECT_EQ(slurp(path), "");
    u32 len;
    const u8 *s = cyc_fds_side_stream(0, &len);
    // Works on a copy and hands it back through the setter, because that call advances the media
    // generation when bytes differ.
    std::vector<u8> changed(s, s + len);
    changed[3000] = 0x77;
    ASSERT_TRUE(cyc_fds_set_side_stream(0, changed.data(), len));
    // Set by hand because this test loads only the media. The full loader, cyc_load_fds, is what
    // normally selects board 20.
    hw_cart.board = 20; // a disk image is loaded
    // The change is written once within these 60 frames, at frame 60, and not at every frame.
    for (int f = 1; f <= 60; f++) cyc_host_frame_done(f);
    EXPECT_EQ(fds_save.saves, 1u);
    EXPECT_STREQ(cyc_host_disk_save_status(), "SAVED F60");
    std::string saved = slurp(path);
    EXPECT_EQ(saved.substr(0, 7), "PQFDSAV");
    // Reopening puts the side back.
    ASSERT_TRUE(cyc_fds_load_media(img.data(), img.size(), &o));
    ASSERT_TRUE(fds_save_open(path.c_str(), nullptr, nullptr, img.data(), img.size(), &o));
    EXPECT_STREQ(cyc_host_disk_save_status(), "SAVE LOADED");
    // The reload above reset the stream to the image, so this byte can only have come from the
    // save file.
    EXPECT_EQ(cyc_fds_side_stream(0, nullptr)[3000], 0x77);
    // Another image refuses the save and leaves the file as it was.
    std::vector<u8> other = image(0x22);
    ASSERT_TRUE(cyc_fds_load_media(other.data(), other.size(), &o));
    // The new image differs by one byte, which is enough to refuse the save. False is returned but
    // the media stay usable with the image's own stream.
    EXPECT_FALSE(fds_save_open(path.c_str(), nullptr, nullptr, other.data(), other.size(), &o));
    EXPECT_EQ(slurp(path), saved);
    EXPECT_NE(cyc_fds_side_stream(0, nullptr)[3000], 0x77);
    // Under another CRC mode the save is refused with the options it needs, and left alone.
    FdsDriveOptions mesen_crc = o;
    // The image is the same this time; only the CRC mode differs. The message names the save's own
    // mode, computed, not the one in use.
    mesen_crc.crc = 1;
    ASSERT_TRUE(cyc_fds_load_media(img.data(), img.size(), &mesen_crc));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fds_save_open(path.c_str(), nullptr, nullptr, img.data(), img.size(), &mesen_crc));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "disk save " + path +
                  " is made under other drive options (--fds-profile mesen, --fds-crc computed, "
                  "--fds-write-at head); not applied, left as it is (move it away to start from "
                  "the image)\n");
    EXPECT_EQ(slurp(path), saved);
    EXPECT_NE(cyc_fds_side_stream(0, nullptr)[3000], 0x77);
    // rmdir removes only an empty directory, so the save has to go first.
    unlink(path.c_str());
    rmdir(dir);
}

// A disk save longer than any save of this image (every side changed at the longest stream)
// is refused without being read whole; a stream the reader would refuse is never written.
TEST(FdsDiskSave, SizeLimitsOnReadAndWrite) {
    char dir[] = "/tmp/pq_fdssave_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/game.sav";
    std::vector<u8> img = image(0x11);
    FdsDriveOptions o;
    cyc_fds_default_options(&o);
    ASSERT_TRUE(cyc_fds_load_media(img.data(), img.size(), &o));
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fputs("PQFDSAV\x1a", f);
    fclose(f);
    // Extends the file with zeros to one byte past the largest save of a one-side image: 44 fixed
    // bytes, 12 for an entry, and the longest stream.
    ASSERT_EQ(truncate(path.c_str(), 44 + 12 + FDS_MAX_STREAM + 1), 0); // one side's worth + 1
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fds_save_open(path.c_str(), nullptr, nullptr, img.data(), img.size(), &o));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "disk save " + path +
                  " is corrupt or truncated; not applied, left as it is (move it away to start "
                  "from the image)\n");
    unlink(path.c_str());

    // With the file gone, opening succeeds and gives the flush below a path to write to.
    ASSERT_TRUE(fds_save_open(path.c_str(), nullptr, nullptr, img.data(), img.size(), &o));
    // A stream past the limit (no loader makes one; a stand-in for any future path).
    FdsSide &side = media.sides[0];
    // The buffer goes in by hand because cyc_fds_set_side_stream refuses anything longer than
    // FDS_MAX_STREAM.
    u8 *big = (u8 *)calloc(FDS_MAX_STREAM + 1, 1);
    ASSERT_TRUE(big);
    u8 *old = side.stream;
    u32 old_len = side.length;
    side.stream = big, side.length = FDS_MAX_STREAM + 1;
    // The setter would have advanced the generation. The direct swap has to do it itself, so that
    // the flush sees changed media.
    media.generation++;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fds_save_flush(3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot write disk save " + path + "; previous file retained\n");
    EXPECT_EQ(slurp(path), "") << "nothing written";
    // The original stream goes back before the buffer is freed, or the media would be left
    // pointing at freed memory.
    side.stream = old, side.length = old_len;
    free(big);
    unlink(path.c_str());
    rmdir(dir);
}

} // namespace
