#include "Platform/SystemInfo/SystemInfo.h"

#include <gtest/gtest.h>

TEST(SystemInfoTest, HostFolders)
{
    SetHostBundlePath("/tmp/bundle");
    SetHostUserFolder("/tmp/user");
    EXPECT_EQ(GetBundlePath(), "/tmp/bundle");
    EXPECT_EQ(GetCachesFolder(), "/tmp/user/Library/Caches");
    EXPECT_EQ(GetLibraryFolder(), "/tmp/user/Library");
    EXPECT_EQ(GetDocumentsFolder(), "/tmp/user/Documents");
}

TEST(SystemInfoTest, TimeSinceStartupNeverDecreases)
{
    double previous = GetTimeSinceStartup();
    EXPECT_GE(previous, 0.0);
    for (int i = 0; i < 1000; ++i)
    {
        const double now = GetTimeSinceStartup();
        EXPECT_GE(now, previous);
        previous = now;
    }
}
