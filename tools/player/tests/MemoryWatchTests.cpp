// The memory report's sorting of mapped files by owner (its run is in PlayerLauncherTests).
#include "tools/player/MemoryWatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The owner follows from the file's path alone, so none of these files has to exist on the machine
// that runs the test.
TEST(MemoryWatch, MappedFilesGoToTheirOwners)
{
    const std::string player = "/work/build/tools/player/orvex-player";
    // The last entries are near misses: a path that merely begins with the player's is not the
    // player, and a folder called "dll" does not make a text file managed code.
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

// The mappings' text is read a piece at a time: a mapping whose lines straddle the pieces, a
// path of thousands of characters and a last line without its newline count as in one read.
TEST(MemoryWatch, MappingsAreCountedAcrossTheReadsOfTheirText)
{
    const std::string player = "/work/build/tools/player/orvex-player";
    const std::string longPath = "/work/build/GameBundle/Data/Managed/" + std::string(3000, 'x') + ".dll";
    std::string text;
    size_t mesa = 0, managed = 0, anonymous = 0, playerBytes = 0;
    // Writes one mapping in the layout of Linux's /proc/<pid>/smaps: a header line with the path,
    // then its fields. Size and Pss stay at 4 kB while Rss varies, so a reader that added up the
    // wrong field would miss the expected totals.
    auto add = [&](const std::string& path, size_t kilobytes) {
        text += "7f0000000000-7f0000001000 r-xp 00000000 08:01 1234                       " + path + "\n";
        text += "Size:               4 kB\nKernelPageSize:        4 kB\n";
        text += "Rss:              " + std::to_string(kilobytes) + " kB\n";
        text += "Pss:                4 kB\nVmFlags: rd ex mr mw me sd\n";
    };
    // The long path alone brings over 1.2 million characters in 400 rounds, so lines of different
    // kinds fall across the read boundaries. The Mesa total, for example, comes to 400 * 8 * 1024
    // = 3276800 bytes.
    for (int i = 0; i < 400; ++i)
    {
        add("/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1", 8);
        mesa += 8 * 1024;
        // A header without a path stands for anonymous memory.
        add("", 4);
        anonymous += 4 * 1024;
        add(longPath, 12);
        managed += 12 * 1024;
    }
    ASSERT_GT(text.size(), 4u * 64 * 1024) << "the text spans several reads";
    // Added last and only once, so its total is right only if the mapping at the unterminated end
    // of the text is counted too.
    add(player, 20);
    playerBytes += 20 * 1024;
    text.pop_back();   // the last line ends the file without a newline

    const std::string file = testing::TempDir() + "/memory-watch-smaps.txt";
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    MemorySnapshot snapshot;
    ASSERT_TRUE(CountMappingsOf(file.c_str(), snapshot, player));
    std::remove(file.c_str());
    EXPECT_EQ(mesa, snapshot.mesaFiles);
    EXPECT_EQ(managed, snapshot.managedFiles);
    EXPECT_EQ(anonymous, snapshot.anonymous);
    EXPECT_EQ(playerBytes, snapshot.playerFile);
    // A path cut in two at a read boundary would probably match no owner and show up here.
    EXPECT_EQ(0u, snapshot.otherFiles);
    // The 400 mappings of the long path share one entry under the full path, and as no other
    // managed file was added it equals the managed total.
    EXPECT_EQ(managed, snapshot.files[longPath]);

    // A file that cannot be opened is reported as a failure, not as a process without mappings.
    EXPECT_FALSE(CountMappingsOf((file + ".missing").c_str(), snapshot, player));
}
