// The runtime's configuration as the start-up checks it before the first platform invoke: a map
// the runtime would keep without its library, function or target crashes that lookup.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Runtime/Mono/NativeHelperCheck.h"

namespace
{
// Reads the file in binary mode, so the text has exactly the bytes on disk. A file that cannot be
// opened gives an empty string, which the first assertion of the test catches.
std::string ShippedConfig()
{
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/cmake/ManagedRuntimeConfig.xml", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}

TEST(RuntimeConfigMaps, MapsWithoutTheirLibraryOrTargetAndCutTagsAreRefused)
{
    const std::string shipped = ShippedConfig();
    ASSERT_NE(std::string::npos, shipped.find("<dllmap dll=\"System.Native\"")) << shipped;
    struct Case
    {
        const char* name;
        std::string text;
        const char* problem;   // null: accepted
    };
    // Positions in the messages are zero-based byte offsets of the element's opening bracket. In
    // the case without a target, the three characters of the c tag and the line break put dllmap
    // at 4. In the case of the entry without a name, the dllmap tag takes 27 bytes, so dllentry
    // starts at 27.
    const Case cases[] = {
        { "the shipped file", shipped, nullptr },
        { "no maps", "<configuration></configuration>", nullptr },
        { "single quotes, self-closed entry",
          "<dllmap dll='a' target='b'><dllentry name='f' target='g'/></dllmap>", nullptr },
        { "dll renamed (one bit)", "<dllmap dlm=\"System.Native\" target=\"libmono-native.so\" />",
          "the dllmap element at byte 0 lacks its dll or its target" },
        { "no target", "<c>\n<dllmap dll=\"x\"/></c>", "the dllmap element at byte 4 lacks its dll or its target" },
        { "entry without a name", "<dllmap dll=\"a\" target=\"b\"><dllentry dll=\"c\" target=\"f\"/></dllmap>",
          "the dllentry element at byte 27 lacks its name or its target" },
        { "value without quotes", "<dllmap dll=x target=\"y\"/>", "a dllmap tag at byte 0 is not well formed" },
        { "cut in a value", "<dllmap dll=\"x\" target=\"li", "a dllmap tag at byte 0 is not well formed" },
        { "cut after the name", "<dllmap", "a dllmap tag at byte 0 is not well formed" },
    };
    for (const Case& c : cases)
    {
        // A fresh string for each case, because an accepted text must leave it empty, as the
        // second check requires.
        std::string problem;
        EXPECT_EQ(c.problem == nullptr, CheckRuntimeConfigMaps(c.text, problem)) << c.name << ": " << problem;
        EXPECT_EQ(c.problem ? c.problem : "", problem) << c.name;
    }
}
