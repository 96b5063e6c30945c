// SPDX-License-Identifier: MIT
#include "TestSupport.h"
#include <gtest/gtest.h>
