/*
 * Starts the script runtime once, ahead of all tests; if that fails, the reason is printed and no
 * test runs.
 */
#include <gtest/gtest.h>

#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
class SwfEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(StartSwfRuntime(error)) << error;
    }
};
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new SwfEnvironment);
    return RUN_ALL_TESTS();
}
