#pragma once
// The player on the game bundle as a child process: its user folder, frames, page views
// (to a loopback collector) and advertising calls, each test in a folder of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/UserDefaults/NSUserDefaults.h"
#include "Runtime/Misc/ScreenshotPNG.h"
#include "tests/fixtures/ChildProcess.h"
#include "tools/analytics-collector/AnalyticsCollector.h"
#include "tools/gamebundle/GameArt.h"
#include "tools/gamebundle/GameBundle.h"

namespace gamebundletests
{
namespace fs = std::filesystem;

// A hung player is stopped; the longest runs take over two minutes on a fully loaded machine.
const unsigned kRunLimitSeconds = 300;

struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    // Pixels from the top left, as the frames are seen.
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }

    bool Shows(int x, int y, gameart::Rgb colour, int tolerance = 8) const
    {
        const uint8_t* p = At(x, y);
        return std::abs(p[0] - colour.r) <= tolerance && std::abs(p[1] - colour.g) <= tolerance &&
               std::abs(p[2] - colour.b) <= tolerance;
    }

    // Pixels within the tolerance of a colour in the rectangle [x0, x1) x [y0, y1).
    int Count(int x0, int y0, int x1, int y1, gameart::Rgb colour, int tolerance) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += Shows(x, y, colour, tolerance);
        return n;
    }

    std::string Text(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        std::ostringstream s;
        s << "(" << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << ") at " << x << "," << y;
        return s.str();
    }
};

// Pixels (every second one each way) in some character's colour.
inline int CharacterPixels(const Frame& frame)
{
    int count = 0;
    for (int y = 0; y < frame.height; y += 2)
        for (int x = 0; x < frame.width; x += 2)
            for (int k = 1; k <= gameart::kCharacterCount; ++k)
                if (frame.Shows(x, y, gameart::CharacterColour(k), 6))
                {
                    ++count;
                    break;
                }
    return count;
}

class GameBundleRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() /
               ("orvex-game-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root);
        ASSERT_TRUE(collector.Start());
    }
    void TearDown() override
    {
        collector.Stop();
        // ORVEX_KEEP_RUN_FOLDERS keeps each run's frames and user folder to look at.
        if (std::getenv("ORVEX_KEEP_RUN_FOLDERS") == nullptr)
            fs::remove_all(root);
    }

    std::string Frames() const { return (root / "frames").string(); }
    std::string UserFolder() const { return (root / "user").string(); }
    std::string AdCalls() const { return (root / "ad-calls.txt").string(); }

    // The player on a bundle with the test's user folder, its analytics sent to the test's
    // collector, and the advertising client's calls written out.
    int Run(const std::string& bundle, std::vector<std::string> args)
    {
        args.insert(args.begin(), { "--bundle", bundle, "--user-folder", UserFolder(), "--ad-calls", AdCalls() });
        const std::string collectorURL = collector.GetURL();
        const std::string store = (root / "hits.sqlite").string();
        ChildResult result = RunInChild([&] {
            setenv("ORVEX_ANALYTICS_COLLECTOR", collectorURL.c_str(), 1);
            setenv("ORVEX_ANALYTICS_STORE", store.c_str(), 1);
            setenv("TZ", "UTC", 1);
            std::vector<char*> argv = { const_cast<char*>(ORVEX_PLAYER_PATH) };
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            dup2(STDOUT_FILENO, STDERR_FILENO);
            alarm(runLimitSeconds);
            execv(ORVEX_PLAYER_PATH, argv.data());
            return 127;
        });
        output = result.output;
        return result.status;
    }

    std::string Timeline(const std::string& text)
    {
        const std::string path = (root / "timeline.txt").string();
        std::ofstream(path) << text;
        return path;
    }

    Frame LoadFrame(int present)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.png", present);
        Frame frame;
        EXPECT_TRUE(LoadPNGAsRGBA(Frames() + name, frame.width, frame.height, frame.rgba)) << name;
        return frame;
    }

    // The first written frame from `first` to `last` (every `step`) that the test accepts; a
    // level loads on the loading thread, so on a busy machine a scene may show some frames late.
    template<class Accept>
    int FindFrame(int first, int last, int step, Accept accept)
    {
        for (int index = first; index <= last; index += step)
            if (accept(LoadFrame(index)))
                return index;
        return 0;
    }

    std::vector<std::string> Pages()
    {
        std::vector<std::string> pages;
        for (const AnalyticsCollector::Hit& hit : collector.Hits())
        {
            EXPECT_EQ(kGameAnalyticsAccountID, hit.at("tid"));
            pages.push_back(hit.at("dp"));
        }
        return pages;
    }

    std::vector<std::string> AdCallLines()
    {
        std::vector<std::string> lines;
        std::ifstream in(AdCalls());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // A saved state as the game reads it from the player preferences.
    void PrepareState(const std::vector<std::pair<std::string, int>>& values,
                      const std::vector<std::pair<std::string, std::string>>& texts = {})
    {
        NSUserDefaults defaults(NSUserDefaults::StandardPathForUserFolder(UserFolder()));
        for (const auto& value : values)
            defaults.SetInteger(value.first, value.second);
        for (const auto& text : texts)
            defaults.SetObject(text.first, text.second);
        ASSERT_TRUE(defaults.Synchronize());
    }

    // The saved state as the next start reads it.
    NSUserDefaultsValue Saved(const std::string& key)
    {
        NSUserDefaults saved(NSUserDefaults::StandardPathForUserFolder(UserFolder()));
        NSUserDefaultsValue value;
        EXPECT_TRUE(saved.ValueForKey(key, value)) << key;
        return value;
    }
    int SavedInt(const std::string& key) { return Saved(key).IntValue(); }

    fs::path root;
    AnalyticsCollector collector;
    std::string output;
    unsigned runLimitSeconds = kRunLimitSeconds;
};
}
