// Length-counter loads against the half-frame clock, and the delayed effects of $4015 and
// $4017 writes, each measured in CPU cycles through the bus cycle.
#include "apu_rig.h"
#include <gtest/gtest.h>

namespace {

// Runs idle cycles until the frame counter stands at `target`: the end of the next CPU cycle
// takes that step.
void run_to_counter(u16 target) {
    while (apu.counter != target || apu.reset_delay != 255)
        rig_idle(1);
}

void four_step_pulse_loaded(u8 length_index) {
    rig_write(0x4017, 0x00);
    rig_write(0x4015, 0x01);
    rig_write(0x4000, 0x00); // not halted
    if (length_index != 0xFF) rig_write(0x4003, (u8)(length_index << 3));
    rig_idle(8);
}

int pulse_length() {
    return apu.len[0].counter;
}

// Cycles after the write until the first cycle that sees the frame flag.
int cycles_to_frame_flag() {
    for (int n = 1; n < 40000; n++) {
        rig_idle(1);
        if (apu.frame_irq) return n + 1;
    }
    return -1;
}

// Over one frame-counter period: cycles on which the frame flag is set, times 10, plus 1 if the
// IRQ line was ever raised.
int inhibited_flag_cycles() {
    int set = 0, line = 0;
    for (int n = 0; n < 30000; n++) {
        rig_idle(1);
        set += apu.frame_irq;
        line |= hw.irq_line;
    }
    return set * 10 + line;
}

// $4015 status as a read on the next cycle sees it.
int status_next_cycle() {
    u8 v;
    rig_read(0x4015, &v);
    return v;
}

// Cycles after the write until the first stolen cycle, and how many were stolen, as n * 10 + k.
int first_stall() {
    for (int n = 1; n < 64; n++) {
        u32 k = rig_idle(1);
        if (k) return n * 10 + (int)k;
    }
    return -1;
}

// Cycles until $4015 bit 4 reads 0.
int cycles_to_dmc_stop() {
    for (int n = 1; n < 64; n++) {
        u8 v;
        rig_read(0x4015, &v);
        if (!(v & 0x10)) return n;
    }
    return -1;
}

struct TimingCase {
    const char *name;
    void (*setup)();
    int write_put; // parity of the access cycle (-1: whatever comes)
    bool read;     // the access is a read (else a write of value)
    u16 address;
    u8 value;
    int (*observe)();
    int expected;
};

const TimingCase kCases[] = {
    {"load on an ordinary cycle takes at its end", [] { four_step_pulse_loaded(0xFF); }, -1, false,
     0x4003, 0x08, pulse_length, 254},
    {"load on a half-frame cycle takes on a zero counter, unclocked",
     [] {
         four_step_pulse_loaded(0xFF);
         run_to_counter(14912);
     },
     -1, false, 0x4003, 0x08, pulse_length, 254},
    {"load on a half-frame cycle leaves a non-zero counter, clocked",
     [] {
         four_step_pulse_loaded(0); // 10
         run_to_counter(14912);
     },
     -1, false, 0x4003, 0x08, pulse_length, 9},
    {"load one cycle before the half-frame clock is then clocked",
     [] {
         four_step_pulse_loaded(0);
         run_to_counter(14911);
     },
     -1, false, 0x4003, 0x08,
     [] {
         rig_idle(1);
         return pulse_length();
     },
     253},
    {"load with the channel disabled is ignored",
     [] {
         four_step_pulse_loaded(0xFF);
         rig_write(0x4015, 0x00);
     },
     -1, false, 0x4003, 0x08, pulse_length, 0},
    {"$4017 $80 clocks the length counter at once", [] { four_step_pulse_loaded(0); }, -1, false,
     0x4017, 0x80, pulse_length, 9},
    {"$4017 $00 does not clock it", [] { four_step_pulse_loaded(0); }, -1, false, 0x4017, 0x00,
     pulse_length, 10},
    {"$4017 from a put cycle restarts after 4: frame flag 29831 later", nullptr, 1, false, 0x4017,
     0x00, cycles_to_frame_flag, 4 + 29827},
    {"$4017 from a get cycle restarts after 5: frame flag 29832 later", nullptr, 0, false, 0x4017,
     0x00, cycles_to_frame_flag, 5 + 29827},
    {"$4017 $40: the flag shows for two cycles, the IRQ line never", nullptr, -1, false, 0x4017,
     0x40, inhibited_flag_cycles, 20},
    {"$4017 $40 clears the frame flag at once",
     [] {
         rig_write(0x4017, 0x00);
         cycles_to_frame_flag();
         rig_idle(4); // past the steps that set it
     },
     -1, false, 0x4017, 0x40, [] { return (int)apu.frame_irq; }, 0},
    {"$4015 read on a get cycle: flag still there on the next cycle",
     [] {
         rig_write(0x4017, 0x00);
         cycles_to_frame_flag();
         rig_idle(4);
     },
     0, true, 0x4015, 0, [] { return status_next_cycle() & 0x40; }, 0x40},
    {"$4015 read on a put cycle: flag gone on the next cycle",
     [] {
         rig_write(0x4017, 0x00);
         cycles_to_frame_flag();
         rig_idle(4);
     },
     1, true, 0x4015, 0, [] { return status_next_cycle() & 0x40; }, 0},
    {"$4015 DMC start from a put cycle: 3-cycle fetch halts 3 cycles later", nullptr, 1, false,
     0x4015, 0x10, first_stall, 33},
    {"$4015 DMC start from a get cycle: 3-cycle fetch halts 4 cycles later", nullptr, 0, false,
     0x4015, 0x10, first_stall, 43},
    {"$4015 DMC stop from a put cycle lands 3 cycles later",
     [] {
         rig_write(0x4013, 0xFF);
         rig_write(0x4015, 0x10);
         rig_idle(20);
     },
     1, false, 0x4015, 0x00, cycles_to_dmc_stop, 3},
    {"$4015 DMC stop from a get cycle lands 4 cycles later",
     [] {
         rig_write(0x4013, 0xFF);
         rig_write(0x4015, 0x10);
         rig_idle(20);
     },
     0, false, 0x4015, 0x00, cycles_to_dmc_stop, 4},
};

TEST(ApuTiming, LengthLoadsAndDelayedRegisterEffects) {
    for (const TimingCase &c : kCases) {
        rig_power_on();
        if (c.setup) c.setup();
        if (c.write_put >= 0) rig_align(c.write_put);
        if (c.read)
            rig_read(c.address);
        else
            rig_write(c.address, c.value);
        EXPECT_EQ(c.observe(), c.expected) << c.name;
    }
}

// Halt and load writes against the half-frame length clock, in the cycle before it, in it and
// after it, on both regions: the halt flag changes only after the clock of its own cycle
// (blargg's len_halt_timing and its PAL build: "Length should be clocked when halted at
// 14915"), and a load there takes only on a zero counter (len_reload_timing).
struct ClockWriteCase {
    bool pal;
    u8 before; // $4000 before the write: $20 halted, else running
    u16 address;
    u8 value;
    int offset; // write cycle minus the clocking cycle
    int expected;
};

const ClockWriteCase kClockWriteCases[] = {
    {false, 0x00, 0x4000, 0x20, -1, 10},  // NTSC halt the cycle before: not clocked
    {false, 0x00, 0x4000, 0x20, 0, 9},    // NTSC halt in the clocking cycle: clocked
    {false, 0x00, 0x4000, 0x20, 1, 9},    // NTSC halt the cycle after: clocked before it
    {false, 0x20, 0x4000, 0x00, -1, 9},   // NTSC release the cycle before: clocked
    {false, 0x20, 0x4000, 0x00, 0, 10},   // NTSC release in the clocking cycle: not clocked
    {false, 0x20, 0x4000, 0x00, 1, 10},   // NTSC release the cycle after: halted at the clock
    {false, 0x00, 0x4003, 0x08, -1, 253}, // NTSC load of 254 the cycle before: clocked
    {false, 0x00, 0x4003, 0x08, 0, 9},    // NTSC load in the clocking cycle on 10: ignored, clocked
    {false, 0x00, 0x4003, 0x08, 1, 254},  // NTSC load the cycle after: taken
    {true, 0x00, 0x4000, 0x20, -1, 10},   // PAL halt the cycle before: not clocked
    {true, 0x00, 0x4000, 0x20, 0, 9},     // PAL halt in the clocking cycle: clocked
    {true, 0x00, 0x4000, 0x20, 1, 9},     // PAL halt the cycle after: clocked before it
    {true, 0x20, 0x4000, 0x00, -1, 9},    // PAL release the cycle before: clocked
    {true, 0x20, 0x4000, 0x00, 0, 10},    // PAL release in the clocking cycle: not clocked
    {true, 0x20, 0x4000, 0x00, 1, 10},    // PAL release the cycle after: halted at the clock
    {true, 0x00, 0x4003, 0x08, -1, 253},  // PAL load of 254 the cycle before: clocked
    {true, 0x00, 0x4003, 0x08, 0, 9},     // PAL load in the clocking cycle on 10: ignored, clocked
    {true, 0x00, 0x4003, 0x08, 1, 254},   // PAL load the cycle after: taken
};

TEST(ApuTiming, WritesAgainstTheLengthClockOfTheirCycle) {
    for (const ClockWriteCase &c : kClockWriteCases) {
        rig_power_on(c.pal);
        four_step_pulse_loaded(0); // 10
        rig_write(0x4000, c.before);
        run_to_counter((u16)((c.pal ? 16626 : 14912) + c.offset));
        rig_write(c.address, c.value);
        rig_idle(4);
        EXPECT_EQ(pulse_length(), c.expected)
            << (c.pal ? "PAL" : "NTSC") << " $" << std::hex << c.address << "=$" << (int)c.value
            << std::dec << " at offset " << c.offset;
        EXPECT_EQ(apu.len[0].halt, (apu.reg[0] >> 5) & 1);
    }
}

} // namespace
