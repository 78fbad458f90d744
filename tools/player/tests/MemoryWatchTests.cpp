// The memory report's sorting of mapped files by owner (its run is in PlayerLauncherTests).
#include "tools/player/MemoryWatch.h"

#include <gtest/gtest.h>

TEST(MemoryWatch, MappedFilesGoToTheirOwners)
{
    const std::string player = "/work/build/tools/player/orvex-player";
    const struct
    {
        const char* path;
        MappedFileOwner owner;
    } cases[] = {
        { "/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1", MappedFileOwner::kMesa },
        { "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", MappedFileOwner::kMesa },
        { "/usr/lib/x86_64-linux-gnu/libEGL_mesa.so.0.0.0", MappedFileOwner::kMesa },
        { "/usr/lib/x86_64-linux-gnu/libGLESv2.so.2.1.0", MappedFileOwner::kMesa },
        { "/usr/lib/libmonosgen-2.0.so.1.0.0", MappedFileOwner::kManaged },
        { "/work/build/managed/classlibs/mscorlib.dll.so", MappedFileOwner::kManaged },
        { "/work/build/GameBundle/Data/Managed/OrvexGameScripts.dll", MappedFileOwner::kManaged },
        { "/work/build/tools/player/orvex-player", MappedFileOwner::kPlayer },
        { "/work/build/tools/player/orvex-player-collecting", MappedFileOwner::kOther },
        { "/usr/lib/x86_64-linux-gnu/libcrypto.so.3", MappedFileOwner::kOther },
        { "/work/build/GameBundle/Data/dll/notes.txt", MappedFileOwner::kOther },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.owner, ClassifyMappedFile(c.path, player)) << c.path;
}
