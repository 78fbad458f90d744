/*
 * Drives the texture classes through a recording graphics device and checks what reached it: pixel
 * uploads, sampler parameters, cube and volume uploads. The fixture makes a device for each test
 * and hands out textures that it later destroys while that device still exists. A typical test
 * initialises a texture, fills its pixels, calls UploadTexture and compares the recorded entry
 * with sizes worked out by hand. Filtering mode, mip limit, anisotropy limits, colour space and
 * graphics capabilities are global, so whoever changes them puts them back. Other tests cover
 * stored bytes, the queue that a loading thread fills for the main thread, and shader texture
 * environments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "External/tintscape/Library/TexEnv.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/tests/RecordingGfxDevice.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "tests/fixtures/LogCapture.h"
#include "tests/fixtures/ResidentPages.h"
#include "tests/fixtures/ResourceBound.h"

// Covers the four classes that the tests here hand to NewTestObject: the three texture classes
// through Make, and LightmapSettings as the object that is no texture.
void RegisterTestClassCallbacks()
{
    RegisterClass<Texture2D>();
    RegisterClass<Cubemap>();
    RegisterClass<Texture3D>();
    RegisterClass<LightmapSettings>();
}

namespace
{
// Owns the device and the textures that a test makes. A test that destroys a texture itself has to
// take it out of m_Textures first, or TearDown destroys it a second time.
class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        // A new device means that the recorded lists begin empty, which is why tests can expect
        // exactly one upload without clearing first.
        m_Device = std::make_unique<RecordingGfxDevice>();
    }
    void TearDown() override
    {
        // The textures go while the device is still there; the device is released as the last
        // step.
        for (Texture2D* t : m_Textures)
            DestroyOneObject(t);
        // The filtering mode and the mip limit belong to the class, not to a texture, so they
        // outlive the test. Mode 1 and limit 0 are the values the next test counts on; false asks
        // for no new upload of loaded textures.
        Texture::SetGlobalAnisotropicFilteringMode(1);
        Texture::SetMasterTextureLimit(0, false);
        m_Device.reset();
    }

    // T has to derive from Texture2D, because the pointer also goes into m_Textures. The caller
    // gets the exact type back but does not own the object.
    template<class T = Texture2D>
    T* Make()
    {
        T* texture = NewTestObject<T>();
        m_Textures.push_back(texture);
        return texture;
    }

    // A texture whose level-0 pixels count up from 1.
    Texture2D* MakeFilled(int width, int height, int format, unsigned flags)
    {
        Texture2D* t = Make();
        // EXPECT rather than ASSERT, since the fatal form returns without a value and does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(t->InitTexture(width, height, format, flags, 1));
        const size_t bytes = CalculateImageSize(width, height, format);
        // Fills level 0 alone, even when the flags ask for mip maps. The value wraps in a byte:
        // index 254 holds 255, index 255 holds 0 and index 256 holds 1 again.
        for (size_t i = 0; i < bytes; ++i)
            t->GetRawImageData()[i] = static_cast<uint8_t>(i + 1);
        return t;
    }

    std::unique_ptr<RecordingGfxDevice> m_Device;
    std::vector<Texture2D*> m_Textures;
};
}

TEST_F(TextureTest, CastToTexture2DTakesTexture2DAndItsDerivedClassesOnly)
{
    Texture2D* plain = Make();
    Texture2D* cube = Make<Cubemap>();
    Texture2D* volume = Make<Texture3D>();
    // Not a Texture2D, so it cannot go into m_Textures and is destroyed by hand at the end of the
    // test.
    LightmapSettings* settings = NewTestObject<LightmapSettings>();
    struct Case
    {
        Object* object;
        Texture2D* cast;
    } cases[] = {{plain, plain}, {cube, cube}, {volume, volume}, {settings, nullptr}, {nullptr, nullptr}};
    // The null object is a case of its own, so the failure text must not ask it for a class name.
    for (const Case& c : cases)
        EXPECT_EQ(c.cast, CastToTexture2D(c.object)) << (c.object ? c.object->GetClassName() : "null");
    DestroyOneObject(settings);
}

TEST_F(TextureTest, AnisotropyFollowsFilterAndGlobalLimits)
{
    struct Case { int globalMode, filter, aniso, expected; };
    // Filter 0 gives 1 whatever the texture asks for. In mode 1 the texture's value counts, held
    // to 1..16: 40 becomes 16 and 0 becomes 1. Mode 2 raises a 1 to 9 but leaves 12 alone, and a
    // texture with 0 stays at 1. Mode 0 turns 12 into 1.
    const Case cases[] = {
        {1, 0, 8, 1}, {1, 1, 8, 8}, {1, 1, 40, 16}, {1, 1, 0, 1},
        {2, 1, 1, 9}, {2, 1, 0, 1}, {2, 2, 12, 12}, {0, 2, 12, 1},
    };
    for (const Case& c : cases)
    {
        Texture::SetGlobalAnisotropicFilteringMode(c.globalMode);
        GLTextureSettings settings;
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        // Emptied before Apply, so that entry 0 belongs to the case at hand.
        m_Device->params.clear();
        settings.Apply(7, 2, true, 0);
        ASSERT_EQ(1u, m_Device->params.size());
        EXPECT_EQ(c.expected, m_Device->params[0].aniso) << "mode " << c.globalMode << " filter " << c.filter << " aniso " << c.aniso;
        EXPECT_EQ(c.filter, m_Device->params[0].filter);
    }
}

TEST_F(TextureTest, GlobalSwitchesActOnLoadedTexturesOnlyWhenChanged)
{
    Texture2D* texture = MakeFilled(4, 4, kTexFormatRGBA32, 0);
    // The global switches reach textures that are already on the device, so the texture has to be
    // uploaded before they are tried.
    texture->UploadTexture(false);

    m_Device->params.clear();
    // Mode 1 is already in force, so nothing is sent. The change to 2 that follows sends the
    // parameters of the one loaded texture again.
    Texture::SetGlobalAnisotropicFilteringMode(1);
    EXPECT_TRUE(m_Device->params.empty());
    Texture::SetGlobalAnisotropicFilteringMode(2);
    ASSERT_EQ(1u, m_Device->params.size());
    EXPECT_EQ(9, m_Device->params[0].aniso);

    m_Device->uploads.clear();
    Texture::SetMasterTextureLimit(0, true);
    EXPECT_TRUE(m_Device->uploads.empty());
    // The limit does change here, from 0 to 1, but false holds back the reload. The next call
    // changes it to 2 with true and gives the single upload.
    Texture::SetMasterTextureLimit(1, false);
    EXPECT_TRUE(m_Device->uploads.empty());
    Texture::SetMasterTextureLimit(2, true);
    ASSERT_EQ(1u, m_Device->uploads.size());
    EXPECT_EQ(2, m_Device->uploads[0].masterLimit);
    // The reload counts as a first upload although the texture had gone up before.
    EXPECT_TRUE(m_Device->uploads[0].firstUpload);
}

TEST_F(TextureTest, SettingsAreClampedAndLimitsReported)
{
    Texture2D* texture = Make();
    texture->GetSettings().m_FilterMode = 7;
    texture->GetSettings().m_WrapMode = -3;
    texture->GetSettings().m_Aniso = 99;
    // Filter 7 comes down to 2 and wrap -3 comes up to 0, but the anisotropy of 99 stays in the
    // settings: that value is held to its limits when the settings are applied.
    texture->CheckConsistency();
    EXPECT_EQ(2, texture->GetSettings().m_FilterMode);
    EXPECT_EQ(0, texture->GetSettings().m_WrapMode);
    EXPECT_EQ(99, texture->GetSettings().m_Aniso);

    LogCapture log;
    // Limits out of range are stored as given and only reported, one message for each bound; they
    // are not clamped.
    GLTextureSettings::SetAnisoLimits(0, 20);
    int minimum, maximum;
    GLTextureSettings::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(0, minimum);
    EXPECT_EQ(20, maximum);
    EXPECT_EQ(1, log.Count("gUserMinAniso < 1"));
    EXPECT_EQ(1, log.Count("gUserMaxAniso > 16"));
    // The limits are static, so the usual 1 to 16 has to come back before other tests apply
    // settings.
    GLTextureSettings::SetAnisoLimits(1, 16);

    SetActiveColorSpace(kGammaColorSpace);
    // The texture's own setting of 1 has an effect only while the project is in linear space; in
    // gamma space the active value reads 0.
    texture->SetColorSpace(1);
    EXPECT_EQ(0, texture->GetActiveTextureColorSpace());
    SetActiveColorSpace(kLinearColorSpace);
    EXPECT_EQ(1, texture->GetActiveTextureColorSpace());
    SetActiveColorSpace(kGammaColorSpace);
}

TEST_F(TextureTest, TextureIDsAreDistinctAndUsersHearOfChanges)
{
    // Starts at -1, a value that no expectation below uses, so a call that did not arrive shows
    // up.
    struct User : TextureUser
    {
        float bias = -1, sx = -1, sy = -1;
        void TextureMipBiasChanged(float b) override { bias = b; }
        void TextureUVScaleChanged(float x, float y) override { sx = x; sy = y; }
    };
    Texture2D* a = Make();
    Texture2D* b = Make();
    EXPECT_GT(a->GetTextureID(), 0);
    // A texture holds two IDs from the start. The second one is used for an upload only when the
    // sides are not powers of two.
    EXPECT_NE(a->GetTextureID(), a->GetUnscaledTextureIDField());
    EXPECT_NE(a->GetTextureID(), b->GetTextureID());

    // Lives on the stack of the test body, so it is gone before TearDown destroys the texture that
    // it is registered with.
    User user;
    a->AddTextureUser(user);
    a->GetSettings().m_MipBias = 0.5f;
    a->ApplySettings();
    EXPECT_EQ(0.5f, user.bias);
    a->NotifyUVScaleChanged();
    EXPECT_EQ(1.0f, user.sx);
}

TEST_F(TextureTest, InitTextureRefusesBadSizesAndFormats)
{
    Texture2D* texture = MakeFilled(4, 4, kTexFormatRGBA32, 0);
    // A refused InitTexture must leave the old image as it was. The same buffer address and the
    // old width of 4 show that nothing was freed or overwritten.
    const uint8_t* before = texture->GetRawImageData();
    struct Case { int width, height, format, imageCount; const char* message; };
    // A side of 10001 is out of range while 10000 passes that check. The last case gets through
    // both the range and the format check, yet its six images together are refused, and that
    // without a message.
    const Case cases[] = {
        {10001, 1, 4, 1, "Texture has out of range widht / height"},
        {-1, 4, 4, 1, "Texture has out of range widht / height"},
        {4, 4, 25, 1, "TextureFormat is invalid!"},
        {4, 4, 0, 1, "TextureFormat is invalid!"},
        {10000, 10000, kTexFormatARGBFloat, 6, nullptr},
    };
    for (const Case& c : cases)
    {
        // Made anew for each case, so a message from an earlier case cannot be counted.
        LogCapture log;
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, c.format, 0, c.imageCount)) << c.width;
        if (c.message)
            EXPECT_EQ(1, log.Count(c.message)) << c.message;
        else
            EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(before, texture->GetRawImageData());
        EXPECT_EQ(4, texture->GetDataWidth());
    }
}

TEST_F(TextureTest, PowerOfTwoTextureUploadsItsOwnBufferOnce)
{
    Texture2D* texture = MakeFilled(8, 4, kTexFormatRGBA32, kTextureInitMipMap);
    texture->GetSettings().m_WrapMode = 1;
    texture->UploadTexture(false);
    ASSERT_EQ(1u, m_Device->uploads.size());
    // Read only before the second upload below, because that upload adds to the list this
    // reference points into.
    const RecordingGfxDevice::Upload& upload = m_Device->uploads[0];
    EXPECT_EQ(texture->GetTextureID(), upload.textureID);
    // The levels are 8x4, 4x2, 2x1 and 1x1, which makes 43 pixels or 172 bytes in the upload.
    EXPECT_EQ(4, upload.mipCount);
    EXPECT_EQ(CalculateImageSizeWithMips(8, 4, kTexFormatRGBA32), upload.data.size());
    EXPECT_EQ(0, std::memcmp(texture->GetRawImageData(), upload.data.data(), upload.data.size()));
    EXPECT_TRUE(upload.firstUpload);
    ASSERT_EQ(1u, m_Device->params.size());
    EXPECT_EQ(1, m_Device->params[0].wrap);
    // With sides that are powers of two there is no second copy, so the unscaled ID falls back to
    // the texture's own.
    EXPECT_EQ(texture->GetTextureID(), texture->GetUnscaledTextureID());
    EXPECT_FLOAT_EQ(1.0f / 8, texture->GetTexelSizeX());

    texture->UploadTexture(false);
    EXPECT_FALSE(m_Device->uploads[1].firstUpload);
}

TEST_F(TextureTest, NonPowerOfTwoUploadsAScaledAndAPaddedCopy)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, kTextureInitMipMap, 1));
    // Each side goes up to the next power of two: 100 to 128 and 60 to 64. The mip count follows
    // the larger size, 128 down to 1 being 8 levels, where halving 100 would give 7. The stored
    // pixels keep the 100 x 60 size.
    EXPECT_EQ(128, texture->GetGLWidth());
    EXPECT_EQ(64, texture->GetGLHeight());
    EXPECT_EQ(8, texture->GetMipCount());
    EXPECT_EQ(static_cast<int>(CalculateImageSizeWithMips(100, 60, 4)), texture->GetCompleteImageSize());
    // Level 0: column x, row y holds (x, y, 7, 255).
    ImageReference level0;
    ASSERT_TRUE(texture->GetWriteImageReference(&level0, 0, 0));
    // Both coordinates fit in a byte, at most 99 and 59, so a pixel in an upload tells which
    // source pixel it came from. Rows are reached through GetRowPtr, which leaves the row length
    // to the image.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
        {
            uint8_t* p = level0.GetRowPtr(y) + x * 4;
            p[0] = static_cast<uint8_t>(x); p[1] = static_cast<uint8_t>(y); p[2] = 7; p[3] = 255;
        }
    // Level 0 was written after InitTexture, so the smaller levels have to be built from it before
    // the upload.
    texture->RebuildMipMap();
    texture->UploadTexture(false);

    // The stretched copy comes first under the texture's main ID, and the padded one second under
    // the unscaled ID.
    ASSERT_EQ(2u, m_Device->uploads.size());
    const RecordingGfxDevice::Upload& scaled = m_Device->uploads[0];
    const RecordingGfxDevice::Upload& padded = m_Device->uploads[1];
    EXPECT_EQ(texture->GetTextureID(), scaled.textureID);
    EXPECT_EQ(texture->GetUnscaledTextureIDField(), padded.textureID);
    EXPECT_EQ(texture->GetUnscaledTextureIDField(), texture->GetUnscaledTextureID());
    for (const RecordingGfxDevice::Upload* u : {&scaled, &padded})
    {
        EXPECT_EQ(128, u->width);
        EXPECT_EQ(64, u->height);
        EXPECT_EQ(8, u->mipCount);
        EXPECT_EQ(CalculateImageSizeWithMips(128, 64, 4), u->data.size());
    }
    // Addresses level 0 of a copy that is 128 pixels wide with 4 bytes each: pixel (37, 20) starts
    // at (20 * 128 + 37) * 4 = 10388.
    const auto pixel = [](const RecordingGfxDevice::Upload& u, int x, int y) { return &u.data[(y * 128 + x) * 4]; };
    // The padded copy keeps the pixels and repeats the last column and row.
    EXPECT_EQ(37, pixel(padded, 37, 20)[0]);
    EXPECT_EQ(20, pixel(padded, 37, 20)[1]);
    // Column 127 lies past the picture's last column, 99, so it repeats that column, while row 5
    // stays row 5. In the same way row 63 repeats row 59.
    EXPECT_EQ(99, pixel(padded, 127, 5)[0]);
    EXPECT_EQ(5, pixel(padded, 127, 5)[1]);
    EXPECT_EQ(59, pixel(padded, 3, 63)[1]);
    // The scaled copy stretches the picture over the whole texture.
    EXPECT_EQ(0, pixel(scaled, 0, 0)[0]);
    EXPECT_EQ(99, pixel(scaled, 127, 63)[0]);
    EXPECT_EQ(59, pixel(scaled, 127, 63)[1]);
    // Column 64 is the middle of 128 and falls near the middle of the 100 source columns. The
    // tolerance of 1 leaves room for the way the scaling rounds.
    EXPECT_NEAR(50, pixel(scaled, 64, 32)[0], 1);
}

// A texture whose sides are not powers of two uploads copies of the next powers of two: past
// the bound (two 4096 x 4096 chains of 4-byte pixels) they are not made, and the texture says
// so by name; just inside it, and with one side far longer but few pixels, they are.
TEST_F(TextureTest, UploadCopiesPastTheirBoundAreRefusedByName)
{
    struct Case
    {
        int width, height, format;
        unsigned flags;
        bool uploads;
    };
    // 4097 x 3000 rounds up to 8192 x 4096, twice the pixels of a 4096 x 4096 copy, and is
    // refused. 9000 x 3 rounds up to 16384 x 4, only 65536 pixels, so a long side alone does not
    // matter.
    const Case cases[] = {
        {8193, 8193, kTexFormatAlpha8, 0, false},             // two 16384 x 16384 copies: 512 MB
        {4097, 3000, kTexFormatARGB32, kTextureInitMipMap, false},
        {4095, 4095, kTexFormatARGB32, kTextureInitMipMap, true}, // exactly the bound
        {9000, 3, kTexFormatARGB32, 0, true},
    };
    for (const Case& c : cases)
    {
        // The body runs in a child process, so textures and uploads made there do not reach this
        // process and the next case starts from an empty list. Code 2 stands for a failed
        // InitTexture, 1 for a wrong result and 0 for the expected one.
        EXPECT_EXIT(RunWithinBounds(20, 1024, [&] {
            Texture2D* texture = Make();
            texture->SetName("wide");
            if (!texture->InitTexture(c.width, c.height, c.format, c.flags, 1))
                return 2;
            LogCapture log;
            texture->UploadTexture(false);
            const bool refused = log.Has("The texture 'wide' of " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                         " pixels is not uploaded: its upload copies", kError);
            // Accepted means that both the scaled and the padded copy arrived and both flags are
            // set.
            const bool uploaded = m_Device->uploads.size() == 2 && texture->IsUploaded() && texture->IsUnscaledUploaded();
            // Refused means that no upload was recorded at all and the texture still holds its
            // pixels.
            const bool untouched = m_Device->uploads.empty() && !texture->IsUploaded() && texture->GetRawImageData() != nullptr;
            return (c.uploads ? uploaded && log.Empty() : refused && untouched) ? 0 : 1;
        }), ::testing::ExitedWithCode(0), "") << c.width << "x" << c.height;
    }
}

// Reserved formats hold no bytes: a large one must not build upload copies out of nothing.
TEST_F(TextureTest, ATextureOfAReservedFormatUploadsNothing)
{
    Texture2D* texture = Make();
    // InitTexture accepts the format. Both sides would have to be rounded up, 4097 to 8192 and
    // 8224 to 16384, so the upload takes the way that makes copies.
    ASSERT_TRUE(texture->InitTexture(4097, 8224, 39, kTextureInitMipMap, 1));
    texture->UploadTexture(false);
    EXPECT_TRUE(m_Device->uploads.empty());
}

TEST_F(TextureTest, UnreadableTextureDropsItsPixelsAfterUpload)
{
    Texture2D* texture = MakeFilled(256, 256, kTexFormatRGB24, 0);
    texture->SetIsReadable(false);
    texture->UploadTexture(false);
    // The size drops to 0 along with the pointer, while the texture still counts as uploaded.
    EXPECT_EQ(nullptr, texture->GetRawImageData());
    EXPECT_EQ(0, texture->GetCompleteImageSize());
    EXPECT_TRUE(texture->IsUploaded());

    LogCapture log;
    Image destination(4, 4, kTexFormatRGBA32);
    // Without pixels in memory there is nothing to read, so the call returns false and reports it
    // once.
    EXPECT_FALSE(texture->ExtractImage(destination));
    EXPECT_EQ(1, log.Count("Texture is not accessible."));
}

// An upload gives the memory of an unreadable texture's pixels back to the system with the
// pixels; a readable texture keeps both, byte for byte, and uploads them again on a reload.
TEST_F(TextureTest, OnlyAnUnreadableTexturesPixelsAndTheirMemoryLeaveAtUpload)
{
    if (ORVEX_MEMORY_MANAGER_USES_C_LIBRARY)
        GTEST_SKIP() << "sanitizer build: the memory manager hands blocks to the C library";
    for (bool readable : { true, false })
    {
        SCOPED_TRACE(readable ? "readable" : "unreadable");
        // Large enough to span many whole pages: 1024 * 512 * 4 bytes are 2 MB. Pages shared with
        // a neighbouring block say nothing about this one.
        Texture2D* texture = MakeFilled(1024, 512, kTexFormatRGBA32, 0);
        texture->SetIsReadable(readable);
        const uint8_t* pixels = texture->GetRawImageData();
        const size_t bytes = CalculateImageSize(1024, 512, kTexFormatRGBA32);
        // Copied before the upload, because an unreadable texture has no pixels left to compare
        // with afterwards.
        const std::vector<uint8_t> expected(pixels, pixels + bytes);
        texture->UploadTexture(false);
        ASSERT_FALSE(m_Device->uploads.empty());
        EXPECT_EQ(expected, m_Device->uploads.back().data);
        if (!readable)
        {
            // From here on the old address serves only to ask about its pages; the test does not
            // read through it in this case.
            EXPECT_EQ(nullptr, texture->GetRawImageData());
            EXPECT_EQ(0u, ResidentWholePages(pixels, bytes, 1));
            continue;
        }
        ASSERT_EQ(pixels, texture->GetRawImageData());
        EXPECT_EQ(WholePages(pixels, bytes), ResidentWholePages(pixels, bytes));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pixels));
        const size_t uploads = m_Device->uploads.size();
        // A reload has to work from the pixels kept in memory, and so brings exactly one more
        // upload with the same bytes.
        texture->ReloadToGfxDevice();
        ASSERT_EQ(uploads + 1, m_Device->uploads.size());
        EXPECT_EQ(expected, m_Device->uploads.back().data);
    }
}

TEST_F(TextureTest, ExtractImageReadsTheClosestMipLevel)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(512, 512, kTexFormatAlpha8, kTextureInitMipMap, 1));
    // Every level gets a value of its own, 10 for level 0, 11 for level 1 and so on. A row takes
    // GetWidth() bytes because this format has one byte for a pixel.
    for (int level = 0; level < texture->GetMipCount(); ++level)
    {
        ImageReference view;
        ASSERT_TRUE(texture->GetWriteImageReference(&view, 0, level));
        for (int y = 0; y < view.GetHeight(); ++y)
            std::memset(view.GetRowPtr(y), 10 + level, view.GetWidth());
    }
    Image destination(128, 128, kTexFormatAlpha8);
    ASSERT_TRUE(texture->ExtractImage(destination));
    // 512 halved twice is 128, so level 2 fits the destination exactly and the value read is 10 +
    // 2 = 12.
    EXPECT_EQ(12, destination.GetRowPtr(64)[64]);

    // With no mip maps there is just level 0 to read, and it has to be reduced to 128 x 128. Since
    // all its pixels are 33, the result is 33 whatever the reduction does.
    Texture2D* flat = MakeFilled(512, 512, kTexFormatAlpha8, 0);
    std::memset(flat->GetRawImageData(), 33, 512 * 512);
    ASSERT_TRUE(flat->ExtractImage(destination));
    EXPECT_EQ(33, destination.GetRowPtr(64)[64]);
}

TEST_F(TextureTest, CompressedTexturesKeepTheirMipChain)
{
    Texture2D* texture = MakeFilled(8, 8, kTexFormatDXT5, kTextureInitMipMap);
    // Takes the whole mip chain, not just level 0, so a change in any level would be found.
    std::vector<uint8_t> before(texture->GetRawImageData(), texture->GetRawImageData() + texture->GetCompleteImageSize());
    LogCapture log;
    texture->RebuildMipMap();
    EXPECT_EQ(1, log.Count("Rebuilding mipmaps of compressed textures is not supported"));
    EXPECT_EQ(0, std::memcmp(before.data(), texture->GetRawImageData(), before.size()));

    // DXT cannot be decoded in software; PVRTC can.
    Image destination(8, 8, kTexFormatRGBA32);
    EXPECT_FALSE(texture->ExtractImage(destination));
    Texture2D* pvrtc = Make();
    ASSERT_TRUE(pvrtc->InitTexture(8, 8, kTexFormatPVRTC4RGB, 0, 1));
    // 8 x 8 pixels at 4 bits each are 32 bytes, which is four blocks of 8 bytes.
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t block[8] = {0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
        std::memcpy(pvrtc->GetRawImageData() + i * 8, block, 8);
    }
    ASSERT_TRUE(pvrtc->ExtractImage(destination));
    EXPECT_EQ(255, destination.GetRowPtr(3)[3 * 4]);
}

TEST_F(TextureTest, SerializedTextureRoundTripsAndUploadsAsTwoDimensional)
{
    Texture2D* source = MakeFilled(4, 2, kTexFormatRGB24, 0);
    source->SetName("checker");
    source->GetSettings().m_FilterMode = 2;
    const std::vector<uint8_t> bytes = WriteObjectBytes(*source);

    Texture2D* loaded = Make();
    // The read has to use up exactly the bytes that were written, or the two sides disagree about
    // the layout.
    EXPECT_EQ(bytes.size(), ReadObjectBytes(*loaded, bytes));
    EXPECT_STREQ("checker", loaded->GetName());
    EXPECT_EQ(4, loaded->GetDataWidth());
    EXPECT_EQ(kTexFormatRGB24, loaded->GetTextureFormat());
    EXPECT_EQ(2, loaded->GetSettings().m_FilterMode);
    EXPECT_EQ(4, loaded->GetGLWidth());
    ASSERT_NE(nullptr, loaded->GetRawImageData());
    EXPECT_EQ(0, std::memcmp(source->GetRawImageData(), loaded->GetRawImageData(), 24));

    // A file that stores dimension 1 is uploaded as a 2D texture.
    std::vector<uint8_t> oneDimensional = bytes;
    // Counted back from the end: 24 pixel bytes (4 * 2 * 3), 4 for the data length before them,
    // and 28 for the fields from the dimension on, so the dimension starts 56 bytes before the
    // end. The check that follows stops the test if the layout has moved.
    const size_t dimensionAt = bytes.size() - 24 - 4 - 4 * 4 - 4 - 4 - 4;
    ASSERT_EQ(2, oneDimensional[dimensionAt]);
    // One byte is enough, because the number is stored with its lowest byte first.
    oneDimensional[dimensionAt] = 1;
    Texture2D* old = Make();
    ReadObjectBytes(*old, oneDimensional);
    // Reading keeps the stored 1. AwakeFromLoad turns it into 2 before it uploads, so the device
    // sees a 2D texture.
    EXPECT_EQ(1, old->GetDimension());
    old->AwakeFromLoad(0);
    EXPECT_EQ(2, old->GetDimension());
    EXPECT_EQ(2, m_Device->uploads.back().dimension);
}

TEST_F(TextureTest, FilesThatLieAboutTheirSizeAreRefused)
{
    Texture2D* source = MakeFilled(4, 2, kTexFormatRGB24, 0);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*source);
    const size_t nameBytes = 4 + 0 + 0; // empty name: length only
    // After the name length come width, height, complete size and format with 4 bytes each, at
    // offsets 4, 8, 12 and 16.
    const size_t widthAt = nameBytes, completeSizeAt = nameBytes + 8;
    struct Case { size_t at; uint8_t value; };
    // A wider image than the data, a complete size that disagrees, a larger format.
    const Case cases[] = {{widthAt, 200}, {completeSizeAt, 25}, {completeSizeAt + 4, kTexFormatARGBFloat}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> lying = bytes;
        lying[c.at] = c.value;
        Texture2D* loaded = Make();
        LogCapture log;
        ReadObjectBytes(*loaded, lying);
        EXPECT_EQ(1, log.Count("Texture data size does not match its size and format")) << c.at;
        // A refused file leaves an empty texture behind: no pixels and a width of 0, not the size
        // that the file claimed.
        EXPECT_EQ(nullptr, loaded->GetRawImageData());
        EXPECT_EQ(0, loaded->GetDataWidth());
    }
}

// With mip maps, a stored side of 0 makes the expected data size 0: such a texture holds no pixels.
TEST_F(TextureTest, AStoredTextureWithASideOfZeroExtractsNothing)
{
    Texture2D* source = Make();
    ASSERT_TRUE(source->InitTexture(8, 8, kTexFormatPVRTC4RGBA, kTextureInitMipMap, 1));
    std::vector<uint8_t> bytes = WriteObjectBytes(*source);
    const size_t dataBytes = static_cast<size_t>(source->GetCompleteImageSize());
    const size_t widthAt = 4, completeSizeAt = 12, dataLengthAt = bytes.size() - dataBytes - 4;
    // Width, complete size and data length become 0 together, and the resize below takes the pixel
    // bytes away, so the file agrees with itself and is not refused as a lie about its size.
    for (size_t at : {widthAt, completeSizeAt, dataLengthAt})
        std::memset(bytes.data() + at, 0, 4);
    bytes.resize(bytes.size() - dataBytes);
    Texture2D* loaded = Make();
    ReadObjectBytes(*loaded, bytes);
    ASSERT_EQ(0, loaded->GetDataWidth());
    // The buffer pointer is not null here, so a check of the pointer alone would let the
    // extraction go on. It has to fail because of the size.
    ASSERT_NE(nullptr, loaded->GetRawImageData());
    Image out(16, 16, kTexFormatRGBA32);
    EXPECT_FALSE(loaded->ExtractImage(out));
}

TEST_F(TextureTest, TexturesQueuedByTheLoadingThreadUploadOnTheMainThread)
{
    Texture2D* a = MakeFilled(256, 300, kTexFormatRGBA32, 0);
    Texture2D* b = MakeFilled(256, 300, kTexFormatRGBA32, 0);
    Texture2D* c = MakeFilled(16, 16, kTexFormatRGBA32, 0);
    std::thread loader([&] {
        a->FinishLoadingThreadRead();
        b->FinishLoadingThreadRead();
    });
    // Joined before the upload call, so both textures are certain to be in the queue. The third
    // one was not queued and must stay where it is.
    loader.join();
    Texture2D::UploadPendingTextures();
    EXPECT_TRUE(a->IsUploaded());
    EXPECT_TRUE(b->IsUploaded());
    EXPECT_FALSE(c->IsUploaded());

    m_Device->uploads.clear();
    // The first call emptied the queue, so a second one finds nothing to upload.
    Texture2D::UploadPendingTextures();
    EXPECT_TRUE(m_Device->uploads.empty());

    // A texture destroyed while queued is not uploaded.
    c->FinishLoadingThreadRead();
    // The texture made last is the last entry of m_Textures. It leaves the list because the test
    // destroys it here and TearDown would do so again.
    m_Textures.pop_back();
    DestroyOneObject(c);
    Texture2D::UploadPendingTextures();
    EXPECT_TRUE(m_Device->uploads.empty());
}

// The loading thread fills and queues textures while the main thread keeps
// uploading: every texture goes up once, with the pixels the loader wrote.
TEST_F(TextureTest, TheMainThreadUploadsWhileTheLoadingThreadQueues)
{
    std::vector<Texture2D*> textures;
    // Made and initialised here before the loader starts, so the two threads do not both work on
    // the list of textures.
    for (int i = 0; i < 24; ++i)
    {
        textures.push_back(Make());
        ASSERT_TRUE(textures.back()->InitTexture(8, 8, kTexFormatAlpha8, 0, 1));
    }
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (size_t i = 0; i < textures.size(); ++i)
        {
            // Writes 1 to 24, one value for each texture, over its 64 bytes. The pixels have to be
            // complete before the texture is queued, since the main thread may upload it right
            // away.
            std::memset(textures[i]->GetRawImageData(), int(i + 1), 64);
            textures[i]->FinishLoadingThreadRead();
        }
        done = true;
    });
    while (!done)
        Texture2D::UploadPendingTextures();
    loader.join();
    // The loop can end after a pass that missed the last textures, because the flag is set only
    // after they are queued. This call picks them up.
    Texture2D::UploadPendingTextures();
    ASSERT_EQ(textures.size(), m_Device->uploads.size());
    std::vector<int> firstBytes;
    for (const RecordingGfxDevice::Upload& upload : m_Device->uploads)
        firstBytes.push_back(upload.data.at(0));
    // Sorted, because the order of the uploads is not under test. A texture lost or sent twice
    // still breaks the count or the run from 1 to 24.
    std::sort(firstBytes.begin(), firstBytes.end());
    for (size_t i = 0; i < textures.size(); ++i)
        EXPECT_EQ(int(i + 1), firstBytes[i]);
}

TEST_F(TextureTest, CubemapFacesAreSquarePowersOfTwoAndSampleClamped)
{
    Cubemap* cube = Make<Cubemap>();
    struct Case { int width, height; const char* message; };
    const Case refused[] = {{64, 32, "Cubemap faces must be square"}, {48, 48, "Texture has non-power of two size"}};
    for (const Case& c : refused)
    {
        LogCapture log;
        EXPECT_FALSE(cube->InitTexture(c.width, c.height, kTexFormatRGBA32, 0, 1));
        EXPECT_EQ(1, log.Count(c.message)) << c.message;
    }
    ASSERT_TRUE(cube->InitTexture(64, 64, kTexFormatRGBA32, kTextureInitMipMap, 1));
    EXPECT_EQ(6, cube->GetImageCount());
    // The complete size is that of one face with its mips, not of all six: 5461 pixels or 21844
    // bytes.
    EXPECT_EQ(static_cast<int>(CalculateImageSizeWithMips(64, 64, 4)), cube->GetCompleteImageSize());
    EXPECT_EQ(kTexDimCUBE, cube->GetDimension());

    // The capability flag is global. It is put back right after the second upload, ahead of the
    // first ASSERT that could leave the test.
    const bool hadCubeMaps = gGraphicsCaps.hasCubeMaps;
    gGraphicsCaps.hasCubeMaps = false;
    cube->UploadTexture(false);
    EXPECT_FALSE(cube->IsUploaded());
    // An upload that does not take place leaves the wrap mode alone; the one that succeeds below
    // sets it to 1.
    EXPECT_EQ(0, cube->GetSettings().m_WrapMode);
    EXPECT_TRUE(m_Device->cubeUploads.empty());

    gGraphicsCaps.hasCubeMaps = true;
    cube->UploadTexture(true);
    gGraphicsCaps.hasCubeMaps = hadCubeMaps;
    ASSERT_EQ(1u, m_Device->cubeUploads.size());
    const RecordingGfxDevice::Upload& upload = m_Device->cubeUploads[0];
    // The device gets all six faces in one block: 6 * 21844 = 131064 bytes.
    EXPECT_EQ(6u * cube->GetCompleteImageSize(), upload.data.size());
    // For a cube map the recorder keeps the size of one face in masterLimit.
    EXPECT_EQ(cube->GetCompleteImageSize(), upload.masterLimit);
    EXPECT_EQ(64, upload.width);
    EXPECT_EQ(7, upload.mipCount);
    EXPECT_TRUE(upload.firstUpload);
    EXPECT_TRUE(cube->IsUploaded());
    EXPECT_EQ(1, cube->GetSettings().m_WrapMode);
    ASSERT_FALSE(m_Device->params.empty());
    EXPECT_EQ(1, m_Device->params.back().wrap);
    EXPECT_EQ(kTexDimCUBE, m_Device->params.back().dimension);
    EXPECT_NE(nullptr, cube->GetRawImageData());
}

TEST_F(TextureTest, VolumeTexturesNeedPowerOfTwoDepth)
{
    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 4, kTexFormatAlpha8, kTextureInitMipMap, 16));
    EXPECT_EQ(16, volume->GetImageCount());
    EXPECT_EQ(kTexDim3D, volume->GetDimension());
    // The depth of 16 decides the mip count, not the 4 x 4 slices: 16, 8, 4, 2 and 1 make 5
    // levels.
    EXPECT_EQ(5, volume->GetMipCount());
    LogCapture log;
    // A depth of 12 is no power of two, and the refusal leaves the volume of 16 slices in place
    // for the upload below.
    EXPECT_FALSE(volume->InitTexture(4, 4, kTexFormatAlpha8, 0, 12));
    EXPECT_EQ(1, log.Count("Texture has non-power of two size"));
    EXPECT_EQ(16, volume->GetImageCount());

    // The upload hands the device the whole volume: its slices, sizes, format and mips.
    volume->UploadTexture(true);
    ASSERT_EQ(1u, m_Device->volumeUploads.size());
    const RecordingGfxDevice::Upload& upload = m_Device->volumeUploads[0];
    EXPECT_EQ(volume->GetTextureID(), upload.textureID);
    EXPECT_EQ((size_t)volume->GetCompleteImageSize(), upload.data.size());
    EXPECT_EQ(4, upload.width);
    EXPECT_EQ(4, upload.height);
    // For a volume the recorder keeps the number of slices in masterLimit.
    EXPECT_EQ(16, upload.masterLimit);
    EXPECT_EQ(kTexFormatAlpha8, upload.format);
    EXPECT_EQ(5, upload.mipCount);
    EXPECT_TRUE(upload.firstUpload);
    EXPECT_TRUE(volume->IsUploaded());
}

// Texture environments of the shader library bound to real textures.
TEST_F(TextureTest, TextureEnvironmentsFollowTheTexturesTheyBind)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    Tintscape::ParserTexEnvOptions options;
    options.dimension = kTexDim2D;
    Tintscape::TexEnv env(options);
    float scaleOffset[4] = {};
    // This also enters the environment in the texture's list of users, which is how the later
    // changes of bias and scale reach it.
    env.SetTexture(texture->GetTextureID(), kTexDim2D, texture, scaleOffset);
    EXPECT_EQ(texture->GetTextureID(), env.effectiveTextureID);
    EXPECT_TRUE(env.IsInList());

    // A copy joins the texture's users without the scale-offset target.
    Tintscape::TexEnv copy(env);
    EXPECT_EQ(nullptr, copy.scaleOffsetTarget);
    texture->GetSettings().m_MipBias = 0.25f;
    texture->ApplySettings();
    EXPECT_EQ(0.25f, env.mipBias);
    EXPECT_EQ(0.25f, copy.mipBias);
    env.SetScale(2, 3);
    // The environment's own scale of 2 and 3 meets a texture scale of 1, so 2 and 3 arrive in the
    // array given to SetTexture.
    texture->NotifyUVScaleChanged();
    EXPECT_EQ(2.0f, scaleOffset[0]);
    EXPECT_EQ(3.0f, scaleOffset[1]);

    // The GUI shortcut leaves the list: later changes pass it by.
    copy.SetTextureInfo(99, 1, 1);
    texture->GetSettings().m_MipBias = 0.5f;
    texture->ApplySettings();
    EXPECT_EQ(0.0f, copy.mipBias) << "the shortcut resets the bias and hears nothing more";
    EXPECT_EQ(0.5f, env.mipBias);
}

TEST_F(TextureTest, TextureEnvironmentsWithoutTexturesTakeTheDefaults)
{
    // An ID of 0 takes the built-in texture the property names as its default.
    m_Device->GetBuiltinParamValues().GetWritableTexEnvParam(0).textureID = 77;
    Tintscape::ParserTexEnvOptions options;
    options.dimension = kTexDim2D;
    options.defaultTexture = "white";
    Tintscape::TexEnv env(options);
    env.SetTexture(0, kTexDim2D, nullptr, nullptr);
    // The ID stays 0 to show that nothing was assigned; the default goes into effectiveTextureID
    // alone.
    EXPECT_EQ(0, env.textureID);
    EXPECT_EQ(77, env.effectiveTextureID);

    // Nothing at all: the declared dimension's default texture, bound as 2D.
    SetDefaultTextureForDimension(kTexDimAny, 55);
    Tintscape::TexEnv none;
    Tintscape::TexEnvData data;
    none.PrepareData(-1, nullptr, data);
    EXPECT_EQ(55, data.textureID);
    EXPECT_EQ(kTexDim2D, data.Dimension());
    EXPECT_EQ(55, none.effectiveTextureID) << "the environment keeps the default it bound";
    EXPECT_EQ(kTexDim2D, none.textureDimension);
    EXPECT_EQ(0, none.textureID);
    // The default table is global, so the 55 has to go before another test asks for it.
    SetDefaultTextureForDimension(kTexDimAny, 0);
}
