/*
 * Checks PlayerPrefs for typed reads, deletion, persistence and the refusal of text that is not
 * UTF-8. The fixture points the host user folder at a fresh temporary directory, so the tests work
 * on their own settings. PlayerPrefs and NSUserDefaults share one standard store, which lets a
 * test write through one and read through the other. Resetting that store stands in for a
 * relaunch, so values that must outlive it are synced first.
 */
#include "Runtime/Misc/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UserDefaults/NSUserDefaults.h"
#include "Runtime/Utilities/File.h"
#include "tests/fixtures/LogCapture.h"

namespace
{
class PlayerPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X characters in place, so the template has to be a writable array;
        // m_Folder copies the result before the array goes out of scope.
        char pattern[] = "/tmp/orvex-prefs-XXXXXX";
        m_Folder = mkdtemp(pattern);
        m_PreviousUserFolder = GetHostUserFolder();
        SetHostUserFolder(m_Folder);
        // Done after the folder switch, so values loaded from the previous folder stay out of the
        // test.
        NSUserDefaults::ResetStandardUserDefaults();
    }
    void TearDown() override
    {
        NSUserDefaults::ResetStandardUserDefaults();
        SetHostUserFolder(m_PreviousUserFolder);
        DeleteFileOrDirectoryRecursive(m_Folder);
    }

    std::string m_Folder;
    std::string m_PreviousUserFolder;
};

TEST_F(PlayerPrefsTest, EachTypeReadsOnlyAsItself)
{
    EXPECT_TRUE(PlayerPrefs::SetInt("int", 5));
    EXPECT_TRUE(PlayerPrefs::SetFloat("float", 0.5f));
    EXPECT_TRUE(PlayerPrefs::SetString("string", "text"));

    EXPECT_EQ(5, PlayerPrefs::GetInt("int", 9));
    // The stored 5 is not converted to 5.0: a read of another type acts as if the key were missing
    // and yields the caller's default.
    EXPECT_EQ(1.5f, PlayerPrefs::GetFloat("int", 1.5f));
    EXPECT_EQ("dflt", PlayerPrefs::GetString("int", "dflt"));

    EXPECT_EQ(7, PlayerPrefs::GetInt("float", 7));
    EXPECT_EQ(0.5f, PlayerPrefs::GetFloat("float", 2.0f));
    EXPECT_EQ("dflt", PlayerPrefs::GetString("float", "dflt"));

    EXPECT_EQ(3, PlayerPrefs::GetInt("string", 3));
    EXPECT_EQ(4.0f, PlayerPrefs::GetFloat("string", 4.0f));
    EXPECT_EQ("text", PlayerPrefs::GetString("string", "dflt"));

    EXPECT_EQ(11, PlayerPrefs::GetInt("missing", 11));
    EXPECT_EQ("copy of default", PlayerPrefs::GetString("missing", "copy of default"));
}

TEST_F(PlayerPrefsTest, ADoubleFromStorageReadsAsFloat)
{
    // 0.25 is exact in both double and float, so the narrowed value can be compared for equality.
    NSUserDefaults::StandardUserDefaults().SetDouble("stored", 0.25);
    EXPECT_EQ(0.25f, PlayerPrefs::GetFloat("stored", 1.0f));
    EXPECT_EQ(6, PlayerPrefs::GetInt("stored", 6));
}

TEST_F(PlayerPrefsTest, KeysGoAwayWithDeleteKeyAndDeleteAll)
{
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetString("b", "2");
    PlayerPrefs::SetFloat("c", 3.0f);
    EXPECT_TRUE(PlayerPrefs::HasKey("a"));
    PlayerPrefs::DeleteKey("a");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_TRUE(PlayerPrefs::HasKey("b"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_FALSE(PlayerPrefs::HasKey("c"));
}

TEST_F(PlayerPrefsTest, SyncedValuesSurviveARelaunch)
{
    PlayerPrefs::SetInt("OrvexGraphicsQuality", 2);
    PlayerPrefs::SetString("save", "{\"coins\": 10}");
    PlayerPrefs::Sync();
    // Discards the store in memory, so the reads below depend on what Sync wrote.
    NSUserDefaults::ResetStandardUserDefaults();
    EXPECT_EQ(2, PlayerPrefs::GetInt("OrvexGraphicsQuality", 0));
    EXPECT_EQ("{\"coins\": 10}", PlayerPrefs::GetString("save"));
    EXPECT_TRUE(IsFileCreated(NSUserDefaults::StandardPathForUserFolder(m_Folder)));
}

TEST_F(PlayerPrefsTest, AValueHoldingANulRoundTripsWhole)
{
    // The explicit lengths keep the text after the NUL: 4 + 1 + 11 = 16 bytes here and 4 + 1 + 3 =
    // 8 for the key.
    const std::string value("name\0hidden part", 16);
    const std::string key("slot\0two", 8);
    EXPECT_TRUE(PlayerPrefs::SetString(key, value));
    EXPECT_EQ(value, PlayerPrefs::GetString(key));
    EXPECT_FALSE(PlayerPrefs::HasKey("slot"));
    PlayerPrefs::Sync();
    NSUserDefaults::ResetStandardUserDefaults();
    EXPECT_EQ(value, PlayerPrefs::GetString(key));
    EXPECT_EQ(std::string("a\0b", 3), MakeNSStringFromString(std::string("a\0b", 3)));
}

TEST_F(PlayerPrefsTest, AKeyThatIsNotTextIsRefusedWithAnError)
{
    const std::string badKeys[] = { "bad \xC0\x80 key", "cut \xE2\x82", std::string("\xFF", 1) };
    // Invalid text converts to an empty string, so an unchecked bad key would land on the empty
    // key. Giving that key a value exposes a write, read or delete that slips through.
    ASSERT_TRUE(PlayerPrefs::SetString("", "the empty key's own value"));
    LogCapture log;
    for (const std::string& key : badKeys)
    {
        EXPECT_FALSE(PlayerPrefs::SetInt(key, 1));
        EXPECT_FALSE(PlayerPrefs::SetFloat(key, 1.0f));
        EXPECT_FALSE(PlayerPrefs::SetString(key, "overwritten"));
        EXPECT_FALSE(PlayerPrefs::HasKey(key));
        EXPECT_EQ(9, PlayerPrefs::GetInt(key, 9));
        EXPECT_EQ("dflt", PlayerPrefs::GetString(key, "dflt"));
        PlayerPrefs::DeleteKey(key);
    }
    // A value that is not text is refused as well.
    EXPECT_FALSE(PlayerPrefs::SetString("good", "bad \xC0\x80 value"));
    EXPECT_FALSE(PlayerPrefs::HasKey("good"));
    EXPECT_EQ(std::vector<std::string>{ "" }, NSUserDefaults::StandardUserDefaults().DictionaryRepresentationKeys());
    EXPECT_EQ("the empty key's own value", PlayerPrefs::GetString(""));
    // Three keys with four messages each, plus one for the refused value, make 13. The loop makes
    // seven calls per key, so some of them are refused without logging.
    EXPECT_EQ(3 * 4 + 1, int(log.Messages().size()));
    EXPECT_NE(std::string::npos, log.Messages()[0].find("not valid UTF-8"));
}

TEST(PlatformStrings, InvalidOrMissingTextBecomesEmpty)
{
    EXPECT_EQ("", MakeNSStringFromUTF8(nullptr));
    EXPECT_EQ("", MakeNSStringFromUTF8("bad \xC0\x80 text"));
    EXPECT_EQ("", MakeNSStringFromUTF8("cut \xE2\x82"));
    EXPECT_EQ("caf\xC3\xA9", MakeNSStringFromUTF8("caf\xC3\xA9"));
    EXPECT_EQ("", MakeStringFromNSString(nullptr));
    std::string platform = "x";
    EXPECT_EQ("x", MakeStringFromNSString(&platform));
}
}
