#include "math/Math.h"
#include <gtest/gtest.h>
using namespace math;
