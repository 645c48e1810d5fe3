#include "core/cpu/cpu.h"
#include "core/crc.h"
#include "core/ring.h"
#include "services/hooks.h"
#include "services_fixture.h"

// The link wraps calloc (extra.cmake) so that a test can make the next allocation fail.
static bool g_fail_calloc;
extern "C" void *__real_calloc(size_t n, size_t size);
extern "C" void *__wrap_calloc(size_t n, size_t size) {
    if (g_fail_calloc) {
        g_fail_calloc = false;
        return nullptr;
    }
    return __real_calloc(n, size);
}

namespace {

int g_order[4], g_calls;
int decline(u16) {
    g_order[g_calls++] = 1;
    return 0;
}
int handle(u16) {
    g_order[g_calls++] = 2;
    return 1;
}
int other(u16) { return 1; }

class Hooks : public ::testing::Test {
  protected:
    void SetUp() override {
        nes_mod_function_hooks_reset();
        g_calls = 0;
    }
    void TearDown() override { nes_mod_function_hooks_reset(); }
};

TEST_F(Hooks, Registry) {
    EXPECT_EQ(nes_mod_register_function_entry_plugin("a", 0x8000, handle), 1);
    EXPECT_EQ(nes_mod_register_function_entry_plugin("a", 0x8000, handle), 1);
    EXPECT_EQ(nes_mod_function_hook_count(), 1);
    EXPECT_EQ(nes_mod_register_function_entry_plugin("a", 0x8001, handle), 0);
    EXPECT_EQ(nes_mod_register_function_entry_plugin("a", 0x8000, other), 0);
    EXPECT_EQ(nes_mod_register_function_entry_plugin("", 0x8000, handle), 0);
    EXPECT_EQ(nes_mod_register_function_entry_plugin("b", 0x8000, nullptr), 0);
    EXPECT_EQ(nes_mod_function_entry(0x8000), 0) << "nothing enabled";
    EXPECT_EQ(nes_mod_set_function_hook_enabled("a", 1), 1);
    EXPECT_EQ(nes_mod_set_function_hook_enabled("zz", 1), 0);
    EXPECT_EQ(nes_mod_function_hooks_active(), 1);
    EXPECT_EQ(nes_mod_function_entry(0x8000), 1);
    EXPECT_EQ(nes_mod_function_hook_hits(), 1u);
    nes_mod_disable_all_function_hooks();
    EXPECT_EQ(nes_mod_function_hook_enabled("a"), 0);
}

// Validation failures are errors: each is one line on standard error, nothing on standard output.
TEST_F(Hooks, ValidationAgainstSites) {
    EXPECT_TRUE(cyc_hooks_validate()) << "no sites and no plugins";
    nes_mod_register_function_entry_plugin("lonely", 0x8000, handle);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cyc_hooks_validate()) << "no sites but a plugin";
    const CycHookSite sites[] = {{"lonely", 0x8005, 0, 0}};
    EXPECT_FALSE(cyc_hooks_validate_sites(sites, 1)) << "declared at another address";
    static const char *const names[8] = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7"};
    for (const char *name : names) nes_mod_register_function_entry_plugin(name, 0x9000, handle);
    nes_mod_register_function_entry_plugin("ninth", 0x9000, handle);
    const CycHookSite crowded[] = {{"lonely", 0x8000, 0, 0}, {nullptr, 0x9000, 0, 0}};
    EXPECT_FALSE(cyc_hooks_validate_sites(crowded, 2)) << "a ninth plugin at one site";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[cyc hooks] plugin lonely registered at $8000: this program declares no such "
              "[[mod_function_hook]] site (game.toml)\n"
              "[cyc hooks] plugin lonely registered at $8000, but game.toml declares that site "
              "at $8005\n"
              "[cyc hooks] more than 8 plugins at site  $9000\n");
}

TEST_F(Hooks, FiringDeclineHandleAndSignatures) {
    services_fixture_power_on();
    u8 sig[3] = {0xA9, 0x80, 0x8D};
    const CycHookSite sites[] = {
        {"entry", 0x8000, 3, cyc_crc32(sig, 3)},
        {nullptr, 0x8005, 17, 0},
    };
    nes_mod_register_function_entry_plugin("entry", 0x8000, decline);
    nes_mod_register_function_entry_plugin("second", 0x8000, handle);
    nes_mod_register_function_entry_plugin("long", 0x8005, handle);
    // Plugins without a site of their name attach by address to unnamed sites.
    const CycHookSite all[] = {sites[0], {nullptr, 0x8000, 0, 0}, sites[1]};
    ASSERT_TRUE(cyc_hooks_validate_sites(all, 3));
    EXPECT_FALSE(cyc_hooks_armed) << "nothing enabled yet";
    nes_mod_set_function_hook_enabled("entry", 1);
    nes_mod_set_function_hook_enabled("second", 1);
    nes_mod_set_function_hook_enabled("long", 1);
    EXPECT_TRUE(cyc_hooks_armed);

    cpu.pc = 0x8000;
    cpu.s = 0xF0;
    cyc_cpu_ram()[0x1F1] = 0x33;
    cyc_cpu_ram()[0x1F2] = 0x12;
    cpu.nmi_take = cpu.irq_take = cpu.reset_pending = 0;
    EXPECT_TRUE(cyc_hooks_due(0x8000));
    cyc_hooks_fire(0x8000);
    // "entry" is on the named site and, by address, on the unnamed one too.
    ASSERT_EQ(g_calls, 3);
    EXPECT_EQ(g_order[0], 1);
    EXPECT_EQ(g_order[1], 1) << "a declining plugin lets the next one run";
    EXPECT_EQ(g_order[2], 2);
    EXPECT_EQ(cpu.pc, 0x1234) << "handled: returns as by RTS";
    EXPECT_EQ(cpu.s, 0xF2);

    HookSiteStats st;
    cyc_hooks_fire(0x8005);
    cyc_hooks_fire(0x8005);
    cyc_hooks_stats(2, &st);
    EXPECT_EQ(st.mismatches, 2u) << "a 17-byte signature never matches";
    EXPECT_EQ(st.fired, 0u);
    cyc_hooks_stats(-1, &st);
    EXPECT_EQ(st.handled, 1u);
    cyc_hook_passed = 0x8000;
    EXPECT_FALSE(cyc_hooks_due(0x8000));
    cyc_hooks_suspend(true);
    EXPECT_FALSE(cyc_hooks_armed);
    EXPECT_EQ(cyc_hook_passed, -1);
}

// The last ring event of `kind` at or after `first`, or false.
bool last_event(u32 kind, u64 first, CycRingEvent *out) {
    for (u64 i = cyc_ring_total(); i > first; i--)
        if (cyc_ring_get(i - 1, out) && out->kind == kind) return true;
    return false;
}

TEST_F(Hooks, SiteRecordsThatCannotBeAllocatedLeaveHooksOff) {
    services_fixture_power_on();
    const CycHookSite sites[] = {{nullptr, 0x8000, 0, 0}};
    testing::internal::CaptureStderr();
    g_fail_calloc = true;
    EXPECT_TRUE(cyc_hooks_validate_sites(sites, 1)) << "no plugin needs the sites";
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "[cyc hooks] cannot allocate the records of 1 hook sites; hooks are off\n");
    EXPECT_FALSE(cyc_hooks_due(0x8000));

    nes_mod_register_function_entry_plugin("p", 0x8000, handle);
    testing::internal::CaptureStderr();
    g_fail_calloc = true;
    EXPECT_FALSE(cyc_hooks_validate_sites(sites, 1)) << "a plugin cannot attach";
    out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "[cyc hooks] cannot allocate the records of 1 hook sites; hooks are off\n")
        << "one line, not a no-such-site line per plugin";
    nes_mod_set_function_hook_enabled("p", 1);
    EXPECT_FALSE(cyc_hooks_armed);
    EXPECT_FALSE(cyc_hooks_due(0x8000));
    cyc_hooks_fire(0x8000);
    cyc_hooks_frame_end();
    HookSiteStats st{1, 1, 1};
    cyc_hooks_stats(0, &st);
    EXPECT_EQ(st.fired + st.handled + st.mismatches, 0u);
    EXPECT_EQ(g_calls, 0);
    // The machine runs on with the hooks off.
    u8 count = cyc_cpu_ram()[0x10];
    services_run_frames(1);
    EXPECT_NE(cyc_cpu_ram()[0x10], count);

    // The next validation allocates again and the site works.
    ASSERT_TRUE(cyc_hooks_validate_sites(sites, 1));
    EXPECT_TRUE(cyc_hooks_armed);
}

// Declining plugins at the NMI handler: each visit calls every plugin once, the run loop marks
// the PC as passed so the handler's first instruction then runs, and the frame ends.
int g_nmi_a, g_nmi_b;
int nmi_a(u16) {
    // A run loop that forgot the pass would come back here forever: step past the site.
    if (++g_nmi_a > 1000) cpu.pc = 0x8005;
    return 0;
}
int nmi_b(u16) {
    g_nmi_b++;
    return 0;
}

TEST_F(Hooks, RunLoopPassesASiteWhoseEveryPluginDeclined) {
    services_fixture_power_on();
    services_run_frames(1);
    const CycHookSite sites[] = {{nullptr, 0x8000, 0, 0}, {nullptr, 0x8100, 0, 0}};
    g_nmi_a = g_nmi_b = 0;
    nes_mod_register_function_entry_plugin("nmi a", 0x8100, nmi_a);
    nes_mod_register_function_entry_plugin("nmi b", 0x8100, nmi_b);
    ASSERT_TRUE(cyc_hooks_validate_sites(sites, 2));
    nes_mod_set_function_hook_enabled("nmi a", 1);
    nes_mod_set_function_hook_enabled("nmi b", 1);
    ASSERT_TRUE(cyc_hooks_armed);
    u8 nmis = cyc_cpu_ram()[0x20];
    u64 first = cyc_ring_total();
    services_run_frames(3);
    int visits = (u8)(cyc_cpu_ram()[0x20] - nmis);
    ASSERT_GE(visits, 2);
    EXPECT_EQ(g_nmi_a, visits);
    EXPECT_EQ(g_nmi_b, visits);
    EXPECT_EQ(cyc_hook_passed, -1) << "cleared by the instruction that ran";
    HookSiteStats st;
    cyc_hooks_stats(1, &st);
    EXPECT_EQ(st.fired, (u64)(2 * visits));
    EXPECT_EQ(st.handled, 0u);
    // Each frame closes with one event for the site: two calls, none handled, site index 1.
    CycRingEvent ev;
    ASSERT_TRUE(last_event(RING_MOD_HOOK, first, &ev));
    EXPECT_EQ(ev.a, 0x8100);
    EXPECT_EQ(ev.b, 1u);
    EXPECT_EQ(ev.count, 2u);
}

TEST_F(Hooks, FrameEndEventsCarryCallsHandledAndSiteThenClear) {
    services_fixture_power_on();
    const CycHookSite sites[] = {{nullptr, 0x8000, 0, 0}, {nullptr, 0x8005, 0, 0},
                                 {nullptr, 0x8007, 0, 0}};
    nes_mod_register_function_entry_plugin("d", 0x8005, decline);
    nes_mod_register_function_entry_plugin("h", 0x8000, handle);
    nes_mod_register_function_entry_plugin("idle", 0x8007, decline);
    ASSERT_TRUE(cyc_hooks_validate_sites(sites, 3));
    nes_mod_set_function_hook_enabled("d", 1);
    nes_mod_set_function_hook_enabled("h", 1);
    nes_mod_set_function_hook_enabled("idle", 1);
    for (int i = 0; i < 2; i++) {
        cpu.pc = 0x8000;
        cpu.s = 0xF0;
        cyc_hooks_fire(0x8000);
        g_calls = 0;
    }
    cyc_hooks_fire(0x8005);
    u64 first = cyc_ring_total();
    cyc_hooks_frame_end();
    struct Want {
        u16 a;
        u32 b, c;
    } want[] = {{0x8000, 2u << 16 | 0, 2}, {0x8005, 0u << 16 | 1, 1}};
    ASSERT_EQ(cyc_ring_total(), first + 2) << "a site without calls gives no event";
    for (u32 i = 0; i < 2; i++) {
        CycRingEvent ev;
        ASSERT_TRUE(cyc_ring_get(first + i, &ev));
        EXPECT_EQ(ev.kind, RING_MOD_HOOK);
        EXPECT_EQ(ev.a, want[i].a);
        EXPECT_EQ(ev.b, want[i].b);
        EXPECT_EQ(ev.count, want[i].c);
    }
    cyc_hooks_frame_end();
    EXPECT_EQ(cyc_ring_total(), first + 2) << "the frame counters were cleared";
}

// Validation installs the armed rule as the registry's listener: disabling the last enabled
// plugin disarms and forgets the passed PC; disabling one of two keeps the hooks armed.
TEST_F(Hooks, ListenerFollowsEnablingAfterValidation) {
    const CycHookSite sites[] = {{nullptr, 0x8000, 0, 0}};
    nes_mod_register_function_entry_plugin("a", 0x8000, decline);
    nes_mod_register_function_entry_plugin("b", 0x8000, decline);
    ASSERT_TRUE(cyc_hooks_validate_sites(sites, 1));
    EXPECT_FALSE(cyc_hooks_armed);
    nes_mod_set_function_hook_enabled("a", 1);
    nes_mod_set_function_hook_enabled("b", 1);
    EXPECT_TRUE(cyc_hooks_armed);
    cyc_hook_passed = 0x8000;
    nes_mod_set_function_hook_enabled("a", 0);
    EXPECT_TRUE(cyc_hooks_armed);
    EXPECT_EQ(cyc_hook_passed, 0x8000);
    nes_mod_set_function_hook_enabled("b", 0);
    EXPECT_FALSE(cyc_hooks_armed);
    EXPECT_EQ(cyc_hook_passed, -1);
    nes_mod_set_function_hook_enabled("b", 1);
    EXPECT_TRUE(cyc_hooks_armed);
    cyc_hook_passed = 0x8000;
    nes_mod_disable_all_function_hooks();
    EXPECT_FALSE(cyc_hooks_armed);
    EXPECT_EQ(cyc_hook_passed, -1);
    EXPECT_EQ(nes_mod_function_hooks_active(), 0);
    // While suspended, enabling does not arm; lifting the suspension does.
    cyc_hooks_suspend(true);
    nes_mod_set_function_hook_enabled("a", 1);
    EXPECT_FALSE(cyc_hooks_armed);
    cyc_hooks_suspend(false);
    EXPECT_TRUE(cyc_hooks_armed);
}

} // namespace
