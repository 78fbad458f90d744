/*
 * Plays game time against the managed ad session controller, and calls the share address builder,
 * checking the calls the ad client recorded and the text that came back. The session test depends
 * on order: pauses count only once the controller's delayed request has gone out.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include "Platform/AdNetworkClient/AdNetworkClient.h"
#include "managed/game/tests/GameTestRuntime.h"

namespace
{
using Calls = std::vector<AdNetworkCall>;

std::string Session(const char* method, void** arguments = nullptr) { return RunGameCase("ServiceCases", method, arguments); }

void Pause(bool paused)
{
    MonoBoolean value = paused;
    void* arguments[] = { &value };
    ASSERT_EQ(Session("Pause", arguments), "");
}

void Play(double seconds)
{
    for (int frames = static_cast<int>(seconds * 10 + 0.5); frames > 0; --frames)
        RunGameFrame(0.1);
}

class AdSessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        AdNetworkClient::ClearRecordedCalls();
        ASSERT_EQ(Session("StartSessionController"), "");
    }
    void TearDown() override { Session("StopSessionController"); }
};

TEST_F(AdSessionTest, NothingBeforeTheRequestThenPauseAndResumeFollowTheApplication)
{
    Pause(true);
    Pause(false);
    // SetUp runs no frames, so these two stretches place the request between 2.8 and 3.2 s after
    // the start.
    Play(2.8);
    EXPECT_TRUE(AdNetworkClient::RecordedCalls().empty()) << "a pause before the session request calls nothing";
    Play(0.4);
    ASSERT_EQ(AdNetworkClient::RecordedCalls(), (Calls{ { "request", { "site-for-tests", "key-for-tests" } } }));

    Pause(true);
    Pause(false);
    // Quit is what adds the second stopSession; the resume after it adds the second startSession.
    ASSERT_EQ(Session("Quit"), "");
    Pause(false);
    const Calls expected = {
        { "request", { "site-for-tests", "key-for-tests" } },
        { "stopSession", {} },
        { "startSession", {} },
        { "stopSession", {} },
        { "startSession", {} },
    };
    EXPECT_EQ(AdNetworkClient::RecordedCalls(), expected) << "a resume after quitting starts the session again";
}

// Inside the text a space becomes + and & becomes %26, while the & between fixed parameters stays;
// hex digits are lower case, as in %c3%a9.
TEST(ShareUrls, TextsAreEscapedAndFixedPartsAreNot)
{
    void* arguments[] = { GameString("a b&c caf\xC3\xA9") };
    EXPECT_EQ(RunGameCase("ServiceCases", "ShareUrls", arguments),
        "https://share-one.example.org/post?text=a+b%26c+caf%c3%a9+%23kelmar\n"
        "https://share-two.example.org/share?u=https%3a%2f%2fgame.example.org%2fkelmar%2f&t=a+b%26c+caf%c3%a9&src=game\n"
        "https://share-three.example.org/compose?status=a+b%26c+caf%c3%a9+%23kelmar");
}
}
