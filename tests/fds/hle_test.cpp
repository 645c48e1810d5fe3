// The high-level disk layer driven directly: the BIOS's part (the anchor fetch, the wanted ID
// in RAM, the $4032 polls) is played by the tests.
#include "core/bus.h"
#include "core/cart/cart.h"
#include "core/ring.h"
#include "fds/disk_image.h"
#include "fds/drive.h"
#include "fds/fds_state.h"
#include "fds/hle.h"
#include "fds/hle_host.h"
#include "fds_test_images.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr u16 ANCHOR = 0xE018;

void load(int sides, u8 swap, i32 boot = 0, std::vector<u8> img = {}) {
    if (img.empty()) img = id_image(sides);
    FdsDriveOptions o;
    cyc_fds_default_options(&o);
    o.boot_side = boot;
    std::vector<u8> bios(8192, 0);
    FdsHleConfig off = {0, 0, 0, 0};
    cyc_fds_hle_configure(&off);
    ASSERT_TRUE(cyc_load_fds(bios.data(), bios.size(), img.data(), img.size(), &o));
    FdsHleConfig c = {swap, 0, ANCHOR, 0x00};
    cyc_fds_hle_configure(&c);
    fds_hle_power_on();
}

// The BIOS asks for an ID: pointer at $00/$01 to $0300, the ID there, then the JSR fetch.
void ask(const std::vector<u8> &id) {
    hw.ram[0] = 0x00;
    hw.ram[1] = 0x03;
    memcpy(hw.ram + 0x300, id.data(), 10);
    hw_dma_stalls = 0;
    hw.cycles = 1000;
    fds_hle_snoop(ANCHOR);
    hw.cycles = 1001;
    fds_hle_snoop(ANCHOR + 1);
}

FdsHleStatus status() {
    FdsHleStatus s;
    cyc_fds_hle_status(&s);
    return s;
}

void frames(int n, bool poll = false) {
    for (int i = 0; i < n; i++) {
        if (poll) fds_hle_status_read();
        fds_hle_frame_end();
        cyc_ring_frame++;
    }
}

TEST(FdsHle, MatchTable) {
    load(4, 0);
    std::vector<u8> any(10, 0xFF);
    std::vector<u8> side2 = side_id(2);
    std::vector<u8> wild = side_id(3);
    wild[7] = 0xFF; // either side of disk 2
    std::vector<u8> none = side_id(1);
    none[0] = 0x99;
    const struct {
        const char *name;
        std::vector<u8> id;
        u32 mask;
    } rows[] = {
        {"every byte 0xFF matches every side", any, 0xF},
        {"an exact ID matches its side", side2, 1u << 2},
        {"0xFF in one byte matches both sides of a disk", wild, 0xC},
        {"another maker matches nothing", none, 0},
    };
    for (const auto &r : rows) EXPECT_EQ(fds_hle_match(r.id.data()), r.mask) << r.name;
    // A side without a disk-info block never matches.
    std::vector<u8> img = id_image(2);
    img[16 + 0] = 0; // side 0's block code gone: the stream starts with another block
    img[16 + 1] = 0;
    load(2, 0, 0, img);
    EXPECT_EQ(fds_hle_match(any.data()), 2u);
}

TEST(FdsHle, AnchorNeedsTheOperandFetchOnTheNextCycle) {
    load(2, 1);
    std::vector<u8> id = side_id(1);
    hw.ram[0] = 0x00, hw.ram[1] = 0x03;
    memcpy(hw.ram + 0x300, id.data(), 10);
    hw.cycles = 500;
    fds_hle_snoop(ANCHOR);
    hw.cycles = 502; // a data read of the anchor byte, not a JSR being fetched
    fds_hle_snoop(ANCHOR + 1);
    EXPECT_EQ(status().id_requests, 0u);
    hw.cycles = 600;
    fds_hle_snoop(ANCHOR);
    hw.cycles = 603;
    hw_dma_stalls = 2; // DMA stole two cycles between the fetches
    fds_hle_snoop(ANCHOR + 1);
    hw_dma_stalls = 0;
    EXPECT_EQ(status().id_requests, 1u);
    EXPECT_EQ(status().target, 1);
}

TEST(FdsHle, SwapEjectsThenInsertsTheWantedSide) {
    load(2, 1);
    ask(side_id(1));
    EXPECT_EQ(status().target, 1);
    frames(1);
    EXPECT_EQ(cyc_fds_side(), -1) << "the eject comes at the first frame end";
    frames(2);
    EXPECT_EQ(cyc_fds_side(), -1);
    frames(1);
    EXPECT_EQ(cyc_fds_side(), 1);
    EXPECT_EQ(status().swaps, 1u);
    EXPECT_EQ(status().target, -1);
    // Asking again for the side in the drive keeps it.
    ask(side_id(1));
    EXPECT_EQ(status().target, -1);
    frames(10);
    EXPECT_EQ(cyc_fds_side(), 1);
}

TEST(FdsHle, WildcardWithTheDriveSideAmongTheMatchesKeepsIt) {
    load(2, 1, 1);
    ask(std::vector<u8>(10, 0xFF));
    EXPECT_EQ(status().target, -1);
    frames(5);
    EXPECT_EQ(cyc_fds_side(), 1);
}

TEST(FdsHle, AutoSwapOffCountsButNeverPlans) {
    load(2, 0);
    u64 before = cyc_ring_kind_total(RING_FDS_IDREQ);
    ask(side_id(1));
    frames(100, true);
    EXPECT_EQ(status().id_requests, 1u);
    EXPECT_EQ(status().target, -1);
    EXPECT_EQ(cyc_fds_side(), 0);
    EXPECT_EQ(cyc_ring_kind_total(RING_FDS_IDREQ), before + 1);
    EXPECT_EQ(status().load_spans, 1u) << "the ID request held the span open for 60 frames";
}

TEST(FdsHle, PutBackAfterPollingAndBumpToTheNextSide) {
    load(3, 1);
    ask(side_id(0)); // the side in the drive: kept, and the layer now watches for a wait
    frames(61);      // hold frames run out
    EXPECT_EQ(cyc_fds_side(), 0);
    frames(20, true); // the game polls the drive status with the disk in it
    EXPECT_EQ(cyc_fds_side(), -1) << "put-back ejects in the frame the wait is over";
    frames(10);
    EXPECT_EQ(cyc_fds_side(), 0) << "the first put-back reinserts the same side";
    EXPECT_EQ(status().reinserts, 1u);
    // The insert's activity re-arms; a second wait in a row moves to the next side.
    fds_hle_data();
    frames(1);
    frames(20, true);
    frames(10);
    EXPECT_EQ(cyc_fds_side(), 1);
    EXPECT_EQ(status().swaps, 1u);
}

TEST(FdsHle, BumpCountSaturates) {
    load(2, 1);
    auto *h = (FdsHleState *)fds_hle_state_ptr(nullptr);
    ask(side_id(0));
    for (int round = 0; round < 300; round++) {
        fds_hle_data();
        frames(1);
        frames(20, true);
        frames(10);
    }
    EXPECT_EQ(h->bumps, 255);
}

TEST(FdsHle, UserChangeBlocksPutBackUntilTheNextIdCheck) {
    load(2, 1);
    ask(side_id(0));
    frames(61);
    ASSERT_TRUE(cyc_fds_eject());
    ASSERT_TRUE(cyc_fds_insert(0));
    fds_hle_data(); // activity after the user's change does not arm
    frames(1);
    frames(40, true);
    EXPECT_EQ(cyc_fds_side(), 0);
    EXPECT_EQ(status().reinserts, 0u);
    ask(side_id(0)); // the next ID check clears the flag
    frames(61);
    frames(20, true);
    EXPECT_EQ(cyc_fds_side(), -1);
}

TEST(FdsHle, SwitchingAutoSwapOffPutsTheTargetIn) {
    load(2, 1);
    ask(side_id(1));
    frames(1);
    ASSERT_EQ(cyc_fds_side(), -1);
    FdsHleConfig off = {0, 0, ANCHOR, 0};
    cyc_fds_hle_configure(&off);
    EXPECT_EQ(cyc_fds_side(), 1) << "a disk the layer took out is not left out";
    EXPECT_EQ(status().target, -1);
}

TEST(FdsHle, StateRecordKeepsItsSizeAndSettingsSurvivePowerOn) {
    u32 size = 0;
    auto *h = (FdsHleState *)fds_hle_state_ptr(&size);
    EXPECT_EQ(size, 80u);
    load(2, 1);
    ask(side_id(1));
    fds_hle_power_on();
    EXPECT_EQ(h->auto_swap, 1);
    EXPECT_EQ(h->anchor, ANCHOR);
    EXPECT_EQ(h->id_requests, 0u);
    EXPECT_EQ(h->ejected, 255);
    u64 with = fds_hle_state_hash(7);
    FdsHleConfig off = {0, 0, ANCHOR, 0};
    cyc_fds_hle_configure(&off);
    EXPECT_EQ(fds_hle_state_hash(7), 7u) << "without auto-swap the hash is unchanged";
    EXPECT_NE(with, 7u);
}

TEST(FdsHleWords, ParseTable) {
    const struct {
        const char *text;
        bool ok;
        i8 swap, fast;
        const char *bad;
    } rows[] = {
        {"auto-swap,fast-load", true, 1, 1, ""},
        {"AUTO_SWAP", true, 1, -1, ""},
        {"all no-fast-load", true, 1, 0, ""},
        {"on,\toff", true, 0, 0, ""},
        {"none fast-load", true, 0, 1, ""},
        {"", true, -1, -1, ""},
        {"fast-load,bogus,on", false, -1, -1, "bogus,on"},
        {"autoswap", false, -1, -1, "autoswap"},
    };
    for (const auto &r : rows) {
        FdsHleRequest q = {-1, -1};
        const char *bad = "";
        EXPECT_EQ(nes_fds_hle_parse(r.text, &q, &bad), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(q.auto_swap, r.swap) << r.text;
            EXPECT_EQ(q.fast_load, r.fast) << r.text;
        } else {
            EXPECT_STREQ(bad, r.bad) << r.text;
        }
    }
}

TEST(FdsHleWords, ResolutionTable) {
    const struct {
        const char *name;
        FdsHleFacts facts;
        FdsHleRequest cli, settings;
        const char *line; // "" when nothing is printed
        const char *text;
    } rows[] = {
        {"nothing asked", {1, 1, 2, 2, ANCHOR, 0}, {-1, -1}, {-1, -1}, "", "HLE OFF"},
        {"both on", {1, 1, 2, 2, ANCHOR, 0}, {1, 1}, {-1, -1},
         "fds hle: auto-swap on (cli), fast-load on (cli)\n", "HLE SWAP FAST"},
        {"the command line beats the settings", {1, 1, 2, 2, ANCHOR, 0}, {0, -1}, {1, 1},
         "fds hle: auto-swap off (cli), fast-load on (settings)\n", "HLE FAST"},
        {"one side", {1, 1, 1, 1, ANCHOR, 0}, {1, -1}, {-1, -1},
         "fds hle: auto-swap REFUSED (cli): the image has one side, fast-load off (default)\n",
         "HLE OFF (NO SWAP)"},
        {"a side without header", {1, 1, 3, 2, ANCHOR, 0}, {1, -1}, {-1, -1},
         "fds hle: auto-swap REFUSED (cli): a side has no readable disk header, fast-load off "
         "(default)\n",
         "HLE OFF (NO SWAP)"},
        {"no anchor", {1, 0, 2, 2, 0, 0}, {1, 1}, {-1, -1},
         "fds hle: auto-swap REFUSED (cli): no disk-ID check anchor is known for this BIOS, "
         "fast-load on (cli)\n",
         "HLE FAST (NO SWAP)"},
        {"a cartridge", {0, 0, 0, 0, 0, 0}, {-1, 1}, {-1, -1},
         "fds hle: auto-swap off (default), fast-load REFUSED (cli): not a Famicom Disk System "
         "program\n",
         "HLE OFF"},
    };
    for (const auto &r : rows) {
        cyc_host_hle_reset();
        cyc_host_hle_set_facts(&r.facts);
        *cyc_host_hle_request(HLE_SRC_CLI) = r.cli;
        *cyc_host_hle_request(HLE_SRC_SETTINGS) = r.settings;
        testing::internal::CaptureStdout();
        hle_apply();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.line) << r.name;
        EXPECT_STREQ(cyc_host_hle_text(), r.text) << r.name;
    }
    // The toggle flips what is on now and wins over every other source.
    cyc_host_hle_reset();
    FdsHleFacts disk = {1, 1, 2, 2, ANCHOR, 0};
    cyc_host_hle_set_facts(&disk);
    *cyc_host_hle_request(HLE_SRC_CLI) = {-1, 0};
    testing::internal::CaptureStdout();
    EXPECT_STREQ(cyc_host_hle_toggle(1), "HLE FAST");
    EXPECT_STREQ(cyc_host_hle_toggle(1), "HLE OFF");
    EXPECT_STREQ(cyc_host_hle_toggle(0), "HLE SWAP");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "fds hle: auto-swap off (default), fast-load on (toggle)\n"
              "fds hle: auto-swap off (default), fast-load off (toggle)\n"
              "fds hle: auto-swap on (toggle), fast-load off (toggle)\n");
    cyc_host_hle_reset();
}

} // namespace
