// The runtime starts once per process, so its shut-down has a process of its own.

#include <gtest/gtest.h>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
int gPreprocessed = 0;

void CountingPreprocessor(const char*, std::string&, std::string&, int, const char*&, int&, int, int)
{
    gPreprocessed++;
}
}

TEST(MonoShutdown, StopsTheRuntimeAndRemovesTheLogPreprocessor)
{
    const std::string folder = std::string(ORVEX_TEST_BUNDLE) + "/Data/Managed";
    ASSERT_TRUE(InitializeMonoRuntime({ folder }, folder));
    ASSERT_NE(nullptr, mono_get_root_domain());
    SetLogMessagePreprocessor(CountingPreprocessor);
    LogString("before");
    EXPECT_EQ(1, gPreprocessed);

    ShutdownManagedRuntime();
    LogString("after");
    EXPECT_EQ(1, gPreprocessed);
    ShutdownManagedRuntime();
}
