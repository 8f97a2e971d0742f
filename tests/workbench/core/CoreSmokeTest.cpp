#include <gtest/gtest.h>

// Placeholder until the core's own modules bring their tests.
TEST(Core, Builds) { SUCCEED(); }
