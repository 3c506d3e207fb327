/*
 * Pins the number of supported file types at 58, so adding or removing one means changing this
 * test.
 */
#include <gtest/gtest.h>
#include <duvizeziru/core/lifecycle.h>
TEST(Smoke, Count) { EXPECT_EQ(ZeGetSupportFileTypesCount(), 58); }
