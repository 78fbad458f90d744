/*
 * Checks how LightmapSettings turns its lightmap slots into a flat table of texture IDs, loads the
 * light probes object on demand, caps appended lightmaps and serializes its slots. The fixture
 * installs a RecordingGfxDevice first, then creates the settings object and two textures, far and
 * near, whose IDs serve as recognisable table entries. Tests build slots with Slot, hand them to
 * the settings and compare the resulting table with the textures' own IDs.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/BaseClasses/tests/FakePersistentManager.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/tests/RecordingGfxDevice.h"
#include "tests/fixtures/LogCapture.h"

namespace
{
class LightmapSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        device = std::make_unique<RecordingGfxDevice>();
        settings = NewTestObject<LightmapSettings>();
        far = NewTestObject<Texture2D>();
        near = NewTestObject<Texture2D>();
    }
    void TearDown() override
    {
        // The objects go while the device is still installed, because resetting it sets the global
        // device to null.
        for (Object* o : std::initializer_list<Object*>{ settings, far, near })
            DestroyOneObject(o);
        device.reset();
    }
    LightmapData Slot(Texture2D* lightmap, Texture2D* indirect, Texture2D* third = nullptr)
    {
        LightmapData data;
        data.m_Lightmap = PPtr<Texture2D>(lightmap);
        data.m_IndirectLightmap = PPtr<Texture2D>(indirect);
        data.m_ThirdLightmap = PPtr<Texture2D>(third);
        return data;
    }

    std::unique_ptr<RecordingGfxDevice> device;
    LightmapSettings* settings = nullptr;
    Texture2D* far = nullptr;
    Texture2D* near = nullptr;
};

TEST_F(LightmapSettingsTest, TextureIDTableHoldsThreeIDsPerSlot)
{
    settings->RebuildTextureIDs();
    EXPECT_EQ(0, settings->GetLightmapTextureIDCount()) << "a scene without lightmaps";
    EXPECT_EQ(nullptr, settings->GetLightmapTextureIDs());

    settings->SetLightmaps({ Slot(far, near), Slot(near, nullptr, far) });
    // The count is in slots, not ints: two slots stand for the six entries compared below. Slot i
    // starts at ids[3 * i], in the order lightmap, indirect, third.
    ASSERT_EQ(2, settings->GetLightmapTextureIDCount());
    const int* ids = settings->GetLightmapTextureIDs();
    const int expected[] = { far->GetTextureID(), near->GetTextureID(), 0, near->GetTextureID(), 0, far->GetTextureID() };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], ids[i]) << "entry " << i;

    // A reference to an object that is gone gives 0.
    Texture2D* gone = NewTestObject<Texture2D>();
    settings->SetLightmaps({ Slot(gone, far) });
    DestroyOneObject(gone);
    settings->RebuildTextureIDs();
    EXPECT_EQ(0, settings->GetLightmapTextureIDs()[0]);
    // The lost reference at entry 0 does not shift the rest of the slot: far keeps entry 1.
    EXPECT_EQ(far->GetTextureID(), settings->GetLightmapTextureIDs()[1]);
    EXPECT_EQ(nullptr, settings->GetLightProbes());
}

TEST_F(LightmapSettingsTest, LightProbesAreLoadedFromTheirFileWhenNotYetRead)
{
    FakePersistentManager files;
    const int probesID = 40;
    // A Texture2D stands in for the probes, since the test needs no more than an Object that loads
    // under the right ID.
    files.loadable[probesID] = ClassID(Texture2D);
    settings->GetLightProbesReference().SetInstanceID(probesID);
    Object* probes = settings->GetLightProbes();
    ASSERT_NE(nullptr, probes);
    EXPECT_EQ(probesID, probes->GetInstanceID());
    EXPECT_EQ(std::vector<int>{ probesID }, files.readRequests);
    EXPECT_EQ(probes, settings->GetLightProbes()) << "read once";
    EXPECT_EQ(1u, files.readRequests.size());

    settings->GetLightProbesReference().SetInstanceID(42);
    EXPECT_EQ(nullptr, settings->GetLightProbes()) << "no such object in any file";
    // This object was loaded during the test and is not among the three that TearDown destroys.
    DestroyOneObject(probes);
}

TEST_F(LightmapSettingsTest, AppendingStopsAtTheLimit)
{
    struct Case
    {
        int existing, added;
        const char* error;   // null: no error
        int slots;
        int lastFilled;      // index of the last slot holding a lightmap
    };
    // Appending grows the array by the full count but leaves slots from index 254 on empty. With
    // 250 + 10, slots 250 to 253 are filled and 254 to 259 stay empty, giving 260 slots. With 254
    // + 3 nothing is filled: lastFilled is 253, an old slot, so the three new ones must read 0.
    const Case cases[] = {
        { 2, 3, nullptr, 5, 4 },
        { 250, 10, "Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 4 lightmaps.", 260, 253 },
        { 254, 3, "Can't append 3 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 0 lightmaps.", 257, 253 },
    };
    for (const Case& c : cases)
    {
        settings->SetLightmaps(std::vector<LightmapData>(c.existing, Slot(far, nullptr)));
        LogCapture log;
        settings->AppendLightmaps(std::vector<LightmapData>(c.added, Slot(near, far)));
        if (c.error)
            EXPECT_TRUE(log.Contains(c.error)) << c.existing << " + " << c.added;
        else
            EXPECT_TRUE(log.Empty());
        ASSERT_EQ(c.slots, (int)settings->GetLightmaps().size());
        ASSERT_EQ(c.slots, settings->GetLightmapTextureIDCount()) << "the table covers every slot";
        const int* ids = settings->GetLightmapTextureIDs();
        for (int i = c.existing; i < c.slots; ++i)
        {
            const int expected = i <= c.lastFilled ? near->GetTextureID() : 0;
            EXPECT_EQ(expected, ids[3 * i]) << c.existing << " + " << c.added << " slot " << i;
        }
    }
}

TEST_F(LightmapSettingsTest, ReadingLeavesTheThirdLightmapEmpty)
{
    settings->SetLightmaps({ Slot(far, near, far) });
    // The sum is 40 bytes at 8 per reference; writing the third lightmap as well would make it 48.
    const std::vector<uint8_t> bytes = WriteObjectBytes(*settings);
    // Probes reference, one slot of two references, mode, colour space, flag aligned.
    EXPECT_EQ(8u + 4 + 16 + 4 + 4 + 4, bytes.size());
    LightmapSettings* read = NewTestObject<LightmapSettings>();
    EXPECT_EQ(bytes.size(), ReadObjectBytes(*read, bytes));
    read->AwakeFromLoad(0);
    ASSERT_EQ(1u, read->GetLightmaps().size());
    EXPECT_TRUE(read->GetLightmaps()[0].m_ThirdLightmap.IsNull());
    EXPECT_EQ(1, read->GetLightmapsMode());
    // Entry 2 is the third lightmap of slot 0, which held far's ID before the round trip.
    EXPECT_EQ(0, read->GetLightmapTextureIDs()[2]);
    DestroyOneObject(read);
}
}
