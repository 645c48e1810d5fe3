/*
 * Checks the CRC-32 and FNV-1a 32 helpers against published check values and their results for
 * empty input.
 */
#include "core/cart/cart.h"
#include "core/crc.h"
#include <gtest/gtest.h>

TEST(CartChecksums, StandardCheckValues) {
    EXPECT_EQ(cyc_crc32((const u8 *)"123456789", 9), 0xCBF43926u);
    EXPECT_EQ(cyc_crc32(nullptr, 0), 0u);
    EXPECT_EQ(cyc_fnv1a32((const u8 *)"abc", 3), 0x1A47E90Bu);
    EXPECT_EQ(cyc_fnv1a32(nullptr, 0), 0x811C9DC5u);
}
