/*
 * Runs engine startup against a temporary bundle and checks how it fails when the main data file
 * is absent or unusable. Startup happens in a child process, whose exit status carries the boolean
 * result (0 for success, 1 for failure) and whose output is matched against the expected message.
 */
#include "Runtime/Misc/PlayerStartup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/Utilities/File.h"
#include "tests/fixtures/ChildProcess.h"

namespace
{
class PlayerStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvex-startup-XXXXXX";
        m_Bundle = mkdtemp(pattern);
        m_Data = m_Bundle + "/Data";
        CreateFolderRecursive(m_Data);
    }
    void TearDown() override { DeleteFileOrDirectoryRecursive(m_Bundle); }

    std::string m_Bundle;
    std::string m_Data;
};

TEST_F(PlayerStartupTest, AMissingMainDataStopsBeforeAnyManagerExists)
{
    ChildResult result = RunInChild([&] { return PlayerInitEngineNoGraphics(m_Data, m_Bundle) ? 0 : 1; });
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("No mainData file was found, quitting player!\n", result.output);
}

TEST_F(PlayerStartupTest, AMainDataWithoutManagersFailsThePreload)
{
    const char junk[] = "not a serialized file";
    // sizeof counts the terminating NUL, so the file exists with 22 bytes that hold no managers.
    ASSERT_TRUE(WriteBytesToFile(junk, sizeof(junk), m_Data + "/mainData"));
    ChildResult result = RunInChild([&] { return PlayerInitEngineNoGraphics(m_Data, m_Bundle) ? 0 : 1; });
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos,
              result.output.find("PlayerInitEngineNoGraphics settings: Could not preload global game manager #0\n"))
        << result.output;
}
}
