/*
 * Checks the bytes of a disk save without touching a file. Encoding reads the changed sides from
 * the global media, so an image has to be loaded first, and adds the identity of the image and the
 * drive options. Decoding compares both with what the caller has now and returns either the
 * entries or a reason. The refusal cases are edits of one good file, with the closing CRC renewed
 * wherever a later check is meant to be reached.
 */
#include "core/crc.h"
#include "fds/disk_image.h"
#include "fds/disk_save_file.h"
#include "fds/drive.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Builds a two-side image with just enough for recognition: block code 1, the signature text, and
// block code 2 at byte 56. The fill byte lies inside the first block, so two images with different
// fills have different identities.
std::vector<u8> image(u8 fill) {
    std::vector<u8> img = {'F', 'D', 'S', 0x1A, 2};
    img.resize(16 + 2 * FDS_SIDE_SIZE, 0);
    const char hvc[] = "*NINTENDO-HVC*";
    for (int s = 0; s < 2; s++) {
        u8 *p = img.data() + 16 + s * FDS_SIDE_SIZE;
        p[0] = 1;
        for (int i = 0; i < 14; i++) p[1 + i] = (u8)hvc[i];
        p[20] = fill;
        p[56] = 2;
    }
    return img;
}

FdsImageIdentity identity(const std::vector<u8> &img) {
    FdsImageInfo info;
    EXPECT_TRUE(nes_fds_image(img.data(), img.size(), 0, &info));
    FdsImageIdentity id;
    fds_image_identity(&info, &id);
    return id;
}

// The last four bytes are a CRC-32 of everything before them, low byte first. An edited file needs
// it renewed, or the CRC check would refuse it before the check under test.
void refix_crc(std::vector<u8> &f) {
    u32 c = cyc_crc32(f.data(), f.size() - 4);
    for (int i = 0; i < 4; i++) f[f.size() - 4 + i] = (u8)(c >> (8 * i));
}

TEST(FdsSaveFile, RoundTripAndRefusals) {
    std::vector<u8> img = image(0x11);
    FdsDriveOptions o;
    cyc_fds_default_options(&o);
    ASSERT_TRUE(cyc_fds_load_media(img.data(), img.size(), &o));
    FdsImageIdentity id = identity(img);
    std::vector<u8> empty = fds_save_encode(id, o);
    EXPECT_EQ(empty.size(), 44u); // no changed side still makes a file
    u32 len;
    const u8 *s = cyc_fds_side_stream(1, &len);
    std::vector<u8> changed(s, s + len);
    // One differing byte is enough to make side 1 count as changed. Side 0 still equals its base,
    // so the file holds a single entry.
    changed[4000] = 0x5A;
    ASSERT_TRUE(cyc_fds_set_side_stream(1, changed.data(), len));
    std::vector<u8> file = fds_save_encode(id, o);
    std::vector<FdsSaveEntry> e;
    const char *why = nullptr;
    ASSERT_TRUE(fds_save_decode(file.data(), file.size(), id, o, &e, &why));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].side, 1u);
    EXPECT_EQ(e[0].length, len);
    EXPECT_EQ(e[0].stream[4000], 0x5A);
    EXPECT_EQ(std::string((const char *)file.data(), 7), "PQFDSAV");

    struct Case {
        const char *name;
        std::vector<u8> bytes;
        bool other_image;
        const char *why;
    };
    std::vector<Case> cases;
    cases.push_back({"other image", file, true, "made for a different disk image"});
    std::vector<u8> flipped = file;
    // The CRC is left stale on purpose here, since it is what has to catch the damage.
    flipped[100] ^= 1;
    cases.push_back({"flipped byte", flipped, false, "corrupt or truncated"});
    // 43 bytes is one less than the smallest valid file, the 44 bytes of a save with no entries.
    std::vector<u8> cut(file.begin(), file.begin() + 43);
    cases.push_back({"truncated", cut, false, "corrupt or truncated"});
    std::vector<u8> newer = file;
    // Byte 8 follows the eight magic bytes and holds the format version.
    newer[8] = 2;
    refix_crc(newer);
    cases.push_back({"newer", newer, false, "written by a newer version"});
    std::vector<u8> extra = file;
    // Byte 35 is the number of entries. Three cannot fit an image of two sides.
    extra[35] = 3;
    refix_crc(extra);
    cases.push_back({"more entries than sides", extra, false, "corrupt or truncated"});
    std::vector<u8> bad_option = file;
    bad_option[34] = 1; // the write-position byte is 0 or 2
    refix_crc(bad_option);
    cases.push_back({"option byte out of range", bad_option, false, "corrupt or truncated"});
    FdsImageIdentity other = identity(image(0x22));
    for (const Case &c : cases) {
        // The vector still holds the entry from the good decode when the first case runs, so
        // finding it empty shows that a refused decode clears its output.
        const char *w = nullptr;
        EXPECT_FALSE(fds_save_decode(c.bytes.data(), c.bytes.size(), c.other_image ? other : id, o, &e, &w))
            << c.name;
        EXPECT_STREQ(w, c.why) << c.name;
        EXPECT_TRUE(e.empty()) << c.name;
    }
}

// Bytes 32-34 hold the drive options the streams were made under; a save is applied only under
// options that give the same three bytes (mesen2 and hardware share the extended form).
TEST(FdsSaveFile, OptionBytesMustMatchTheDriveOptions) {
    std::vector<u8> img = image(0x11);
    FdsImageIdentity id = identity(img);
    auto opts = [](i32 profile, i32 crc, i32 write_at) {
        FdsDriveOptions o;
        cyc_fds_default_options(&o);
        o.profile = profile, o.crc = crc, o.write_at = write_at;
        return o;
    };
    const struct {
        const char *name;
        // The media are loaded and the save encoded under the first set, and the decode is given
        // the second. No side is changed, so the option bytes alone decide the result.
        FdsDriveOptions made, loaded;
        const char *why; // null: applied
    } rows[] = {
        {"same options", opts(2, 1, 1), opts(2, 1, 1), nullptr},
        {"mesen2 and hardware share the form", opts(1, 0, 0), opts(2, 0, 0), nullptr},
        {"mesen CRC under computed", opts(2, 1, 0), opts(2, 0, 0),
         "made under other drive options (--fds-profile mesen2 or hardware, --fds-crc mesen, "
         "--fds-write-at head)"},
        {"basic form under the extended", opts(0, 0, 0), opts(2, 0, 0),
         "made under other drive options (--fds-profile mesen, --fds-crc computed, --fds-write-at "
         "head)"},
        {"write position", opts(0, 0, 1), opts(0, 0, 0),
         "made under other drive options (--fds-profile mesen, --fds-crc computed, --fds-write-at "
         "mesen)"},
    };
    for (const auto &r : rows) {
        ASSERT_TRUE(cyc_fds_load_media(img.data(), img.size(), &r.made));
        std::vector<u8> file = fds_save_encode(id, r.made);
        std::vector<FdsSaveEntry> e;
        const char *why = nullptr;
        bool ok = fds_save_decode(file.data(), file.size(), id, r.loaded, &e, &why);
        EXPECT_EQ(ok, r.why == nullptr) << r.name;
        // The reason lists the options the save was made under, not the current ones, so that a
        // user can restart with them. A save made with (2, 1, 0) asks for the mesen CRC although
        // the drive runs with computed.
        if (r.why) {
            EXPECT_STREQ(why, r.why) << r.name;
        }
    }
}

} // namespace
