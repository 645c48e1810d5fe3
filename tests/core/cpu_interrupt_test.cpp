// Power-on, BRK / IRQ / NMI sequences, NMI hijacking, interrupt latency of CLI, SEI and PLP,
// branch polling, and the jam.
#include "cpu_fixture.h"
#include "core/cpu/cpu_cycles.h"
#include <gtest/gtest.h>

using namespace cpu_test;

namespace {

struct Expect {
    u16 address;
    int kind;
    int value; // -1: any
    bool done;
};

void expect_cycles(const std::vector<Cycle> &got, const std::vector<Expect> &want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE("cycle " + std::to_string(i + 1));
        EXPECT_EQ(got[i].address, want[i].address);
        EXPECT_EQ(got[i].kind, want[i].kind);
        if (want[i].value >= 0) {
            EXPECT_EQ(got[i].value, want[i].value);
        }
        EXPECT_EQ(got[i].done, want[i].done);
    }
}

constexpr int I = CYCLE_IDLE, R = CYCLE_READ, W = CYCLE_WRITE, F = CYCLE_FETCH;

// Latches an NMI edge at the end of the cycle with the given index (so the next cycle's poll
// sees it).
size_t s_nmi_at;
void nmi_hook(size_t index) {
    if (index == s_nmi_at) cpu.nmi_pending = 1;
}

// Drives the board IRQ output from a cycle index on (inclusive) to an end (exclusive).
size_t s_irq_from, s_irq_to;
void irq_hook(size_t index) { board_irq(index + 1 >= s_irq_from && index + 1 < s_irq_to); }

} // namespace

TEST(CpuPowerOn, SevenCyclesReadTheStackAndTheResetVector) {
    reset();
    cpu.a = 0; // power-on clears everything
    cpu_power_on_sequence();
    expect_cycles(cycles, {{0x0000, I, -1, false},
                           {0x0000, R, -1, false},
                           {0x0100, R, -1, false},
                           {0x01FF, R, -1, false},
                           {0x01FE, R, -1, false},
                           {0xFFFC, R, 0x00, false},
                           {0xFFFD, R, 0x80, true}});
    EXPECT_EQ(cpu.pc, 0x8000);
    EXPECT_EQ(cpu.s, 0xFD);
    EXPECT_EQ(cpu.i, 1);
    EXPECT_EQ(cpu.a | cpu.x | cpu.y | cpu.c | cpu.z | cpu.d | cpu.v | cpu.n, 0);
    EXPECT_EQ(cpu.reset_pending | cpu.power_on | cpu.nmi_take | cpu.irq_take, 0);
    EXPECT_EQ(hw.cycles, 7u);
}

TEST(CpuInterrupt, BrkPushesPcPlusTwoAndPWithBreakSet) {
    reset();
    start();
    put(0x8000, {0x00});
    cpu.c = 1;
    auto c = step();
    expect_cycles(c, {{0x8000, F, 0x00, false},
                      {0x8001, R, -1, false},
                      {0x01FD, W, 0x80, false},
                      {0x01FC, W, 0x02, false},
                      {0x01FB, W, 0x35, false},
                      {0xFFFE, R, 0x00, false},
                      {0xFFFF, R, 0xA0, true}});
    EXPECT_EQ(cpu.pc, 0xA000);
    EXPECT_EQ(cpu.s, 0xFA);
}

TEST(CpuInterrupt, NmiPushesTheInterruptedPcWithBreakClear) {
    reset();
    start();
    put(0x8000, {0xEA, 0xEA});
    s_nmi_at = 0; // during the NOP's fetch; its poll (cycle 2) takes it
    on_cycle_end = nmi_hook;
    step();
    EXPECT_EQ(cpu.nmi_take, 1);
    auto c = step();
    expect_cycles(c, {{0x8001, F, -1, false},
                      {0x8001, R, -1, false},
                      {0x01FD, W, 0x80, false},
                      {0x01FC, W, 0x01, false},
                      {0x01FB, W, 0x24, false},
                      {0xFFFA, R, 0x00, false},
                      {0xFFFB, R, 0x90, true}});
    EXPECT_EQ(cpu.pc, 0x9000);
    EXPECT_EQ(cpu.nmi_pending, 0);
}

// An NMI edge latched up to the P push turns the BRK into an NMI; later it waits.
struct HijackCase {
    size_t latch_after; // index of the cycle at whose end the edge is latched
    u16 vector_read;
    bool pending_after;
};
class CpuBrkHijack : public ::testing::TestWithParam<HijackCase> {};

TEST_P(CpuBrkHijack, VectorDependsOnWhenTheEdgeArrives) {
    HijackCase hc = GetParam();
    reset();
    start();
    put(0x8000, {0x00});
    s_nmi_at = hc.latch_after;
    on_cycle_end = nmi_hook;
    auto c = step();
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(c[5].address, hc.vector_read);
    EXPECT_EQ(c[4].value, 0x34 | 0x20 | 0x10) << "B stays as pushed";
    EXPECT_EQ(cpu.nmi_pending, hc.pending_after);
}
INSTANTIATE_TEST_SUITE_P(Cases, CpuBrkHijack,
                         ::testing::Values(HijackCase{2, 0xFFFA, false},  // before the P push
                                           HijackCase{3, 0xFFFA, false},  // opening of the P push
                                           HijackCase{4, 0xFFFE, true},   // during cycle 6
                                           HijackCase{5, 0xFFFE, true})); // during cycle 7

TEST(CpuInterrupt, NmiLatchedLateInASequenceIsTakenAfterTheHandlersFirstInstruction) {
    reset();
    start();
    put(0x8000, {0x00});
    s_nmi_at = 5;
    on_cycle_end = nmi_hook;
    step(); // BRK into the IRQ handler, NMI still pending
    EXPECT_EQ(cpu.pc, 0xA000);
    step(); // the handler's first instruction polls it
    EXPECT_EQ(cpu.pc, 0xA001);
    step();
    EXPECT_EQ(cpu.pc, 0x9000);
}

TEST(CpuInterrupt, ALevelThatStaysHighLatchesOneEdge) {
    reset();
    cpu_nmi_input(true);
    EXPECT_EQ(cpu.nmi_pending, 1);
    cpu.nmi_pending = 0;
    cpu_nmi_input(true);
    EXPECT_EQ(cpu.nmi_pending, 0);
    cpu_nmi_input(false);
    cpu_nmi_input(true);
    EXPECT_EQ(cpu.nmi_pending, 1);
}

TEST(CpuJam, FiveCyclesThenOneReadOfFFFFPerStep) {
    reset();
    start();
    put(0x8000, {0x02});
    auto c = step();
    expect_cycles(c, {{0x8000, F, 0x02, false},
                      {0x8001, R, -1, false},
                      {0xFFFF, R, -1, false},
                      {0xFFFE, R, -1, false},
                      {0xFFFE, R, -1, false}});
    EXPECT_EQ(cpu.jammed, 1);
    EXPECT_EQ(cpu.pc, 0x8000);
    cycles.clear();
    cpu_jam_cycle();
    expect_cycles(cycles, {{0xFFFF, R, -1, false}});
}

// IRQ tests drive the board's IRQ output; the audio unit's IRQ sample folds it into the line.
class CpuIrq : public ::testing::Test {
  protected:
    void SetUp() override {
        reset();
        if (!irq_line_follows_board()) GTEST_SKIP() << "the IRQ sample does not include the board's IRQ output in this build";
        start();
        on_cycle_end = irq_hook;
        s_irq_from = s_irq_to = 0;
    }
    void TearDown() override { board_irq(false); }
};

TEST_F(CpuIrq, IrqPushesTheInterruptedPcWithBreakClearAndSetsI) {
    cpu.i = 0;
    put(0x8000, {0xEA, 0xEA});
    s_irq_from = 1, s_irq_to = 1000;
    step();
    auto c = step();
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(c[2].value, 0x80);
    EXPECT_EQ(c[3].value, 0x01);
    EXPECT_EQ(c[4].value & 0x30, 0x20);
    EXPECT_EQ(c[5].address, 0xFFFE);
    EXPECT_EQ(cpu.pc, 0xA000);
    EXPECT_EQ(cpu.i, 1);
}

// The flag change of CLI, SEI and PLP follows their poll, so it shows one instruction late.
struct LatencyCase {
    const char *name;
    u8 op;
    u8 i_before;
    u8 pulled_p; // for PLP
    u16 pc_at_irq; // PC pushed by the IRQ, 0 = no IRQ within the three instructions
};
class CpuIrqLatency : public CpuIrq, public ::testing::WithParamInterface<LatencyCase> {};

TEST_P(CpuIrqLatency, IrqTakenAt) {
    LatencyCase lc = GetParam();
    cpu.i = lc.i_before;
    cpu.s = 0xFC;
    hw.ram[0x1FD] = lc.pulled_p;
    put(0x8000, {lc.op, 0xEA, 0xEA, 0xEA});
    s_irq_from = 0, s_irq_to = 100000;
    board_irq(true);
    u16 pushed = 0;
    for (int n = 0; n < 4 && !pushed; n++) {
        u16 before = cpu.pc;
        auto c = step();
        if (c.size() == 7 && c[0].kind == CYCLE_FETCH && cpu.pc == 0xA000) pushed = before;
    }
    EXPECT_EQ(pushed, lc.pc_at_irq) << lc.name;
}
INSTANTIATE_TEST_SUITE_P(Cases, CpuIrqLatency,
                         ::testing::Values(LatencyCase{"CLI waits one instruction", 0x58, 1, 0, 0x8002},
                                           LatencyCase{"SEI still lets it in", 0x78, 0, 0, 0x8001},
                                           LatencyCase{"PLP clearing I waits", 0x28, 1, 0x00, 0x8002},
                                           LatencyCase{"PLP setting I lets it in", 0x28, 0, 0x04, 0x8001}),
                         [](const auto &info) { return std::string("case") + std::to_string(info.index); });

TEST_F(CpuIrq, RtiRestoresIBeforeItsPoll) {
    cpu.i = 1;
    cpu.s = 0xFA;
    hw.ram[0x1FB] = 0x00; // P with I clear
    hw.ram[0x1FC] = 0x00;
    hw.ram[0x1FD] = 0x90; // return to $9000
    put(0x8000, {0x40});
    s_irq_from = 0, s_irq_to = 100000;
    board_irq(true);
    step();
    EXPECT_EQ(cpu.irq_take, 1);
}

// Branch polling: the poll is in the operand read; a page-crossing taken branch polls again
// in its fourth cycle, a same-page one does not poll in its third.
struct BranchCase {
    const char *name;
    u8 op; // BEQ taken, BNE not (Z is set)
    u16 at;
    u8 offset;
    size_t irq_cycle; // 0-based cycle of the branch (0 = fetch) in which IRQ first shows
    bool irq_after_branch;
};
class CpuBranchPoll : public CpuIrq, public ::testing::WithParamInterface<BranchCase> {};

TEST_P(CpuBranchPoll, IrqAfterTheBranch) {
    BranchCase bc = GetParam();
    cpu.i = 0;
    cpu.z = 1;
    put(0x8000, {0x4C, (u8)bc.at, (u8)(bc.at >> 8)}); // JMP to the branch
    put(bc.at, {bc.op, bc.offset});
    step();
    size_t base = cycles.size();
    s_irq_from = base + bc.irq_cycle, s_irq_to = 100000;
    step();
    EXPECT_EQ(cpu.irq_take != 0, bc.irq_after_branch) << bc.name;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, CpuBranchPoll,
    ::testing::Values(BranchCase{"same page, IRQ in cycle 3", 0xF0, 0x8010, 0x10, 2, false},
                      BranchCase{"same page, IRQ in cycle 2", 0xF0, 0x8010, 0x10, 1, true},
                      BranchCase{"page cross, IRQ in cycle 4", 0xF0, 0x80F0, 0x20, 3, true},
                      BranchCase{"page cross, IRQ in cycle 3", 0xF0, 0x80F0, 0x20, 2, true},
                      BranchCase{"not taken polls its operand read", 0xD0, 0x8010, 0x10, 1, true}),
    [](const auto &info) { return std::string("case") + std::to_string(info.index); });

// Both hooks at once: IRQ level on from the start, an NMI edge at a chosen cycle.
void irq_and_nmi_hook(size_t index) {
    nmi_hook(index);
    board_irq(true);
}

TEST_F(CpuIrq, NmiDuringTheIrqsPushHijacksItAndKeepsBreakClear) {
    cpu.i = 0;
    put(0x8000, {0xEA, 0xEA});
    on_cycle_end = nullptr;
    board_irq(true);
    step(); // the NOP's poll takes the IRQ
    ASSERT_EQ(cpu.irq_take, 1);
    s_nmi_at = cycles.size() + 3; // end of the IRQ sequence's fourth cycle: before the P push
    on_cycle_end = irq_and_nmi_hook;
    auto c = step();
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(c[4].value & 0x10, 0) << "pushed as an IRQ";
    EXPECT_EQ(c[5].address, 0xFFFA);
    EXPECT_EQ(cpu.pc, 0x9000);
    EXPECT_EQ(cpu.nmi_pending, 0);
}

TEST_F(CpuIrq, IrqHeldThroughTheSequenceWaitsForTheHandlersFirstPoll) {
    cpu.i = 0;
    put(0x8000, {0xEA, 0xEA});
    put(0xA000, {0x58, 0xEA}); // CLI in the handler
    on_cycle_end = nullptr;
    board_irq(true);
    step();
    step(); // IRQ sequence: I set, takes cleared
    EXPECT_EQ(cpu.pc, 0xA000);
    EXPECT_EQ(cpu.irq_take, 0);
    step(); // CLI polls with I still set
    EXPECT_EQ(cpu.irq_take, 0);
    step(); // the NOP after it sees the line
    EXPECT_EQ(cpu.irq_take, 1);
}
