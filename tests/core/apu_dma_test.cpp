// The DMA units through the bus cycle: cycles stolen by sprite DMA by parity, sample fetches
// (halt, alignment, get), the two overlapping, and what a fetch does to the sample state.
#include "apu_rig.h"
#include "core/apu/apu_internal.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// Starts a long sample at the fastest rate and lets its first fetch happen.
void start_fast_sample(u8 length = 0xFF, u8 address = 0x00) {
    rig_write(0x4010, 0x0F);
    rig_write(0x4012, address);
    rig_write(0x4013, length);
    rig_write(0x4015, 0x10);
    rig_idle(8);
}

TEST(ApuDma, SpriteDmaStealsByTheParityOfItsHaltCycle) {
    struct Case {
        int halt_put; // parity of the halted read (two cycles after the $4014 write)
        u32 stolen;
    };
    const Case cases[] = {{1, 513}, {0, 514}};
    for (const Case &c : cases) {
        rig_power_on();
        for (int i = 0; i < 256; i++)
            hw.ram[0x200 + i] = (u8)(i ^ 0x5A);
        rig_align(c.halt_put);
        rig_write(0x4014, 0x02);
        EXPECT_EQ(rig_write(0x0000, 0), 0u) << "a write cycle is not halted";
        u64 before = hw.cycles;
        EXPECT_EQ(rig_read(0x0000), c.stolen) << c.halt_put;
        EXPECT_EQ(hw.cycles - before, c.stolen + 1);
        EXPECT_FALSE(hw_oam_dma_active());
        EXPECT_EQ(apu.oam_dma_value, 0xFF ^ 0x5A);
    }
}

TEST(ApuDma, SampleFetchesTakeThreeCyclesToLoadAndFourToReload) {
    rig_power_on();
    rig_write(0x4010, 0x0F);
    rig_write(0x4013, 0xFF);
    rig_align(1);
    rig_write(0x4015, 0x10);
    std::vector<u32> stalls;
    for (int i = 0; i < 20000 && stalls.size() < 6; i++) {
        u32 k = rig_idle(1);
        if (k) stalls.push_back(k);
    }
    ASSERT_EQ(stalls.size(), 6u);
    EXPECT_EQ(stalls[0], 3u) << "load fetch halts on a get cycle";
    for (size_t i = 1; i < stalls.size(); i++)
        EXPECT_EQ(stalls[i], 4u) << i;
}

TEST(ApuDma, SampleFetchReadsThroughTheBusAndAdvances) {
    rig_power_on();
    start_fast_sample(0x00, 0x01); // one byte at $C040
    EXPECT_TRUE(apu.dmc_have_buffer);
    EXPECT_EQ(apu.dmc_buffer, g_rig_prg[0x4040]);
    EXPECT_EQ(apu.dmc_addr, 0xC041);
    EXPECT_EQ(apu.dmc_bytes, 0);
    EXPECT_FALSE(apu.dmc_irq) << "IRQ disabled";

    // The address wraps from $FFFF to $8000; the sample's end raises the IRQ when enabled.
    apu.dmc_addr = 0xFFFF;
    apu.dmc_bytes = 1;
    apu.dmc_irq_enable = 1;
    apu.dmc_have_buffer = 0;
    dmc_dma_get();
    EXPECT_EQ(apu.dmc_addr, 0x8000);
    EXPECT_EQ(apu.dmc_buffer, g_rig_prg[0x7FFF]);
    EXPECT_TRUE(apu.dmc_irq);
    u8 status;
    rig_read(0x4015, &status);
    EXPECT_EQ(status & 0x90, 0x80);

    // A looping sample restarts instead.
    apu.dmc_loop = 1;
    apu.dmc_irq = 0;
    apu.dmc_bytes = 1;
    dmc_dma_get();
    EXPECT_EQ(apu.dmc_addr, apu.dmc_sample_addr);
    EXPECT_EQ(apu.dmc_bytes, apu.dmc_sample_len);
    EXPECT_FALSE(apu.dmc_irq);
}

TEST(ApuDma, SampleFetchDuringSpriteDmaCostsTwoMoreCycles) {
    rig_power_on();
    start_fast_sample();
    // Wait for a reload fetch so the next one is about 432 cycles away, well inside 513.
    while (!rig_idle(1)) {
    }
    rig_idle(40);
    u16 bytes = apu.dmc_bytes;
    rig_align(1);
    rig_write(0x4014, 0x02);
    u32 k = rig_read(0x0000);
    EXPECT_EQ(apu.dmc_bytes, bytes - 1) << "one sample fetch inside the sprite DMA";
    EXPECT_EQ(k, 514u + 2u);
}

TEST(ApuDma, StoppingTheSampleAbandonsAPendingFetch) {
    rig_power_on();
    start_fast_sample();
    // Let the buffer empty with the CPU writing, so the fetch stays pending.
    while (!apu.dmc_dma)
        rig_write(0x0000, 0);
    rig_align(1);
    rig_write(0x4015, 0x00);
    u32 stolen = 0;
    for (int i = 0; i < 8; i++)
        stolen += rig_write(0x0000, 0);
    EXPECT_EQ(stolen, 0u);
    EXPECT_FALSE(apu.dmc_dma);
    EXPECT_EQ(rig_idle(2000), 0u);
    u8 status;
    rig_read(0x4015, &status);
    EXPECT_EQ(status & 0x10, 0);
}

} // namespace

// A restart written while the buffer is full waits out the $4015 delay before a fetch may
// halt the CPU, even when the output unit empties the buffer inside that window
// (AccuracyCoin Delta Modulation Channel L-N).
TEST(ApuDma, RestartWithAFullBufferFetchesOnlyAfterTheEnableDelay) {
    for (int put = 0; put < 2; put++) {
        for (u16 timer : {2, 4, 6}) {
            rig_power_on();
            start_fast_sample(0x00); // one byte: fetched, the sample is over, the buffer full
            ASSERT_TRUE(apu.dmc_have_buffer);
            ASSERT_EQ(apu.dmc_bytes, 0);
            rig_align(put);
            apu.dmc_bits = 1;
            apu.dmc_timer = timer;
            rig_write(0x4015, 0x10);
            int first = -1;
            for (int i = 0; i < 40 && first < 0; i++)
                if (rig_idle(1)) first = i;
            // The earliest halt is the get cycle of the second APU cycle after the write.
            EXPECT_GE(first, put ? 2 : 3) << "put " << put << " timer " << timer;
            EXPECT_GE(first, 0) << "the restart still fetches";
        }
    }
}

// A looping one-byte sample at rate $E, run up to the point where a reload fetch is next.
int reload_fetch_reads() {
    rig_power_on();
    rig_write(0x4010, 0x4E);
    rig_write(0x4013, 0x00);
    rig_write(0x4015, 0x10);
    for (int fetches = 0; fetches < 2;)
        if (rig_idle(1)) fetches++;
    return 571; // reads from here to the reload fetch's halt (the timer runs out on the read before)
}

// A stop written around a reload fetch cuts it short by when it lands: three CPU cycles after a
// put-cycle write, four after a get-cycle one, one APU cycle more when written in the APU cycle
// whose get half runs the timer out (AccuracyCoin Explicit DMA Abort's answer key).
TEST(ApuDma, StopAroundAReloadFetchCutsItShort) {
    struct Case {
        int rel; // write cycle relative to the fetch's halt cycle
        u32 stolen;
    };
    const Case cases[] = {{-4, 0}, {-3, 1}, {-2, 1}, {-1, 4}, {0, 3}, {1, 4}, {2, 4}};
    for (const Case &c : cases) {
        int halt = reload_fetch_reads();
        u32 stolen = rig_idle(halt + c.rel);
        stolen += rig_write(0x4015, 0x00);
        stolen += rig_idle(40);
        EXPECT_EQ(stolen, c.stolen) << "write at " << c.rel;
    }
}

// A one-byte sample restarted by a $4015 write some reads before its byte boundary (rel is the
// write cycle relative to the put after the get that runs the timer out). The load fetch's
// get one APU cycle before the boundary leaves the output unit asking for a fetch the ended
// sample cannot give: the CPU is halted once. A fetch on the boundary's own get fills the
// buffer after the unit looked at it (AccuracyCoin Implicit DMA Abort's answer keys).
TEST(ApuDma, LoadJustBeforeTheByteEndsAbortsTheNextFetch) {
    struct Case {
        bool loop;
        int rel;
        u32 stolen;       // over the 40 reads after the write
        int write_at = -1; // a read index turned into a write cycle, or -1
    };
    const Case cases[] = {
        {false, -10, 3}, {false, -9, 4}, {false, -8, 4}, {false, -7, 3}, {false, -6, 3},
        // The one-cycle halt cannot wait for a read: on a write cycle it is dropped.
        {false, -9, 3, 5},
        // Looping, the byte taken before the boundary is followed by a reload fetch; one taken
        // on the boundary's own get leaves the buffer full and asks for nothing.
        {true, -8, 7}, {true, -7, 3}, {true, -6, 3}};
    for (const Case &c : cases) {
        int halt = reload_fetch_reads();
        rig_write(0x4015, 0x00);
        rig_write(0x4010, c.loop ? 0x4E : 0x0E);
        // The next boundary with a full buffer passes silently; the one after is the target.
        rig_idle(halt - 2 + 576 + c.rel);
        u32 stolen = rig_write(0x4015, 0x10);
        for (int i = 0; i < 40; i++)
            stolen += i == c.write_at ? rig_write(0x0000, 0) : rig_read(0x0000);
        EXPECT_EQ(stolen, c.stolen) << "loop " << c.loop << " write at " << c.rel;
    }
}
