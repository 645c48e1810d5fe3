#include "core/bus.h"
#include "core/cpu/cpu.h"
#include <gtest/gtest.h>

TEST(Records, StoredLayoutsKeepTheirSizes) {
    EXPECT_EQ(sizeof(CpuState), 20u);
    EXPECT_EQ(sizeof(MachineState), 2072u);
}
