// Start-up failures and defaults on variants of the sample bundle, each in a
// process of its own as the device starts one player per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Classes/iPhoneShell.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerRegistration.h"
#include "Runtime/Misc/PlayerShellEngine.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "tests/fixtures/ChildProcess.h"
#include "tools/samplebundle/SampleBundle.h"

void RegisterSampleAotModules();

namespace
{
// Each test gets a fresh temporary folder, and m_Data is only a path until WriteSampleBundleData
// or LinkAssemblies creates it. Tests depend on that split: leaving out one of the two halves
// gives a bundle that lacks either its mainData or its Managed folder.
class SampleBundleStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the trailing X characters with a unique suffix, so the pattern has to
        // be a writable array and not a pointer to a literal.
        char pattern[] = "/tmp/orvex-bundle-XXXXXX";
        m_Bundle = mkdtemp(pattern);
        m_Data = m_Bundle + "/Data";
    }
    void TearDown() override { DeleteFileOrDirectoryRecursive(m_Bundle); }

    // A variant bundle with the build's assemblies; written in a child so
    // that this process's object model stays untouched.
    void WriteBundle(const SampleBundleOptions& options)
    {
        // The child's exit status carries the writer's result, 0 for success and 1 for failure.
        // ASSERT_EQ needs a function returning void, which is why the helpers report through gtest
        // and return nothing.
        ChildResult written = RunInChild([&] { return WriteSampleBundleData(m_Data, options) ? 0 : 1; });
        ASSERT_EQ(0, written.status) << written.output;
        // The writer stores its scripts by name; it runs none of them, so none is reported as unable to run.
        EXPECT_EQ(std::string::npos, written.output.find("is not yet initialized")) << written.output;
        LinkAssemblies();
    }
    void LinkAssemblies()
    {
        // Creates the folder itself, so this also works in a test that writes no bundle data. Call
        // it once per test at most, since symlink fails when the link already exists.
        CreateFolderRecursive(m_Data);
        std::string managed = std::string(ORVEX_SAMPLE_BUNDLE) + "/Data/Managed";
        ASSERT_EQ(0, symlink(managed.c_str(), (m_Data + "/Managed").c_str()));
    }
    // Starts through the shell, which prints its own line and exits 1 on a failure.
    ChildResult StartThroughShell()
    {
        // A failed start makes the shell exit with 1 before the lambda returns. Status 3 therefore
        // means that iPhoneStartEngine came back with false, and a test expecting 1 tells the two
        // apart.
        return RunInChild([&] {
            PlayerShellEngine engine;
            SetShellEngine(&engine);
            return iPhoneStartEngine(m_Bundle.c_str()) ? 0 : 3;
        });
    }

    std::string m_Bundle;
    std::string m_Data;
};

TEST_F(SampleBundleStartupTest, TheShellStartsThePlayerWithItsDeviceAndRunsFrames)
{
    // Each step has its own exit status, so a failing run names its step: 2 for the start, 3 for
    // the frame count, 4 for the shutdown. The engine is registered by address and has to outlive
    // every call made through the shell.
    ChildResult result = RunInChild([&] {
        PlayerShellEngine engine;
        SetShellEngine(&engine);
        if (!iPhoneStartEngine(ORVEX_SAMPLE_BUNDLE))
            return 2;
        iPhoneStartPlayer();
        for (int frame = 0; frame < 3; ++frame)
            engine.PlayerLoop();
        // Three loops must give a count of exactly 3, so the start itself may not count a frame.
        if (GetPlayerFrameCount() != 3)
            return 3;
        return engine.ShutdownPlayer(true) ? 0 : 4;
    });
    EXPECT_EQ(0, result.status) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("Initialize engine version: 3.5.6f4\n")) << result.output;
    // The spelling "intialization" matches what the shell prints. If the shell's text changes,
    // change it here too, because a search for absent text would go on passing without checking
    // anything.
    EXPECT_EQ(std::string::npos, result.output.find("intialization failed")) << result.output;
    // Every stored object reads back whole, scripts included: none reads past its data.
    EXPECT_EQ(std::string::npos, result.output.find("is corrupted")) << result.output;
}

// The player's scripts and the managed API come from the registered modules.
TEST_F(SampleBundleStartupTest, ThePlayerRunsWithAheadOfTimeCodeOnly)
{
    ChildResult result = RunInChild([&] {
        // Registration comes before the engine starts, so that the modules are known when the
        // runtime comes up. This test hands over no native entry points, hence the null table with
        // a count of 0.
        RegisterManagedModules(&RegisterSampleAotModules, nullptr, 0);
        PlayerShellEngine engine;
        SetShellEngine(&engine);
        if (!iPhoneStartEngine(ORVEX_SAMPLE_BUNDLE))
            return 2;
        iPhoneStartPlayer();
        engine.PlayerLoop();
        return engine.ShutdownPlayer(true) ? 0 : 4;
    });
    EXPECT_EQ(0, result.status) << result.output;
}

TEST(PlayerRegistration, AnEntryPointTheExecutableDoesNotExportIsReported)
{
    ChildResult result = RunInChild([] {
        static int notExported = 0;
        // The table pairs a name with the address of a variable. The name matches no exported
        // symbol, and status 0 below shows that the mismatch is reported without ending the
        // process.
        const NativeEntryPoint entries[] = { { "orvexSampleMissingEntryPoint", &notExported } };
        RegisterManagedModules(nullptr, entries, 1);
        return 0;
    });
    EXPECT_EQ(0, result.status);
    EXPECT_NE(std::string::npos,
              result.output.find("The native entry point orvexSampleMissingEntryPoint is not exported by the executable."))
        << result.output;
}

TEST_F(SampleBundleStartupTest, ABundleGivenByARelativePathStarts)
{
    ChildResult result = RunInChild([&] {
        // Splits the bundle path at its last slash. With "/a/b/Sample.app" the child moves to
        // "/a/b" and starts "Sample.app". The folder change happens in the child, so later tests
        // keep their working folder.
        std::string bundle = ORVEX_SAMPLE_BUNDLE;
        size_t slash = bundle.find_last_of('/');
        if (chdir(bundle.substr(0, slash).c_str()) != 0)
            return 5;
        PlayerShellEngine engine;
        SetShellEngine(&engine);
        return iPhoneStartEngine(bundle.substr(slash + 1).c_str()) ? 0 : 2;
    });
    EXPECT_EQ(0, result.status) << result.output;
}

TEST_F(SampleBundleStartupTest, AMissingMainDataEndsTheProcessWithStatusOne)
{
    // Links the assemblies but writes no data, so the managed runtime can start and the failure
    // falls in the engine step.
    LinkAssemblies();
    ChildResult result = StartThroughShell();
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos,
              result.output.find("No mainData file was found, quitting player!\n   engine intialization failed\n"))
        << result.output;
}

// Without its core library the runtime would end the process itself, before
// the shell could say which step failed.
TEST_F(SampleBundleStartupTest, AMissingManagedFolderEndsTheProcessWithStatusOne)
{
    // Calls the writer directly because WriteBundle would also link the Managed folder that has to
    // be absent here.
    ChildResult written = RunInChild([&] { return WriteSampleBundleData(m_Data, SampleBundleOptions()) ? 0 : 1; });
    ASSERT_EQ(0, written.status) << written.output;
    ChildResult result = StartThroughShell();
    EXPECT_EQ(1, result.status) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("   mono intialization failed\n")) << result.output;
    // The engine's failure line must be missing too: the start has to stop at the mono step and
    // not carry on into the engine step.
    EXPECT_EQ(std::string::npos, result.output.find("engine intialization failed")) << result.output;
}

TEST_F(SampleBundleStartupTest, AMissingPreloadedManagerEndsTheProcessWithStatusOne)
{
    SampleBundleOptions options;
    options.omittedPathIDs = { 2 };   // the input manager, slot 1
    WriteBundle(options);
    ChildResult result = StartThroughShell();
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos, result.output.find("PlayerInitEngineNoGraphics settings: Could not preload global "
                                                    "game manager #1\n   engine intialization failed\n"))
        << result.output;
}

TEST_F(SampleBundleStartupTest, AManagerOfAnotherClassInASlotFailsTheGraphicsStep)
{
    SampleBundleOptions options;
    // Path IDs run one ahead of slots, so object 13 is slot 12, the number in the expected
    // message. The slot is filled, only with the wrong class, which lets the earlier preload
    // succeed and moves the failure to the graphics step.
    options.replacedPathID = 13;   // the notification manager's place holds a time manager
    options.replacementClassID = ClassID(TimeManager);
    WriteBundle(options);
    // Runs the start-up steps directly instead of through the shell, so that status 2 marks a
    // failure before the graphics step and 1 a failure in it.
    ChildResult result = RunInChild([&] {
        if (!InitializeMonoRuntime({ m_Data + "/Managed" }, m_Data + "/Managed") ||
            !PlayerInitEngineNoGraphics(m_Data, m_Bundle))
            return 2;
        return PlayerInitEngineGraphics() ? 0 : 1;
    });
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos, result.output.find("PlayerInitEngineGraphics: Could not load global game manager #12\n\n"))
        << result.output;
}

TEST_F(SampleBundleStartupTest, AManagerTheMainDataLacksIsCreatedWithDefaults)
{
    SampleBundleOptions options;
    // Unlike the input manager in slot 1, whose absence stops the start, a missing tag manager is
    // tolerated and replaced.
    options.omittedPathIDs = { 3 };   // the tag manager, slot 2
    WriteBundle(options);
    ChildResult result = RunInChild([&] {
        if (!InitializeMonoRuntime({ m_Data + "/Managed" }, m_Data + "/Managed") ||
            !PlayerInitEngineNoGraphics(m_Data, m_Bundle) || !PlayerInitEngineGraphics())
            return 2;
        Object* tags = GetManagerByIndex(ManagerContext::kTagManager);
        if (!tags || tags->GetClassID() != ClassID(TagManager))
            return 3;
        // A manager made in memory is not persistent, which proves that it did not come from the
        // file. The time manager below is the counterpart: it was stored, so it must be
        // persistent.
        if (tags->IsPersistent() || std::string(tags->GetName()) != "TagManager")
            return 4;
        Object* time = GetManagerByIndex(ManagerContext::kTimeManager);
        return time && time->IsPersistent() ? 0 : 5;
    });
    EXPECT_EQ(0, result.status) << result.output;
}
}

// The movie player's shaders, the sample movies with their atlases and the button's click load from the
// resources at the paths the player builds.
TEST_F(SampleBundleStartupTest, TheSampleMoviesAndTheMovieShadersAreResources)
{
    ChildResult result = RunInChild([&] {
        PlayerShellEngine engine;
        SetShellEngine(&engine);
        if (!iPhoneStartEngine(ORVEX_SAMPLE_BUNDLE))
            return 2;
        struct Expected { const char* path; int classID; };
        // Each entry names the class as well as the path, and the load asks for both.
        const Expected expected[] = {
            { "swfplayer/shaders/texture", ClassID(Shader) }, { "swfplayer/shaders/colour", ClassID(Shader) },
            { "swfplayer/shaders/override", ClassID(Shader) }, { "swfplayer/shaders/mask", ClassID(Shader) },
            { "walker/walker", ClassID(TextAsset) }, { "walker/walker_atlas", ClassID(Texture2D) },
            { "button/button", ClassID(TextAsset) }, { "button/button_atlas", ClassID(Texture2D) },
            { "textfield/textfield", ClassID(TextAsset) }, { "textfield/textfield_atlas", ClassID(Texture2D) },
            { "button/click", ClassID(AudioClip) },
        };
        for (const Expected& e : expected)
        {
            // The checks below depend on the class of the asset. ObjectCast gives null for another
            // class, so each block runs just for its own kind and shaders need only load.
            Object* asset = GetResourceManager().LoadResource(e.path, e.classID);
            if (asset == nullptr)
            {
                // Output of the child is captured in result.output, so these lines appear in the
                // failure message beside the exit status.
                std::printf("missing resource %s\n", e.path);
                return 5;
            }
            if (TextAsset* text = e.classID == ClassID(TextAsset) ? ObjectCast<TextAsset>(asset) : nullptr)
                if (text->GetScriptText().size() < 16 || text->GetScriptText()[0] != 0x64)
                {
                    std::printf("movie %s holds %zu bytes\n", e.path, text->GetScriptText().size());
                    return 6;
                }
            // The text field's atlas is 128 wide and the other two are 64.
            if (Texture2D* texture = ObjectCast<Texture2D>(asset))
                if (texture->GetDataWidth() != (std::string(e.path) == "textfield/textfield_atlas" ? 128 : 64))
                    return 7;
            // The click: 0.08 seconds at 44,100 Hz, decoded when it loaded.
            if (AudioClip* clip = ObjectCast<AudioClip>(asset))
                if (clip->GetSound() == nullptr || clip->GetFrequency() != 44100 || clip->GetSampleCount() != 3528)
                {
                    // The expected sample count is the rate times the length: 44,100 × 0.08 =
                    // 3,528.
                    std::printf("clip %s: %d Hz, %u samples\n", e.path, clip->GetFrequency(), clip->GetSampleCount());
                    return 8;
                }
        }
        return engine.ShutdownPlayer(true) ? 0 : 4;
    });
    EXPECT_EQ(0, result.status) << result.output;
    // The child can exit with 0 although errors were logged while loading, so the log is searched
    // separately.
    EXPECT_EQ(std::string::npos, result.output.find("has errors")) << result.output;
}
