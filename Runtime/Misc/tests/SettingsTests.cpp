/*
 * Pins down the behaviour of the build, player and quality settings objects: their defaults,
 * lookups, stored bytes and the limits put on loaded values. Objects are made through the engine's
 * factory, filled by hand, then queried directly or sent through a byte array or file and
 * compared. The quality tests replace the engine's preference and rendering calls with hooks that
 * read and write variables in this file, so a test can choose the stored preference and see what
 * was applied.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/tests/MiscTestObjects.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/fixtures/LogCapture.h"

namespace
{
template<class T>
T* Make()
{
    // The environment must stand before Produce can make an object by class ID. The caller
    // destroys what it gets.
    MiscTestEnvironment::Ensure();
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

std::vector<uint8_t> Le(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes;
    for (int32_t word : words)
    {
        uint8_t raw[4];
        // memcpy keeps the host's byte order, so on a little-endian host the word 5 becomes 5, 0,
        // 0, 0.
        std::memcpy(raw, &word, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    return bytes;
}
}

// ---------------------------------------------------------------------------
// Build settings

TEST(BuildSettings, LevelNamesMatchTheLastComponentWithoutExtensionIgnoringCase)
{
    BuildSettings* settings = Make<BuildSettings>();
    // The first two entries both reduce to "main" when case is ignored, to show that the lower
    // index wins.
    settings->levels = { "A/Main.lvl", "B/main.dat", "Scenes/Title.scene" };
    // The fields were set by hand, so the step that follows a load is called by hand before the
    // lookups.
    settings->AwakeFromLoad(1);

    struct Case { const char* name; int index; };
    // Folder parts, names with their extension and the empty name match nothing and give -1.
    const Case cases[] = { { "MAIN", 0 }, { "main", 0 }, { "title", 2 }, { "Title", 2 }, { "A", -1 }, { "Main.lvl", -1 }, { "Scenes", -1 }, { "", -1 } };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, settings->GetLevelIndexByName(c.name)) << c.name;

    EXPECT_EQ(3, settings->GetLevelCount());
    EXPECT_EQ("Main", settings->GetLevelName(0));
    EXPECT_EQ("Title", settings->GetLevelName(2));
    // An index below zero or past the last level gives an empty string, not an error.
    EXPECT_EQ("", settings->GetLevelName(-1));
    EXPECT_EQ("", settings->GetLevelName(3));
    // Level 0 lives in mainData and later ones are numbered from zero, so level 2 is found in
    // level1.
    EXPECT_EQ("mainData", settings->GetLevelPathName(0));
    EXPECT_EQ("level0", settings->GetLevelPathName(1));
    EXPECT_EQ("level1", settings->GetLevelPathName(2));
    EXPECT_EQ("", settings->GetLevelPathName(3));
    DestroyObjectForTests(settings);
}

TEST(BuildSettings, BuildWithoutLevelsStillHasLevelZeroInMainData)
{
    BuildSettings* settings = Make<BuildSettings>();
    settings->m_Version = "3.5.6f4";
    settings->AwakeFromLoad(1);
    // An empty list still counts as one level, whose name is empty.
    EXPECT_EQ(1, settings->GetLevelCount());
    EXPECT_EQ("", settings->GetLevelName(0));
    EXPECT_EQ("mainData", settings->GetLevelPathName(0));
    // The digits 3, 5 and 6 appear in order in the hex value, the f gives the 8, and the 4 ends up
    // lowest.
    EXPECT_EQ(0x03568004, settings->GetIntVersion());
    DestroyObjectForTests(settings);
}

TEST(BuildSettings, StoredFormKeepsItsReservedFieldsInPlace)
{
    BuildSettings* settings = Make<BuildSettings>();
    settings->levels = { "x" };
    settings->runtimeClassHashes[4] = 0xABCD;
    std::vector<uint8_t> bytes = WriteObjectBytes(*settings);

    // One level name, then its length of 1.
    std::vector<uint8_t> expected = Le({ 1, 1 });
    // The letter is padded to four bytes. Twelve single bytes follow, so the version string starts
    // again at a multiple of four, at byte 24.
    expected.insert(expected.end(), { 'x', 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0 });
    std::vector<uint8_t> version = Le({ 5 });
    // The test sets no version, so this is the one a new object has. Its five characters are
    // padded with three zeros to eight bytes.
    version.insert(version.end(), { '1', '.', '6', '.', '0', 0, 0, 0 });
    expected.insert(expected.end(), version.begin(), version.end());
    // The last three words are the hash map: one entry, key 4, value 0xABCD.
    std::vector<uint8_t> tail = Le({ 0, 1, 4, 0xABCD });
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(expected, bytes);

    BuildSettings* copy = Make<BuildSettings>();
    ReadObjectFromByteArray(*copy, bytes);
    // Writing the copy again must give the same bytes, which shows that reading and writing agree
    // on each stored field.
    EXPECT_EQ(bytes, WriteObjectBytes(*copy));
    EXPECT_EQ(1u, copy->runtimeClassHashes.count(4));
    DestroyObjectForTests(settings);
    DestroyObjectForTests(copy);
}

// ---------------------------------------------------------------------------
// Player settings

TEST(PlayerSettings, NewSettingsHaveTheDefaults)
{
    PlayerSettings* settings = Make<PlayerSettings>();
    EXPECT_EQ(60, settings->accelerometerFrequency);
    EXPECT_EQ(1024, settings->defaultScreenWidth);
    EXPECT_EQ(768, settings->defaultScreenHeight);
    EXPECT_EQ(960, settings->defaultScreenWidthWeb);
    EXPECT_EQ(600, settings->defaultScreenHeightWeb);
    EXPECT_EQ(1, settings->m_RenderingPath);
    EXPECT_EQ(-1, settings->iosShowActivityIndicatorOnLoading);
    EXPECT_EQ(0, settings->debugUnloadMode);
    EXPECT_TRUE(settings->usePlayerLog);
    EXPECT_FALSE(settings->use32BitDisplayBuffer);
    // The valid orientations are 0 to 3, and a new object allows them all.
    for (int orientation = 0; orientation < 4; orientation++)
        EXPECT_TRUE(settings->GetAutoRotationAllowed(orientation));
    EXPECT_TRUE(settings->absoluteURL.empty());
    DestroyObjectForTests(settings);
}

TEST(PlayerSettings, OrientationOutOfRangeIsReported)
{
    PlayerSettings* settings = Make<PlayerSettings>();
    settings->allowedAutorotateToLandscapeLeft = false;
    // Orientation 3 is the last valid one and answers from the landscape-left flag. It is asked
    // before the log capture starts, so the count below covers the two bad values only.
    EXPECT_FALSE(settings->GetAutoRotationAllowed(3));
    LogCapture log;
    EXPECT_FALSE(settings->GetAutoRotationAllowed(4));
    EXPECT_FALSE(settings->GetAutoRotationAllowed(-1));
    EXPECT_EQ(2u, log.Count("orientation out of range"));
    DestroyObjectForTests(settings);
}

TEST(PlayerSettings, LoadingClampsRenderingPathAndColorSpace)
{
    struct Case { int renderingPath; int colorSpace; int expectedPath; int expectedSpace; };
    // The rendering path is held to 0 to 2 and the colour space to 0 or 1: 7 and 5 become 2 and 1,
    // while -3 and -1 both become 0. The last case is in range and must pass unchanged.
    const Case cases[] = { { 7, 5, 2, 1 }, { -3, -1, 0, 0 }, { 1, 1, 1, 1 } };
    for (const Case& c : cases)
    {
        PlayerSettings* source = Make<PlayerSettings>();
        source->m_RenderingPath = c.renderingPath;
        source->m_ActiveColorSpace = c.colorSpace;
        source->productName = "Rooms";
        // Plain assignment keeps wild values, so the clamping shows only after a trip through a
        // file. The product name proves that other fields survive it.
        PlayerSettings* loaded = static_cast<PlayerSettings*>(LoadThroughFile(*source));
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(c.expectedPath, loaded->m_RenderingPath);
        EXPECT_EQ(c.expectedSpace, loaded->m_ActiveColorSpace);
        EXPECT_EQ("Rooms", loaded->productName);
        DestroyObjectForTests(source);
    }
}

TEST(PlayerSettings, DesiredColorSpaceNeedsDeviceSupport)
{
    PlayerSettings* settings = Make<PlayerSettings>();
    settings->m_ActiveColorSpace = 1;
    // Without support the wish for colour space 1 falls back to 0, though the stored field keeps
    // its value.
    SetColorSpaceSupported(false);
    EXPECT_EQ(0, settings->GetDesiredColorSpace());
    SetColorSpaceSupported(true);
    EXPECT_EQ(1, settings->GetDesiredColorSpace());
    // The support flag is shared by the whole process, so it is put back for later tests.
    SetColorSpaceSupported(false);
    DestroyObjectForTests(settings);
}

TEST(PlayerSettings, OlderWebScreenFieldNamesAreRegisteredRenames)
{
    MiscTestEnvironment::Ensure();
    const AllowedNameConversions& conversions = GetAllowedNameConversions();
    // The key is the class with the present field name, and the value is the set of older names
    // accepted for it. A lost entry would make files with the old name lose their width.
    AllowedNameConversions::const_iterator width = conversions.find(std::make_pair("PlayerSettings", "defaultScreenWidthWeb"));
    ASSERT_NE(conversions.end(), width);
    EXPECT_EQ(1u, width->second.count("defaultWebScreenWidth"));
    AllowedNameConversions::const_iterator height = conversions.find(std::make_pair("PlayerSettings", "defaultScreenHeightWeb"));
    ASSERT_NE(conversions.end(), height);
    EXPECT_EQ(1u, height->second.count("defaultWebScreenHeight"));
}

// ---------------------------------------------------------------------------
// Quality settings

namespace
{
// The hooks capture nothing, so they pass values through these variables. The starting values of
// -1 match no expected result, so a hook that was never called is noticed.
int gPreference = 0;
bool gHasPreference = false;
float gLODBias = -1.0f;
int gMaximumLODLevel = -1;
int gAnisotropic = -1;
int gTextureLimit = -1;

void InstallQualityHooks()
{
    QualitySettingsHooks hooks;
    hooks.getIntPreference = [](const char* key, int defaultValue) {
        // Only this one key finds the stored value; any other key, or gHasPreference being false,
        // gives the caller's default.
        return gHasPreference && std::strcmp(key, "OrvexGraphicsQuality") == 0 ? gPreference : defaultValue;
    };
    hooks.setLODBias = [](float bias) { gLODBias = bias; };
    hooks.setMaximumLODLevel = [](int level) { gMaximumLODLevel = level; };
    hooks.setAnisotropicFilteringMode = [](int mode) { gAnisotropic = mode; };
    hooks.setMasterTextureLimit = [](int limit, bool) { gTextureLimit = limit; };
    SetQualitySettingsHooks(hooks);
}

class QualitySettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hooks and the cleared preference come before the object is made, so it cannot pick
        // up the state of an earlier test.
        InstallQualityHooks();
        gHasPreference = false;
        m_Settings = Make<QualitySettings>();
    }
    void TearDown() override
    {
        // Empty hooks replace the recording ones, so later tests do not write into these
        // variables.
        SetQualitySettingsHooks(QualitySettingsHooks());
        DestroyObjectForTests(m_Settings);
    }
    QualitySettings* m_Settings = nullptr;
};
}

TEST_F(QualitySettingsTest, ResetGivesTheSixLevelsWithGoodCurrent)
{
    // A new object has no levels until Reset or a load supplies them.
    EXPECT_EQ(0, m_Settings->GetLevelCount());
    m_Settings->Reset();
    ASSERT_EQ(6, m_Settings->GetLevelCount());
    // Index 3 is "Good" in the list of names below.
    EXPECT_EQ(3, m_Settings->GetCurrentIndex());
    const char* names[] = { "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic" };
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(names[i], m_Settings->GetLevels()[i].name);
    const QualitySetting& good = m_Settings->GetCurrent();
    EXPECT_EQ(2, good.pixelLightCount);
    EXPECT_EQ(2, good.shadowCascades);
    EXPECT_FLOAT_EQ(40.0f, good.shadowDistance);
    EXPECT_TRUE(good.softVegetation);
    EXPECT_EQ(1, good.vSyncCount);
    EXPECT_EQ(0.3f, m_Settings->GetLevels()[0].lodBias);
    EXPECT_EQ(1, m_Settings->GetLevels()[0].textureQuality);
    EXPECT_EQ(2, m_Settings->GetLevels()[5].antiAliasing);
}

TEST_F(QualitySettingsTest, ConsistencyCheckClampsEveryField)
{
    struct Case { int cascades; int antiAliasing; int blendWeights; int expectedCascades; int expectedAA; int expectedWeights; };
    // Values between the allowed steps go down to the next one: cascades 3 to 2, antialiasing 6 to
    // 4, weights 3 to 2. Below the range they rise to the lowest step, so 0 cascades become 1 and
    // antialiasing -4 becomes 0; above it they stop at the highest, so 100 becomes 8.
    const Case cases[] = {
        { 3, 6, 3, 2, 4, 2 }, { 0, 1, 0, 1, 0, 1 }, { 9, 3, 5, 4, 2, 4 }, { 4, 8, 4, 4, 8, 4 }, { 1, 100, 1, 1, 8, 1 }, { 2, -4, 2, 2, 0, 2 },
    };
    for (const Case& c : cases)
    {
        QualitySetting level;
        level.shadowCascades = c.cascades;
        level.antiAliasing = c.antiAliasing;
        level.blendWeights = c.blendWeights;
        level.Clamp();
        EXPECT_EQ(c.expectedCascades, level.shadowCascades) << c.cascades;
        EXPECT_EQ(c.expectedAA, level.antiAliasing) << c.antiAliasing;
        EXPECT_EQ(c.expectedWeights, level.blendWeights) << c.blendWeights;
    }

    // Each field here is outside its range on one side and must land on the nearest bound, such as
    // 9 to 3 for texture quality and 12 to 7 for the LOD level.
    QualitySetting wild;
    wild.pixelLightCount = -2;
    wild.shadows = 5;
    wild.shadowResolution = -1;
    wild.shadowProjection = 3;
    wild.shadowDistance = -10.0f;
    wild.textureQuality = 9;
    wild.anisotropicTextures = -1;
    wild.vSyncCount = 4;
    wild.lodBias = -0.5f;
    wild.maximumLODLevel = 12;
    wild.Clamp();
    EXPECT_EQ(0, wild.pixelLightCount);
    EXPECT_EQ(2, wild.shadows);
    EXPECT_EQ(0, wild.shadowResolution);
    EXPECT_EQ(1, wild.shadowProjection);
    EXPECT_EQ(0.0f, wild.shadowDistance);
    EXPECT_EQ(3, wild.textureQuality);
    EXPECT_EQ(0, wild.anisotropicTextures);
    EXPECT_EQ(2, wild.vSyncCount);
    EXPECT_EQ(0.0f, wild.lodBias);
    EXPECT_EQ(7, wild.maximumLODLevel);
}

TEST_F(QualitySettingsTest, FileWithoutLevelsLoadsAsOneGoodLevel)
{
    // Reset was not called, so the file holds an empty list; loading must supply one level, since
    // a current level is needed.
    QualitySettings* loaded = static_cast<QualitySettings*>(LoadThroughFile(*m_Settings));
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(1, loaded->GetLevelCount());
    EXPECT_EQ("Good", loaded->GetCurrent().name);
    EXPECT_EQ(0, loaded->GetCurrentIndex());
}

TEST_F(QualitySettingsTest, StoredLevelsAreClampedWhenLoaded)
{
    m_Settings->Reset();
    // Access for editing stores raw values, so 3 and 6 reach the file unchanged and only the load
    // brings them down to 2 and 4.
    m_Settings->GetLevelsForEditing()[3].shadowCascades = 3;
    m_Settings->GetLevelsForEditing()[3].antiAliasing = 6;
    m_Settings->SetCurrentIndexForEditing(3);
    QualitySettings* loaded = static_cast<QualitySettings*>(LoadThroughFile(*m_Settings));
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(6, loaded->GetLevelCount());
    EXPECT_EQ(3, loaded->GetCurrentIndex());
    EXPECT_EQ(2, loaded->GetCurrent().shadowCascades);
    EXPECT_EQ(4, loaded->GetCurrent().antiAliasing);
    EXPECT_EQ("Beautiful", loaded->GetLevels()[4].name);
}

TEST_F(QualitySettingsTest, PreferenceChoosesTheLevelWithinRange)
{
    m_Settings->Reset();
    // With four levels the highest index is 3, which is what a preference of 10 must give.
    m_Settings->GetLevelsForEditing().resize(4);
    struct Case { bool stored; int preference; int expected; };
    // In the last case nothing is stored, so the preference of 0 is ignored and index 2 stays.
    const Case cases[] = { { true, 10, 3 }, { true, -5, 0 }, { true, 1, 1 }, { false, 0, 2 } };
    for (const Case& c : cases)
    {
        // Set anew for each case, or the index chosen by the case before would be taken for the
        // default.
        m_Settings->SetCurrentIndexForEditing(2);
        gHasPreference = c.stored;
        gPreference = c.preference;
        m_Settings->AwakeFromLoad(1);
        EXPECT_EQ(c.expected, m_Settings->GetCurrentIndex()) << c.preference;
    }
}

TEST_F(QualitySettingsTest, ApplyingRaisesTheMaximumLODLevelToTheStrippedFloor)
{
    m_Settings->Reset();
    m_Settings->SetStrippedMaximumLODLevel(2);
    m_Settings->ApplySettings();
    // The applied value is the higher of the level's own maximum and the stripped floor, here the
    // floor of 2.
    EXPECT_EQ(2, gMaximumLODLevel);
    EXPECT_FLOAT_EQ(1.0f, gLODBias);
    EXPECT_EQ(1, gAnisotropic);
    EXPECT_EQ(0, gTextureLimit);

    // Index 3 is the current level after Reset, so the edit reaches the next ApplySettings, where
    // 5 beats the floor of 2.
    m_Settings->GetLevelsForEditing()[3].maximumLODLevel = 5;
    m_Settings->ApplySettings();
    EXPECT_EQ(5, gMaximumLODLevel);
}
