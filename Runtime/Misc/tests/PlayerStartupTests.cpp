#include "Runtime/Misc/PlayerStartup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Utilities/File.h"

namespace
{
struct ChildResult
{
    int status = -1;
    std::string output;
};

// Start-up touches process-wide state once; each case runs in a child of its own.
ChildResult RunInChild(const std::function<int()>& body)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return ChildResult();
    fflush(stdout);
    pid_t child = fork();
    if (child == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        int status = body();
        fflush(stdout);
        _exit(status);
    }
    close(pipeEnds[1]);
    ChildResult result;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
        result.output.append(buffer, got);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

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
    ASSERT_TRUE(WriteBytesToFile(junk, sizeof(junk), m_Data + "/mainData"));
    ChildResult result = RunInChild([&] { return PlayerInitEngineNoGraphics(m_Data, m_Bundle) ? 0 : 1; });
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos,
              result.output.find("PlayerInitEngineNoGraphics settings: Could not preload global game manager #0\n"))
        << result.output;
}
}
