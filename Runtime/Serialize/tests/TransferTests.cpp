#include <gtest/gtest.h>

#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"

void RegisterTestClassCallbacks() {}
