#include <gtest/gtest.h>

#include "managed/game/tests/GameTestRuntime.h"
#include "managed/ui-kit/tests/UiKitHost.h"

namespace
{
class UiKitFrames : public testing::Test
{
protected:
    void SetUp() override { EnsureUiKitScene(); }
};
}
