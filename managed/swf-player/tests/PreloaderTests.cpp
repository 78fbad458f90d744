#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include "Runtime/Mono/MonoUtility.h"
#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
std::string State() { return RunSwfCase("PreloaderCases", "State"); }

int TextureLoads(const std::string& key)
{
    int loads = 0;
    for (const CapturedLogEntry& entry : CapturedLog())
        loads += entry.message.find("Movie texture '" + key + "' loading") == 0;
    return loads;
}

// The shared movie (three bitmaps of one atlas) and its atlas in the resources.
class SwfPreloaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearCaptured();
        AddSwfFixtureMovies({ "shared" });
    }

    void TearDown() override { RemoveSwfFixtureMovies({ "shared" }); }

    std::string Begin(const char* path, bool delayStart, bool cacheFirst)
    {
        MonoBoolean delay = delayStart, cache = cacheFirst;
        void* arguments[] = { SwfString(path), &delay, &cache };
        return RunSwfCase("PreloaderCases", "Begin", arguments);
    }

    // Frames of a quarter second until the preloader is gone; the states it went through.
    std::string RunToTheEnd()
    {
        std::string states, last = State();
        for (int frame = 0; frame < 60 && last != "gone"; ++frame)
        {
            RunSwfFrame(0.25);
            std::string now = State();
            if (now != last)
                states += (states.empty() ? "" : ", ") + now;
            last = now;
        }
        return states;
    }
};
}

TEST_F(SwfPreloaderTest, ReadsTheMovieThenEachTextureOnceAndGoes)
{
    EXPECT_EQ("Preloading movie from 'shared'", Begin("shared", true, false));
    EXPECT_EQ("loading -1/0, loading 1/0, loading 1/1, done 1/1, gone", RunToTheEnd());
    EXPECT_EQ("progress 1/1;complete 1/1 failed=False;", RunSwfCase("PreloaderCases", "Trace"));
    // The texture was loaded once, under the key that normal loading looks up.
    void* key[] = { SwfString("shared/shared_atlas") };
    EXPECT_EQ("shared/shared_atlas", RunSwfCase("PreloaderCases", "LoadedMaterialTexture", key));
    EXPECT_EQ(1, TextureLoads("shared/shared_atlas"));
}

TEST_F(SwfPreloaderTest, AMovieInTheTableSkipsTheReading)
{
    // Without the start delay the texture list is built in the first step.
    EXPECT_EQ("Preloading movie from 'shared'", Begin("shared", false, true));
    RemoveSwfResource("shared/shared");
    RunSwfFrame(0.25);
    EXPECT_EQ("loading 1/0", State());
    EXPECT_EQ("loading 1/1, done 1/1, gone", RunToTheEnd());
    EXPECT_EQ("progress 1/1;complete 1/1 failed=False;", RunSwfCase("PreloaderCases", "Trace"));
}

TEST_F(SwfPreloaderTest, AMissingMovieFailsAndTheObjectGoes)
{
    EXPECT_EQ("Preloading movie from 'absent'", Begin("absent", false, false));
    // The failure comes in the first step; the update of the same frame removes the object.
    RunSwfFrame(0.25);
    EXPECT_EQ("gone", State());
    EXPECT_EQ("complete 0/-1 failed=True;", RunSwfCase("PreloaderCases", "Trace"));
    EXPECT_TRUE(CapturedLogContains("Movie 'absent' to preload not found at 'absent/absent'"));
    EXPECT_TRUE(CapturedLogContains("Background preload failed for: absent"));
}

TEST_F(SwfPreloaderTest, TheReaderYieldsAfterTheFirstBatch)
{
    void* arguments[] = { SwfString(ORVEX_SWF_MOVIES) };
    EXPECT_EQ("", RunSwfCase("PreloaderCases", "ReadingBatches", arguments));
}
