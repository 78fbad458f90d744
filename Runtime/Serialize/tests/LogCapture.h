#pragma once
// Older include path of the shared log capture; new tests include the fixture directly.
#include "tests/fixtures/LogCapture.h"
