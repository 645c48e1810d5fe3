#include "core/ring.h"
#include "core/trace.h"
#include "services/mod_sections.h"
#include "services/savestate.h"
#include "fds/disk_image.h"
#include "services_fixture.h"
#include <cstdlib>
#include <string>

namespace {

struct Hashes {
    u64 hw, mem, trace;
    bool operator==(const Hashes &o) const { return hw == o.hw && mem == o.mem && trace == o.trace; }
};

Hashes hashes() { return {cyc_hw_state_hash(), cyc_mem_state_hash(), cyc_trace_hash}; }

std::vector<u8> save_now() {
    void *data = nullptr;
    u64 size = 0;
    char err[160] = "";
    EXPECT_TRUE(cyc_state_save(&data, &size, err, sizeof err)) << err;
    std::vector<u8> out((u8 *)data, (u8 *)data + size);
    free(data);
    return out;
}

u32 rd32(const u8 *p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }

// Offset of a section's header, or npos.
size_t find_section(const std::vector<u8> &s, const char *tag) {
    size_t off = 32;
    while (off + 8 <= s.size()) {
        if (memcmp(&s[off], tag, 4) == 0) return off;
        off += 8 + rd32(&s[off + 4]);
    }
    return std::string::npos;
}

std::vector<u8> insert_before_end(std::vector<u8> s, const char *tag, std::vector<u8> payload) {
    size_t end = find_section(s, "END ");
    std::vector<u8> sec(8);
    memcpy(sec.data(), tag, 4);
    u32 n = (u32)payload.size();
    for (int i = 0; i < 4; i++) sec[4 + i] = (u8)(n >> (8 * i));
    sec.insert(sec.end(), payload.begin(), payload.end());
    s.insert(s.begin() + (long)end, sec.begin(), sec.end());
    return s;
}

class SaveState : public ::testing::Test {
  protected:
    void SetUp() override {
        nes_mod_savestate_hooks_reset();
        cyc_state_set_host(nullptr);
        services_fixture_power_on();
        services_run_frames(10);
    }
    void TearDown() override { nes_mod_savestate_hooks_reset(); }
};

TEST_F(SaveState, RoundTripRepeatsTheRun) {
    std::vector<u8> state = save_now();
    EXPECT_EQ(memcmp(state.data(), "CYCSTATE", 8), 0);
    EXPECT_EQ(rd32(&state[8]), 2u);
    services_run_frames(5);
    Hashes after = hashes();
    services_run_frames(3); // wander off
    char err[160] = "";
    ASSERT_TRUE(cyc_state_load(state.data(), state.size(), err, sizeof err)) << err;
    services_run_frames(5);
    EXPECT_TRUE(hashes() == after);
}

TEST_F(SaveState, RefusedFilesChangeNothing) {
    std::vector<u8> good = save_now();
    auto with = [&](size_t at, u32 value) {
        std::vector<u8> s = good;
        if (s.size() >= at + 4)
            for (int i = 0; i < 4; i++) s[at + i] = (u8)(value >> (8 * i));
        return s;
    };
    std::vector<u8> trailing = good;
    trailing.push_back(0);
    std::vector<u8> truncated(good.begin(), good.end() - 4);
    std::vector<u8> zapper_in_v2 = insert_before_end(good, "ZAPP", std::vector<u8>(24, 0));
    std::vector<u8> no_ppu = good;
    size_t ppu_at = find_section(no_ppu, "PPU ");
    memcpy(&no_ppu[ppu_at], "PPUX", 4);
    std::vector<u8> bad_cart = good;
    size_t cart_at = find_section(bad_cart, "CART");
    bad_cart[cart_at + 8 + offsetof(CartState, prg_size)] ^= 1;
    struct Case {
        const char *name;
        std::vector<u8> bytes;
        const char *message;
    } cases[] = {
        {"31 bytes", std::vector<u8>(good.begin(), good.begin() + 31), "not a save state"},
        {"version 5", with(8, 5), "save state of another version"},
        {"version 0", with(8, 0), "save state of another version"},
        {"other PRG", with(12, rd32(&good[12]) ^ 1), "save state of another program"},
        {"other name", with(24, 0x1234), "save state of another program"},
        {"other layout", with(20, rd32(&good[20]) ^ 1), "save state of another build"},
        {"trailing byte", trailing, "trailing bytes after the save state"},
        {"truncated", truncated, "truncated save state"},
        {"zapper in v2", zapper_in_v2, "invalid Zapper state"},
        {"missing PPU", no_ppu, "save state sections do not match this machine"},
        {"other cartridge sizes", bad_cart, "save state sections do not match this machine"},
    };
    Hashes before = hashes();
    u64 refused_before = cyc_ring_kind_total(31);
    for (const Case &c : cases) {
        char err[160] = "";
        EXPECT_FALSE(cyc_state_load(c.bytes.data(), c.bytes.size(), err, sizeof err)) << c.name;
        EXPECT_STREQ(err, c.message) << c.name;
        EXPECT_TRUE(hashes() == before) << c.name;
    }
    EXPECT_EQ(cyc_ring_kind_total(31), refused_before + sizeof cases / sizeof cases[0]);
}

TEST_F(SaveState, NtscStateIntoPalMachineIsRefused) {
    std::vector<u8> ntsc = save_now();
    services_fixture_power_on(1);
    services_run_frames(2);
    std::vector<u8> pal = save_now();
    EXPECT_EQ(rd32(&pal[8]), 4u);
    char err[160] = "";
    EXPECT_FALSE(cyc_state_load(ntsc.data(), ntsc.size(), err, sizeof err));
    EXPECT_STREQ(err, "save state has incompatible region or invalid clock phase");
    EXPECT_TRUE(cyc_state_load(pal.data(), pal.size(), err, sizeof err)) << err;
    cyc_set_region(0);
}

int g_validate_calls, g_load_calls;
size_t g_seen_length;
const void *g_seen_payload = (const void *)1;
size_t mod_save(void *buf, size_t) {
    memcpy(buf, "abc", 3);
    return 3;
}
int mod_load(const void *p, size_t n) {
    g_load_calls++;
    g_seen_payload = p;
    g_seen_length = n;
    return 1;
}
int mod_refuse(const void *, size_t) {
    g_validate_calls++;
    return 0;
}
int mod_accept(const void *p, size_t n) {
    g_validate_calls++;
    g_seen_payload = p;
    g_seen_length = n;
    return 1;
}
size_t mod_too_big(void *, size_t cap) { return cap + 1; }

TEST_F(SaveState, ModSections) {
    ASSERT_EQ(nes_mod_register_savestate_hook("test.mod", mod_save, mod_load), 1);
    std::vector<u8> state = save_now();
    size_t at = find_section(state, "MOD ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(rd32(&state[at + 4]), 64u + 3u);
    EXPECT_STREQ((const char *)&state[at + 8], "test.mod");

    // A refusing validator: nothing loaded, and the refusal is recorded.
    nes_mod_register_savestate_validator("test.mod", mod_refuse);
    services_run_frames(1);
    Hashes before = hashes();
    g_load_calls = 0;
    char err[160] = "";
    EXPECT_FALSE(cyc_state_load(state.data(), state.size(), err, sizeof err));
    EXPECT_STREQ(err, "mod state 'test.mod' is incompatible; nothing loaded");
    EXPECT_TRUE(hashes() == before);
    EXPECT_EQ(g_load_calls, 0);
    CycRingEvent ev;
    ASSERT_TRUE(cyc_ring_get(cyc_ring_total() - 1, &ev));
    EXPECT_EQ(ev.kind, 31);
    EXPECT_EQ(ev.a, 2);

    // A state without the section calls validator and loader with (null, 0).
    nes_mod_savestate_hooks_reset();
    std::vector<u8> plain = save_now();
    nes_mod_register_savestate_hook("test.mod", mod_save, mod_load);
    nes_mod_register_savestate_validator("test.mod", mod_accept);
    g_validate_calls = g_load_calls = 0;
    EXPECT_TRUE(cyc_state_load(plain.data(), plain.size(), err, sizeof err)) << err;
    EXPECT_EQ(g_validate_calls, 1);
    EXPECT_EQ(g_load_calls, 1);
    EXPECT_EQ(g_seen_payload, nullptr);
    EXPECT_EQ(g_seen_length, 0u);

    nes_mod_register_savestate_hook("big.mod", mod_too_big, mod_load);
    void *data = nullptr;
    u64 size = 0;
    EXPECT_FALSE(cyc_state_save(&data, &size, err, sizeof err));
    EXPECT_STREQ(err, "mod state 'big.mod' does not fit; nothing saved");
}

TEST_F(SaveState, Files) {
    char err[160] = "";
    std::string dir = testing::TempDir();
    std::string path = dir + "/pq_state_test.state";
    ASSERT_TRUE(cyc_state_save_file(path.c_str(), err, sizeof err)) << err;
    Hashes saved = hashes();
    services_run_frames(2);
    EXPECT_TRUE(cyc_state_load_file(path.c_str(), err, sizeof err)) << err;
    EXPECT_TRUE(hashes() == saved);
    EXPECT_FALSE(cyc_state_load_file((dir + "/pq_missing.state").c_str(), err, sizeof err));
    EXPECT_STREQ(err, "no save state there");
    EXPECT_FALSE(cyc_state_save_file("/nonexistent-folder/x.state", err, sizeof err));
    EXPECT_STREQ(err, "cannot write the save state file");
    FILE *f = fopen(path.c_str(), "wb");
    fclose(f);
    EXPECT_FALSE(cyc_state_load_file(path.c_str(), err, sizeof err));
    EXPECT_STREQ(err, "cannot read the save state file");
    remove(path.c_str());
}

} // namespace

namespace {

// The master-clock tick is the HW record's first byte: PAL cycles run ticks up to 16, NTSC up
// to 11; anything beyond is refused before the machine sees it.
TEST_F(SaveState, ClockTickLimitsFollowTheRegion) {
    struct Case {
        int region;
        u8 tick;
        const char *message; // null: loads
    } cases[] = {
        {1, 16, nullptr},
        {1, 17, "save state has incompatible region or invalid clock phase"},
        {0, 11, nullptr},
        {0, 12, "save state sections do not match this machine"},
    };
    for (const Case &c : cases) {
        services_fixture_power_on(c.region);
        services_run_frames(2);
        std::vector<u8> s = save_now();
        size_t hw = find_section(s, "HW  ");
        ASSERT_NE(hw, std::string::npos);
        s[hw + 8] = c.tick;
        char err[160] = "";
        bool ok = cyc_state_load(s.data(), s.size(), err, sizeof err);
        if (!c.message) {
            EXPECT_TRUE(ok) << "tick " << int(c.tick) << ": " << err;
            services_run_frames(2); // and the machine runs on from it
        } else {
            EXPECT_FALSE(ok) << "tick " << int(c.tick);
            EXPECT_STREQ(err, c.message);
        }
    }
    cyc_set_region(0);
}

// The TIME, FDSM/FDSH and HOST sections are checked before anything changes: each refusal has
// its line and leaves the machine as it was.
std::vector<u8> replace_section(std::vector<u8> s, const char *tag, std::vector<u8> payload) {
    size_t at = find_section(s, tag);
    u32 old = rd32(&s[at + 4]);
    s.erase(s.begin() + (long)at + 8, s.begin() + (long)at + 8 + old);
    s.insert(s.begin() + (long)at + 8, payload.begin(), payload.end());
    u32 n = (u32)payload.size();
    for (int i = 0; i < 4; i++) s[at + 4 + i] = (u8)(n >> (8 * i));
    return s;
}

std::vector<u8> section_payload(const std::vector<u8> &s, const char *tag) {
    size_t at = find_section(s, tag);
    return std::vector<u8>(s.begin() + (long)at + 8, s.begin() + (long)at + 8 + rd32(&s[at + 4]));
}

std::vector<u8> renamed(std::vector<u8> s, const char *tag, const char *to) {
    memcpy(&s[find_section(s, tag)], to, 4);
    return s;
}

std::vector<u8> with_version(std::vector<u8> s, u32 v) {
    for (int i = 0; i < 4; i++) s[8 + i] = (u8)(v >> (8 * i));
    return s;
}

// TIME: {u16 count, u16 current line, u8 active, 3 zero bytes}.
std::vector<u8> time_payload(u16 count, u16 line, u8 active, u8 pad = 0) {
    return {(u8)count, (u8)(count >> 8), (u8)line, (u8)(line >> 8), active, pad, 0, 0};
}

size_t host_save(void *buf, size_t cap) {
    if (buf && cap >= 4) memcpy(buf, "HOST", 4);
    return 4;
}
int host_accepts(const void *p, size_t n, int, const void *) { return n == 4 && !memcmp(p, "HOST", 4); }

struct RefusalCase {
    const char *name;
    std::vector<u8> bytes;
    const char *message;
};

void expect_refused(const std::vector<RefusalCase> &cases) {
    Hashes before = hashes();
    for (const RefusalCase &c : cases) {
        char err[160] = "";
        EXPECT_FALSE(cyc_state_load(c.bytes.data(), c.bytes.size(), err, sizeof err)) << c.name;
        EXPECT_STREQ(err, c.message) << c.name;
        EXPECT_TRUE(hashes() == before) << c.name;
    }
}

TEST_F(SaveState, TimeHostAndDiskSectionsAreCheckedFirst) {
    const char *time = "invalid CPU budget enhancement state";
    const char *host = "save state's host section does not match this host";
    const char *disk = "save state of a disk program";
    std::vector<u8> good = save_now();
    ASSERT_NE(find_section(good, "TIME"), std::string::npos);
    std::vector<RefusalCase> cases = {
        {"TIME missing", renamed(good, "TIME", "TIMX"), time},
        {"TIME of 7 bytes", replace_section(good, "TIME", std::vector<u8>(7, 0)), time},
        {"TIME in a version-1 state", with_version(good, 1), time},
        {"extra lines on a board without them", replace_section(good, "TIME", time_payload(1, 0, 0)), time},
        {"current line past 262", replace_section(good, "TIME", time_payload(0, 263, 1)), time},
        {"active flag 2", replace_section(good, "TIME", time_payload(0, 0, 2)), time},
        {"inactive with a current line", replace_section(good, "TIME", time_payload(0, 5, 0)), time},
        {"active without a current line", replace_section(good, "TIME", time_payload(0, 0, 1)), time},
        {"padding", replace_section(good, "TIME", time_payload(0, 0, 0, 1)), time},
        {"FDSM on a cartridge", insert_before_end(good, "FDSM", std::vector<u8>(96, 0)), disk},
        {"FDSH on a cartridge", insert_before_end(good, "FDSH", std::vector<u8>(80, 0)), disk},
        {"HOST without host hooks", insert_before_end(good, "HOST", {'H', 'O', 'S', 'T'}), host},
    };
    expect_refused(cases);
    // With the host's hooks set its section must be there and be accepted by its check.
    HostStateHooks hooks = {host_save, host_accepts};
    cyc_state_set_host(&hooks);
    std::vector<u8> hosted = save_now();
    ASSERT_NE(find_section(hosted, "HOST"), std::string::npos);
    expect_refused({
        {"HOST missing", good, host},
        {"HOST refused by the host", replace_section(hosted, "HOST", {'h', 'o', 's', 't'}), host},
    });
    char err[160] = "";
    EXPECT_TRUE(cyc_state_load(hosted.data(), hosted.size(), err, sizeof err)) << err;
    cyc_state_set_host(nullptr);
}

// A disk machine: the state must carry its media and HLE sections, and the media must fit the
// loaded image under the same drive options.
TEST_F(SaveState, DiskSectionsMustFitTheLoadedDisk) {
    std::vector<u8> bios(8192, 0xEA);
    bios[0] = 0x4C, bios[1] = 0x00, bios[2] = 0xE0; // JMP $E000
    for (int v = 0x1FFA; v < 0x2000; v += 2) bios[v] = 0x00, bios[v + 1] = 0xE0;
    std::vector<u8> img = {'F', 'D', 'S', 0x1A, 1};
    img.resize(16 + 65500, 0);
    const char hvc[] = "\x01*NINTENDO-HVC*";
    memcpy(&img[16], hvc, 15);
    img[16 + 56] = 2;
    ASSERT_TRUE(cyc_load_fds(bios.data(), bios.size(), img.data(), img.size(), nullptr));
    cyc_set_region(0);
    cyc_power_on(0);
    cyc_run_power_on();
    services_run_frames(2);
    std::vector<u8> good = save_now();
    const char *other = "save state of another disk image or FDS options";
    std::vector<u8> media = section_payload(good, "FDSM");
    std::vector<u8> other_profile = media;
    other_profile[0] = 2; // the drive options lead the media payload
    std::vector<u8> other_base = media;
    other_base[96 + 4] ^= 1; // the side's base CRC-32 ties the state to the image
    std::vector<u8> hle = section_payload(good, "FDSH");
    hle.pop_back();
    expect_refused({
        {"FDSM missing", renamed(good, "FDSM", "FDSX"), other},
        {"FDSH missing", renamed(good, "FDSH", "FDSX"), other},
        {"FDSH of another size", replace_section(good, "FDSH", hle), other},
        {"another timing profile", replace_section(good, "FDSM", other_profile), other},
        {"another image", replace_section(good, "FDSM", other_base), other},
    });
    char err[160] = "";
    EXPECT_TRUE(cyc_state_load(good.data(), good.size(), err, sizeof err)) << err;
    cyc_fds_free_media();
    services_fixture_power_on();
}

} // namespace
