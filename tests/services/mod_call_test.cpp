#include "core/bus.h"
#include "services/mod_api.h"
#include "services_fixture.h"

namespace {

// Routines placed in CPU RAM for the calls.
void put(u16 at, std::initializer_list<u8> bytes) {
    for (u8 b : bytes) cyc_mod_poke(at++, b);
}

class ModCall : public ::testing::Test {
  protected:
    void SetUp() override {
        services_fixture_power_on();
        services_run_frames(2);
        put(0x0300, {0xA9, 0x5A, 0x85, 0x40, 0xA2, 0x07, 0x60}); // LDA #$5A STA $40 LDX #7 RTS
        put(0x0310, {0x4C, 0x10, 0x03});                          // JMP $0310
        put(0x0320, {0x68, 0x68, 0x68, 0x60});                    // PLA PLA PLA RTS
        put(0x0330, {0xA9, 0x77, 0x85, 0x41, 0x8D, 0x07, 0x20, 0x60}); // STA $41, STA $2007
        cyc_mod_set_call_budget(20000);
    }
};

TEST_F(ModCall, IsolatedCallsLeaveTheMachineAsItWas) {
    u64 mem = cyc_mem_state_hash(), hw_hash = cyc_hw_state_hash();
    CycModRegs r{0, 0, 0, 0xF0, 0x24, 0, 0};
    EXPECT_FALSE(cyc_mod_call(0x0300, &r)) << "outside a scope";
    ASSERT_TRUE(cyc_mod_isolate_begin());
    EXPECT_FALSE(cyc_mod_isolate_begin()) << "scopes do not nest";
    EXPECT_TRUE(cyc_mod_call(0x0300, &r));
    EXPECT_EQ(r.a, 0x5A);
    EXPECT_EQ(r.x, 7);
    EXPECT_EQ(r.s, 0xF0);
    EXPECT_EQ(cyc_mod_peek(0x40), 0x5A);
    CycModRegs loop{0, 0, 0, 0xF0, 0x24, 0, 0};
    EXPECT_FALSE(cyc_mod_call(0x0310, &loop)) << "budget";
    CycModRegs pull{0, 0, 0, 0xF0, 0x24, 0, 0};
    EXPECT_FALSE(cyc_mod_call(0x0320, &pull)) << "stack";
    cyc_mod_isolate_end();
    EXPECT_EQ(cyc_mem_state_hash(), mem);
    EXPECT_EQ(cyc_hw_state_hash(), hw_hash);
    ModCallStats st;
    cyc_mod_stats(&st);
    EXPECT_EQ(st.calls, 3u);
    EXPECT_EQ(st.failed, 2u);
}

TEST_F(ModCall, CommitKeepsRamAndRegistersOnlyWithoutDeviceWrites) {
    CycModRegs r{0, 0, 0, 0xF0, 0x24, 0, 0};
    ASSERT_TRUE(cyc_mod_call_commit(0x0300, &r));
    EXPECT_EQ(cyc_mod_peek(0x40), 0x5A);
    EXPECT_EQ(cpu.a, 0x5A);
    EXPECT_EQ(cpu.x, 7);
    u8 before = cyc_mod_peek(0x41);
    CycModRegs w{0, 0, 0, 0xF0, 0x24, 0, 0};
    EXPECT_FALSE(cyc_mod_call_commit(0x0330, &w));
    EXPECT_EQ(cyc_mod_peek(0x41), before) << "a $2007 store keeps the call from committing";
    EXPECT_FALSE(cyc_mod_isolated());
}

// The device-write count starts afresh with every scope and call: a refused commit, or a plain
// isolated call that wrote a register, does not refuse the clean commits after it.
TEST_F(ModCall, RefusedCommitDoesNotRefuseTheNextCleanOne) {
    CycModRegs w{0, 0, 0, 0xF0, 0x24, 0, 0};
    ASSERT_FALSE(cyc_mod_call_commit(0x0330, &w));
    ASSERT_TRUE(cyc_mod_isolate_begin());
    CycModRegs in_scope{0, 0, 0, 0xF0, 0x24, 0, 0};
    EXPECT_TRUE(cyc_mod_call(0x0330, &in_scope));
    cyc_mod_isolate_end();
    CycModRegs r{0, 0, 0, 0xF0, 0x24, 0, 0};
    cyc_mod_poke(0x40, 0x00);
    EXPECT_TRUE(cyc_mod_call_commit(0x0300, &r));
    EXPECT_EQ(cyc_mod_peek(0x40), 0x5A);
    EXPECT_EQ(cpu.x, 7);
    EXPECT_FALSE(cyc_mod_isolated());
}

} // namespace
