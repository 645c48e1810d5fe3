// Mesen IPS saves: writing a patch of the disk against the loaded image, rebuilding the image
// from the side streams, and importing a patch at open.
#include "core/cart/cart.h"
#include "fds/disk_image.h"
#include "fds/disk_save.h"
#include "fds/drive.h"
#include "fds/ips.h"
#include "fds_test_images.h"
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<u8> patched(const std::vector<u8> &patch, const std::vector<u8> &src) {
    u64 n = 0;
    EXPECT_TRUE(nes_fds_ips_apply(patch.data(), patch.size(), src.data(), src.size(), nullptr, 0, &n));
    std::vector<u8> out((size_t)n);
    EXPECT_TRUE(nes_fds_ips_apply(patch.data(), patch.size(), src.data(), src.size(), out.data(),
                                  out.size(), &n));
    return out;
}

std::string temp_dir() {
    char dir[] = "/tmp/pq_mesen_XXXXXX";
    return mkdtemp(dir) ? dir : "";
}

void write(const std::string &p, const std::vector<u8> &b) {
    FILE *f = fopen(p.c_str(), "wb");
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

std::vector<u8> slurp(const std::string &p) {
    u64 n = 0;
    u8 *b = fds_read_whole(p.c_str(), &n, nullptr);
    std::vector<u8> v(b, b + (b ? n : 0));
    free(b);
    return v;
}

void load(const std::vector<u8> &img) {
    FdsDriveOptions o;
    cyc_fds_default_options(&o);
    std::vector<u8> bios(8192, 0);
    ASSERT_TRUE(cyc_load_fds(bios.data(), bios.size(), img.data(), img.size(), &o));
}

TEST(FdsMesenIps, MakeThenApplyTable) {
    const size_t n = 200000;
    std::vector<u8> from(n);
    // Odd bytes only: the even fill bytes below differ from every byte they replace.
    for (size_t i = 0; i < n; i++) from[i] = (u8)(i * 7) | 1;
    struct Case {
        const char *name;
        size_t at, len;
        bool fill; // the changed stretch is one repeated byte
        size_t max_patch;
    };
    const Case cases[] = {
        {"one byte", 100, 1, false, 5 + 6 + 3},
        {"a long run becomes one run record", 1000, 30000, true, 5 + 8 + 3},
        {"a stretch past 0xFFFE bytes is split", 5000, 70000, false, 70000 + 5 + 10 + 3},
        {"the last byte", n - 1, 1, false, 5 + 6 + 3},
    };
    for (const Case &c : cases) {
        std::vector<u8> to = from;
        for (size_t i = 0; i < c.len; i++) to[c.at + i] = c.fill ? 0xEE : (u8)(from[c.at + i] ^ 0x5A);
        std::vector<u8> patch = nes_fds_ips_make(from.data(), to.data(), n);
        EXPECT_EQ(patched(patch, from), to) << c.name;
        EXPECT_LE(patch.size(), c.max_patch) << c.name;
    }
    // A run of 14 identical bytes inside a stretch ends the plain record before it.
    std::vector<u8> to = from;
    for (size_t i = 0; i < 5; i++) to[300 + i] ^= 0xFF;
    for (size_t i = 5; i < 19; i++) to[300 + i] = 0xAA;
    to[319] ^= 0xFF;
    std::vector<u8> patch = nes_fds_ips_make(from.data(), to.data(), n);
    EXPECT_EQ(patched(patch, from), to);
    EXPECT_EQ(patch.size(), 5u + (5 + 5) + (5 + 3) + (5 + 1) + 3) << "plain, run, plain";
}

TEST(FdsMesenIps, UnchangedStreamsRebuildTheImage) {
    for (bool header : {true, false}) {
        std::vector<u8> img = id_image(2);
        if (!header) img.erase(img.begin(), img.begin() + 16);
        load(img);
        FdsImageInfo info;
        ASSERT_TRUE(nes_fds_image(img.data(), img.size(), 0, &info));
        bool cut = true;
        EXPECT_EQ(fds_rebuild_image(&info, &cut), img) << header;
        EXPECT_FALSE(cut);
    }
}

TEST(FdsMesenIps, ExportAtFlushAndImportAtOpen) {
    std::string dir = temp_dir();
    std::string ips = dir + "/game.ips";
    std::vector<u8> img = id_image(2);
    load(img);
    FdsDriveOptions o;
    cyc_fds_default_options(&o);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(fds_save_open(nullptr, nullptr, ips.c_str(), img.data(), img.size(), &o));
    // The game writes one byte of side 1's file data.
    u32 len = 0;
    const u8 *s = cyc_fds_side_stream(1, &len);
    std::vector<u8> changed(s, s + len);
    // The file-data block's mark: lead-in, then blocks 1, 2 and 3 with their CRCs and gaps.
    const u32 mark = 3537 + (1 + 56 + 2 + 122) + (1 + 2 + 2 + 122) + (1 + 16 + 2 + 122);
    ASSERT_EQ(changed[mark], 0x80);
    ASSERT_EQ(changed[mark + 1], 4);
    changed[mark + 2] = 0x99;
    ASSERT_TRUE(cyc_fds_set_side_stream(1, changed.data(), len));
    ASSERT_TRUE(fds_save_flush(3));
    std::vector<u8> patch = slurp(ips);
    ASSERT_FALSE(patch.empty());
    std::vector<u8> expect = img;
    expect[16 + 65500 + (56 + 2 + 16) + 1] = 0x99;
    EXPECT_EQ(patched(patch, img), expect);

    // A fresh load with that patch imported gets the written byte back.
    load(img);
    ASSERT_TRUE(fds_save_open(nullptr, ips.c_str(), nullptr, img.data(), img.size(), &o));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("fds: Mesen save " + ips + ": 1 side from it\n"), std::string::npos) << out;
    EXPECT_STREQ(cyc_host_disk_save_status(), "MESEN SAVE LOADED");
    EXPECT_EQ(cyc_fds_side_stream(1, nullptr)[mark + 2], 0x99);
    unlink(ips.c_str());
    rmdir(dir.c_str());
}

TEST(FdsMesenIps, RefusalsChangeNothing) {
    std::string dir = temp_dir();
    std::vector<u8> img = id_image(2);
    FdsDriveOptions o;
    cyc_fds_default_options(&o);
    const struct {
        const char *name;
        std::vector<u8> patch;
        const char *message;
    } rows[] = {
        {"not a patch", {'N', 'O', 'P', 'E', '!', 'E', 'O', 'F'}, "is not a Mesen disk save for this image"},
        {"a record past the end", {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 9, 1, 'E', 'O', 'F'},
         "is not a Mesen disk save for this image"},
        {"another side count", {'P', 'A', 'T', 'C', 'H', 0, 0, 4, 0, 1, 3, 'E', 'O', 'F'},
         "is not a Mesen disk save for this image"},
    };
    for (const auto &r : rows) {
        std::string p = dir + "/bad.ips";
        write(p, r.patch);
        load(img);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(fds_save_open(nullptr, p.c_str(), nullptr, img.data(), img.size(), &o)) << r.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), p + " " + r.message + "\n") << r.name;
        EXPECT_EQ(cyc_fds_disk_generation(), 0u) << r.name;
        unlink(p.c_str());
    }
    load(img);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fds_save_open(nullptr, (dir + "/none.ips").c_str(), nullptr, img.data(), img.size(), &o));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot read " + dir + "/none.ips\n");
    // A patch longer than twice the largest image is none, and is not read whole.
    std::string huge = dir + "/huge.ips";
    write(huge, {'P', 'A', 'T', 'C', 'H'});
    ASSERT_EQ(truncate(huge.c_str(), (off_t)(2 * FDS_MAX_IMAGE_BYTES + 1)), 0);
    load(img);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fds_save_open(nullptr, huge.c_str(), nullptr, img.data(), img.size(), &o));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              huge + " is not a Mesen disk save for this image\n");
    unlink(huge.c_str());
    // An image that is not a whole number of sides cannot carry a Mesen save.
    std::vector<u8> odd = img;
    odd.push_back(0);
    load(odd);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fds_save_open(nullptr, nullptr, (dir + "/x.ips").c_str(), odd.data(), odd.size(), &o));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "--fds-export-ips / --fds-import-ips: the image is not a whole number of sides "
              "(131017 bytes)\n");
    rmdir(dir.c_str());
}

} // namespace

namespace {

TEST(FdsMesenIps, OverlongSideIsCutInTheExportWithOneWarning) {
    std::string dir = temp_dir();
    std::string ips = dir + "/long.ips";
    std::vector<u8> img = id_image(1);
    load(img);
    FdsDriveOptions o;
    cyc_fds_default_options(&o);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(fds_save_open(nullptr, nullptr, ips.c_str(), img.data(), img.size(), &o));
    testing::internal::GetCapturedStdout();
    // A stream whose file block alone holds 65536 bytes: the side's blocks run past 65500.
    std::vector<u8> st(100, 0);
    std::vector<u8> b1(img.begin() + 16, img.begin() + 16 + 56);
    st.push_back(0x80), st.insert(st.end(), b1.begin(), b1.end()), st.push_back(0), st.push_back(0);
    st.resize(st.size() + 10, 0);
    u8 hdr[16] = {3};
    hdr[13] = 0xFF, hdr[14] = 0xFF;
    st.push_back(0x80), st.insert(st.end(), hdr, hdr + 16), st.push_back(0), st.push_back(0);
    st.resize(st.size() + 10, 0);
    st.push_back(0x80), st.push_back(4);
    st.resize(st.size() + 65535, 0x33);
    st.push_back(0), st.push_back(0);
    ASSERT_TRUE(cyc_fds_set_side_stream(0, st.data(), (u32)st.size()));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(fds_save_flush(3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "--fds-export-ips: a side's blocks exceed 65500 bytes; cut there\n");
    std::vector<u8> out = patched(slurp(ips), img);
    ASSERT_EQ(out.size(), img.size()) << "the export never grows the image";
    EXPECT_EQ(out[16 + 56 + 16], 4);
    EXPECT_EQ(out.back(), 0x33);
    unlink(ips.c_str());
    rmdir(dir.c_str());
}

TEST(FdsDiskSaveFlush, NoChangedSideStillWritesAnEmptySave) {
    std::string dir = temp_dir();
    std::string save = dir + "/g.fdssave";
    std::vector<u8> img = id_image(1);
    load(img);
    FdsDriveOptions o;
    cyc_fds_default_options(&o);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(fds_save_open(save.c_str(), nullptr, nullptr, img.data(), img.size(), &o));
    u32 len = 0;
    const u8 *s = cyc_fds_side_stream(0, &len);
    std::vector<u8> orig(s, s + len), changed = orig;
    changed[5000] ^= 1;
    ASSERT_TRUE(cyc_fds_set_side_stream(0, changed.data(), len));
    ASSERT_TRUE(cyc_fds_set_side_stream(0, orig.data(), len)); // written back as it was
    EXPECT_TRUE(fds_save_flush(2));
    testing::internal::GetCapturedStdout();
    std::vector<u8> file = slurp(save);
    ASSERT_EQ(file.size(), 44u);
    EXPECT_EQ(file[35], 0) << "zero entries";
    unlink(save.c_str());
    rmdir(dir.c_str());
}

} // namespace
