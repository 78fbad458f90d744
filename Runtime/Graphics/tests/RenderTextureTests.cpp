/*
 * Exercises render textures on real ES 2 framebuffers, from the texture itself up to its two
 * users, the temporary buffer pool and the shader grab pass. RenderTextureTest owns the GL
 * context, the device and the textures made through Make; RenderBufferTest adds a
 * RenderBufferManager, and GrabPassTest adds the shader library, the global buffer manager and a
 * fake camera. Tests usually clear a target to a known colour, switch targets and read pixels
 * back, or compare the device's frame statistics before and after. The global device,
 * capabilities, colour space and host are shared state, so the fixtures put them back when a test
 * ends.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "External/tintscape/Library/Pass.h"
#include "External/tintscape/Library/PropertySheet.h"
#include "External/tintscape/Library/ShaderBuilder.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Graphics/GrabPass.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "tests/fixtures/LogCapture.h"

// TextureReadbackTests.cpp defines a function of the same name for Texture2D, so the two files
// cannot be linked into one program.
void RegisterTestClassCallbacks() { RegisterClass<RenderTexture>(); }

namespace
{
// An ES 2 context with the ES 2 device; render textures on real framebuffers.
class RenderTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        // The context has to exist before the device that issues GL calls on it.
        ASSERT_TRUE(m_GL.Create(kEAGLRenderingAPIOpenGLES2));
        m_Device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(m_Device.get());
        // Saved after the device is created, so that TearDown returns to the values in force when
        // the test body began.
        m_SavedCaps = gGraphicsCaps;
    }
    void TearDown() override
    {
        // The selection is dropped first because destroying the active texture logs an error.
        // Textures are then destroyed while the device is installed, and the device goes before
        // the context it draws with.
        RenderTexture::SetActive(nullptr);
        // IDs are kept instead of pointers because a test may destroy a texture itself; the lookup
        // then gives null and the entry is skipped.
        for (int id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyOneObject(object);
        gGraphicsCaps = m_SavedCaps;
        SetActiveColorSpace(kGammaColorSpace);
        SetGfxDevice(nullptr);
        m_Device.reset();
        m_GL.Destroy();
    }

    // Only describes the texture; the device surface appears on Create, the first activation or a
    // grab. With awake false the size stays as given, even 0, which AwakeFromLoad would raise to
    // 1.
    RenderTexture* Make(int width, int height, bool awake = true)
    {
        RenderTexture* rt = NewTestObject<RenderTexture>();
        m_Objects.push_back(rt->GetInstanceID());
        rt->SetWidth(width);
        rt->SetHeight(height);
        if (awake)
            rt->AwakeFromLoad(4);
        return rt;
    }
    void ClearTo(float r, float g, float b)
    {
        const float color[4] = {r, g, b, 1};
        m_Device->Clear(1, color, 1.0F, 0);
    }
    // The RGBA bytes of one pixel of the current target.
    uint32_t Pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        m_Device->ReadScreenPixels(x, y, 1, 1, rgba);
        // Red is shifted into the top byte, so opaque red reads as 0xFF0000FF whatever the byte
        // order of the host.
        return (uint32_t)rgba[0] << 24 | (uint32_t)rgba[1] << 16 | (uint32_t)rgba[2] << 8 | rgba[3];
    }

    std::unique_ptr<GfxDevice> m_Device;
    std::vector<int> m_Objects;

private:
    GLContextFixture m_GL;
    GraphicsCaps m_SavedCaps;
};
}

// Stored sizes may be anything: what no int holds reports as the largest int, never wraps.
TEST(RenderTextureMemory, SizesThatNoIntHoldsSaturate)
{
    const int most = std::numeric_limits<int>::max();
    struct Case { int width, height, color, depth; bool cubemap; int bytes; };
    // Bytes are width * height * (colour * faces + depth), with depth counted once even for a
    // cube: the RGB565 cube has 2 * 6 + 2 = 14 per pixel. 46341 squared is 2147488281, just over
    // the int limit before the format counts. 1426063360 * 4 would wrap in 32 bits to 1409286144,
    // a positive and plausible value, so a sign check would miss it. The 2000000000 square needs
    // 52 bytes per pixel, about 2e20, which exceeds 64 bits too. A negative side gives 0.
    const Case cases[] = {
        {1024, 512, kRTFormatARGB32, kDepthFormat24, false, 1024 * 512 * 8},
        {256, 256, kRTFormatRGB565, kDepthFormat16, true, 256 * 256 * (2 * 6 + 2)},
        {46341, 46341, kRTFormatARGB32, kDepthFormat24, false, most},
        {1426063360, 1, kRTFormatARGB32, 0, false, most},
        {30000, 30000, kRTFormatARGBHalf, kDepthFormat24, true, most},
        {2000000000, 2000000000, kRTFormatARGBHalf, kDepthFormat24, true, most},
        {-5, 100, kRTFormatARGB32, kDepthFormat24, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, GetRenderTextureMemorySize(c.width, c.height, c.color, c.depth, c.cubemap, false))
            << c.width << "x" << c.height;
}

TEST_F(RenderTextureTest, CreatedOnFirstActivationDrawnIntoAndReadBack)
{
    RenderTexture* rt = Make(16, 8);
    EXPECT_FALSE(rt->IsCreated());
    const int bytesBefore = m_Device->GetFrameStats().renderTextureBytes;

    EXPECT_TRUE(RenderTexture::SetActive(rt));
    ASSERT_TRUE(rt->IsCreated());
    EXPECT_EQ(rt, RenderTexture::GetActive());
    int viewport[4];
    m_Device->GetViewport(viewport);
    EXPECT_EQ(16, viewport[2]);
    EXPECT_EQ(8, viewport[3]);
    // 512 bytes of colour, 512 of depth, and the object itself, which the statistic also counts.
    EXPECT_EQ(16 * 8 * 4 + 16 * 8 * 4 + (int)sizeof(RenderTexture),
        m_Device->GetFrameStats().renderTextureBytes - bytesBefore);
    EXPECT_FLOAT_EQ(1.0F / 16, rt->GetTexelSizeX());

    ClearTo(1, 0, 0);
    // The far corner of the 16 by 8 target shows that the clear covered its full size.
    EXPECT_EQ(0xFF0000FFu, Pixel(15, 7));
    // The same target again changes nothing.
    m_Device->SetViewport(0, 0, 3, 3);
    // False means the target did not change. The viewport set by hand survives, where a real
    // switch would have set it to the texture's size.
    EXPECT_FALSE(RenderTexture::SetActive(rt));
    m_Device->GetViewport(viewport);
    EXPECT_EQ(3, viewport[2]);

    // The back buffer keeps its own contents.
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    ClearTo(0, 0, 1);
    EXPECT_TRUE(RenderTexture::SetActive(rt));
    // Still red: the blue clear went to the back buffer, and switching away and back kept the
    // texture's contents.
    EXPECT_EQ(0xFF0000FFu, Pixel(0, 0));

    // Deselected first, since releasing the active texture logs an error.
    RenderTexture::SetActive(nullptr);
    rt->Release();
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_EQ(bytesBefore, m_Device->GetFrameStats().renderTextureBytes);
}

TEST_F(RenderTextureTest, ResizedOnlyWhileReleased)
{
    RenderTexture* rt = Make(8, 8);
    ASSERT_TRUE(rt->Create());
    {
        // While the surface exists, a setter logs and leaves the stored value alone, so the
        // description cannot drift from what the device holds.
        LogCapture log;
        rt->SetWidth(32);
        rt->SetColorFormat(kRTFormatRGB565);
        rt->SetCubemap(true);
        EXPECT_TRUE(log.Contains("Resizing of render texture that is loaded not supported!"));
        EXPECT_TRUE(log.Contains("Changing format of render texture that is loaded not supported!"));
        EXPECT_TRUE(log.Contains("Setting cubemap mode of render texture that is loaded not supported!"));
    }
    EXPECT_EQ(8, rt->GetWidth());
    EXPECT_EQ(kRTFormatARGB32, rt->GetColorFormat());

    rt->Release();
    rt->SetWidth(32);
    rt->SetHeight(4);
    // The texel size follows the new width at once, before the surface is created again.
    EXPECT_FLOAT_EQ(1.0F / 32, rt->GetTexelSizeX());
    ASSERT_TRUE(RenderTexture::SetActive(rt));
    ClearTo(0, 1, 0);
    // The last pixel of 32 by 4 exists only if the surface was made with the new size.
    EXPECT_EQ(0x00FF00FFu, Pixel(31, 3));
}

TEST_F(RenderTextureTest, CreationRefusesWhatTheDeviceCannotMake)
{
    // Lowering the limit lets modest sizes count as too large. TearDown restores the capabilities.
    gGraphicsCaps.maxRenderTextureSize = 512;
    struct Case { int width, height; bool cube; int format; const char* message; };
    // Each row breaks one rule. 1000 by 600 exceeds 512 and is no power of two, so it is refused
    // instead of halved. 256 by 128 has power-of-two sides that differ, which a cube cannot have.
    // 64 by 64 fits, so only its format can fail.
    const Case cases[] = {
        {1000, 600, false, kRTFormatARGB32, "RenderTexture.Create failed: requested size is too large."},
        {256, 128, true, kRTFormatARGB32,
            "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {64, 64, false, kRTFormat10, "RenderTexture.Create failed: format unsupported."},
    };
    for (const Case& c : cases)
    {
        RenderTexture* rt = Make(c.width, c.height, false);
        rt->SetCubemap(c.cube);
        rt->SetColorFormat(c.format);
        LogCapture log;
        EXPECT_FALSE(rt->Create()) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_FALSE(rt->IsCreated());
    }

    // A power-of-two size is halved until the device takes it, and kept.
    RenderTexture* large = Make(1024, 1024);
    EXPECT_TRUE(large->Create());
    // One halving, 1024 to 512, reaches the limit. The width the caller set is overwritten, so
    // code using the size must read it after Create.
    EXPECT_EQ(512, large->GetWidth());
    EXPECT_EQ(512, large->GetHeight());

    RenderTexture* empty = Make(0, 0, false);
    {
        LogCapture log;
        EXPECT_FALSE(empty->Create());
        EXPECT_TRUE(log.Contains("RenderTexture.Create failed: width & height must be larger than 0"));
    }
    // Loading raises the zero size to 1, after which the same object can be created.
    empty->AwakeFromLoad(4);
    EXPECT_EQ(1, empty->GetWidth());
    EXPECT_TRUE(empty->Create());

    // Failing to create leaves the back buffer selected.
    RenderTexture* refused = Make(1000, 600);
    {
        LogCapture log;
        // Selecting a good texture first makes the fallback visible: the second call moves from it
        // to the back buffer, and so returns true although its own texture could not be created.
        EXPECT_TRUE(RenderTexture::SetActive(large));
        EXPECT_TRUE(RenderTexture::SetActive(refused));
    }
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
}

TEST_F(RenderTextureTest, GrabCopiesTheClippedRectangleOfTheCurrentTarget)
{
    RenderTexture* rt = Make(4, 4);
    ClearTo(0, 0, 1);
    // The frame statistics add one render target change per grab; GrabPassTest counts grabs with
    // the same counter.
    const uint32_t before = m_Device->GetFrameStats().counters.renderTargetChanges;
    // The rectangle starts two pixels outside the target on both axes. The grab also creates the
    // texture, which was not active or created before.
    rt->GrabPixels(-2, -2, 10, 10);
    EXPECT_TRUE(rt->IsCreated());
    EXPECT_EQ(before + 1, m_Device->GetFrameStats().counters.renderTargetChanges);
    ASSERT_TRUE(RenderTexture::SetActive(rt));
    EXPECT_EQ(0x0000FFFFu, Pixel(0, 0));
    EXPECT_EQ(0x0000FFFFu, Pixel(3, 3));
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureSelectsNothingAndSRGBNeedsLinearRendering)
{
    RenderTexture* rt = Make(8, 8);
    ASSERT_TRUE(RenderTexture::SetActive(rt));
    {
        LogCapture log;
        // Destroying an active texture logs the error but also clears the selection, so no
        // dangling pointer stays active. Its ID remains in m_Objects, where TearDown finds no
        // object for it.
        DestroyOneObject(rt);
        EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    }
    EXPECT_EQ(nullptr, RenderTexture::GetActive());

    RenderTexture* srgb = Make(8, 8);
    srgb->SetColorFormat(kRTFormatRGB565);
    // In gamma space the request is dropped and the flag stays false; the same call takes effect
    // once linear rendering is on.
    SetActiveColorSpace(kGammaColorSpace);
    srgb->SetSRGB(true);
    EXPECT_FALSE(srgb->GetSRGB());
    SetActiveColorSpace(kLinearColorSpace);
    srgb->SetSRGB(true);
    EXPECT_TRUE(srgb->GetSRGB());
    // Not for the device's high-range format.
    srgb->SetColorFormat(m_Device->GetDefaultHDRRTFormat());
    srgb->SetSRGB(true);
    // The flag was true before the format changed, so this also shows that it does not survive the
    // high-range format.
    EXPECT_FALSE(srgb->GetSRGB());
}

TEST_F(RenderTextureTest, SerializedDescriptionPutsDepthBeforeColour)
{
    RenderTexture* rt = Make(64, 32);
    rt->SetColorFormat(kRTFormatRGB565);
    rt->SetDepthFormat(kDepthFormat16);
    std::vector<uint8_t> bytes = WriteObjectBytes(*rt);
    // Name (empty): 4 bytes, then width, height, depth format, colour format.
    ASSERT_GE(bytes.size(), 20u);
    // The four ints occupy bytes 4 to 19, which is why at least 20 bytes are required above.
    // Swapping the two formats in the stream would break data already written.
    int32_t fields[4];
    std::memcpy(fields, bytes.data() + 4, sizeof(fields));
    EXPECT_EQ(64, fields[0]);
    EXPECT_EQ(32, fields[1]);
    EXPECT_EQ(kDepthFormat16, fields[2]);
    EXPECT_EQ(kRTFormatRGB565, fields[3]);

    // The size of 1 by 1 differs from the stored one, so the values checked below must come from
    // the stream.
    RenderTexture* read = Make(1, 1, false);
    EXPECT_EQ(bytes.size(), ReadObjectBytes(*read, bytes));
    read->AwakeFromLoad(0);
    EXPECT_EQ(64, read->GetWidth());
    EXPECT_EQ(kRTFormatRGB565, read->GetColorFormat());
    EXPECT_EQ(1, read->GetSettings().m_WrapMode);
}

namespace
{
// Supplies the size that a request of -1 is replaced by. The fractional width shows that the
// result becomes a whole number: 320.4 gives 320.
class CameraHost : public RenderTextureHost
{
public:
    bool GetCurrentCameraPixelSize(float& width, float& height) override
    {
        width = 320.4F;
        height = 480;
        return true;
    }
};

class RenderBufferTest : public RenderTextureTest
{
protected:
    void TearDown() override
    {
        // The pool owns its textures, which are not in m_Objects. They must be gone before the
        // base TearDown destroys the device, and the pool member itself lives longer than that.
        pool.Cleanup();
        SetRenderTextureHost(nullptr);
        RenderTextureTest::TearDown();
    }
    // Asks for a flat texture with 24-bit depth. The result belongs to the pool and goes back
    // through ReleaseTempBuffer.
    RenderTexture* Get(int width, int height, int format = kRTFormatARGB32)
    {
        return pool.GetTempBuffer(width, height, kDepthFormat24, format, false, false);
    }
    // One GarbageCollect call advances the pool's frame counter by one, so this simulates the
    // passing of frames.
    void Collect(int frames)
    {
        for (int i = 0; i < frames; ++i)
            pool.GarbageCollect();
    }
    RenderBufferManager pool;
};
}

TEST_F(RenderBufferTest, GivenBackTexturesAreReusedWithTheirSettingsReset)
{
    RenderTexture* first = Get(64, 64);
    RenderTexture* second = Get(32, 32);
    EXPECT_STREQ("TempBuffer 1", first->GetName());
    EXPECT_STREQ("TempBuffer 2", second->GetName());
    EXPECT_EQ(kDontSave, first->GetHideFlags());
    // Activation creates the surface, so that the reuse below can show it was kept.
    ASSERT_TRUE(RenderTexture::SetActive(first));
    RenderTexture::SetActive(nullptr);

    // Values other than the default 1 are written so that the reset on reuse can be seen.
    first->GetSettings().m_WrapMode = 0;
    first->GetSettings().m_FilterMode = 0;
    pool.ReleaseTempBuffer(first);
    Collect(1);
    // The default format matches the free ARGB32 texture, so the same object comes back instead of
    // a new one.
    RenderTexture* again = Get(64, 64, kRTFormatDefault);
    EXPECT_EQ(first, again);
    EXPECT_TRUE(again->IsCreated());
    EXPECT_EQ(1, again->GetSettings().m_WrapMode);
    EXPECT_EQ(1, again->GetSettings().m_FilterMode);
    // The only free 64 by 64 texture has just been taken, so a new one is made. Its number is 3
    // because reuse does not use up a number.
    EXPECT_STREQ("TempBuffer 3", Get(64, 64)->GetName());
    EXPECT_EQ(3u, pool.GetTakenCount());
}

TEST_F(RenderBufferTest, OldestFreeTextureFirstAndCollectedAfterSixteenFrames)
{
    RenderTexture* a = Get(16, 16);
    RenderTexture* b = Get(16, 16);
    Collect(10);
    pool.ReleaseTempBuffer(a);
    Collect(2);
    pool.ReleaseTempBuffer(b);
    // a was given back at frame 10 and b at frame 12. Both fit the request, and the one that has
    // been free longer is handed out first.
    EXPECT_EQ(a, Get(16, 16));
    EXPECT_EQ(b, Get(16, 16));

    pool.ReleaseTempBuffer(a);
    const int released = pool.GetFrameCounter();
    // The age is counted from the release: after 15 frames the texture is still free, and the
    // sixteenth destroys it.
    Collect(15);
    ASSERT_EQ(1u, pool.GetFreeCount());
    // The ID is taken now, as a must not be dereferenced once the next collection has run.
    const int id = a->GetInstanceID();
    Collect(1);
    EXPECT_EQ(released + 16, pool.GetFrameCounter());
    EXPECT_EQ(0u, pool.GetFreeCount());
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    // b was never given back, so the collection leaves it alone.
    EXPECT_EQ(1u, pool.GetTakenCount());
}

// Free-list entries are blocks of the manager's own pool, given back and taken again in place,
// wherever in the list an entry leaves it.
TEST_F(RenderBufferTest, FreeEntriesComeFromAPoolOfSixteenByteBlocks)
{
    const MemoryPool& entries = pool.GetFreeEntryPool();
    EXPECT_STREQ("mempoolalloc", entries.GetName());
    EXPECT_EQ(16, entries.GetElementSize());
    // No block is allocated until the first texture is given back.
    EXPECT_EQ(0u, entries.GetBlockCount());

    RenderTexture* a = Get(16, 16);
    RenderTexture* b = Get(32, 32);
    RenderTexture* c = Get(16, 16);
    for (RenderTexture* rt : {a, b, c})
        pool.ReleaseTempBuffer(rt);
    EXPECT_EQ(1u, entries.GetBlockCount());
    // The free list is a, b, c and only b is 32 by 32, so the entry is unlinked from between its
    // neighbours. Giving b back then appends it, making the order a, c, b.
    EXPECT_EQ(b, Get(32, 32)) << "the middle entry leaves";
    pool.ReleaseTempBuffer(b);
    EXPECT_EQ(a, Get(16, 16));
    EXPECT_EQ(c, Get(16, 16));
    EXPECT_EQ(b, Get(32, 32)) << "the newest, appended after the middle one left";
    // 300 releases with at most three entries free at a time must fit in the first block. The
    // sizes are asked for in the order of release, so a, b and c come back to the same roles.
    for (int round = 0; round < 100; ++round)
    {
        for (RenderTexture* rt : {a, b, c})
            pool.ReleaseTempBuffer(rt);
        for (int size : {16, 32, 16})
            Get(size, size);
    }
    EXPECT_EQ(1u, entries.GetBlockCount()) << "entries reuse their blocks";
    EXPECT_EQ(0u, pool.GetFreeCount());
    pool.ReleaseTempBuffer(c);
    // This destroys c, which must not be used afterwards; only a and b are still valid.
    Collect(16);
    EXPECT_EQ(0u, pool.GetFreeCount());
    pool.ReleaseTempBuffer(a);
    EXPECT_EQ(a, Get(16, 16)) << "the list takes entries again after the collection emptied it";
}

TEST_F(RenderBufferTest, RequestsTheCameraSizeAndRefusesBadCubes)
{
    // Without a host there is no camera to take the width from, so the request fails.
    EXPECT_EQ(nullptr, Get(-1, 256));
    CameraHost camera;
    SetRenderTextureHost(&camera);
    // Each side is resolved by itself: -1 takes the camera's width, while 256 stays as asked.
    RenderTexture* sized = Get(-1, 256);
    ASSERT_NE(nullptr, sized);
    EXPECT_EQ(320, sized->GetWidth());
    EXPECT_EQ(256, sized->GetHeight());
    EXPECT_EQ(nullptr, pool.GetTempBuffer(128, 64, kDepthFormat24, kRTFormatARGB32, true, false));
    // The camera size is filled in before the cube check: 320 against 128 is not a valid cube.
    EXPECT_EQ(nullptr, pool.GetTempBuffer(-1, 128, kDepthFormat24, kRTFormatARGB32, true, false));
    RenderTexture* cube = pool.GetTempBuffer(64, 64, kDepthFormat24, kRTFormatARGB32, true, false);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(kTexDimCUBE, cube->GetDimension());

    RenderTexture* stranger = Make(8, 8);
    LogCapture log;
    // A texture the pool did not hand out is refused with a log message, and null is accepted
    // without effect. Neither joins the free list, and the two textures taken above stay counted.
    pool.ReleaseTempBuffer(stranger);
    pool.ReleaseTempBuffer(nullptr);
    EXPECT_TRUE(log.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    EXPECT_EQ(0u, pool.GetFreeCount());
    EXPECT_EQ(2u, pool.GetTakenCount());
}

namespace
{
// A camera with an 8 by 4 view and an identity projection, which keeps the expected grab matrix
// simple. Setting present to false plays the case without a camera.
class GrabCamera : public RenderTextureHost
{
public:
    bool GetGrabPassCamera(GrabPassCamera& camera) override
    {
        camera.viewportWidth = 8;
        camera.viewportHeight = 4;
        camera.targetRect[2] = 8;
        camera.targetRect[3] = 4;
        camera.projection.SetIdentity();
        return present;
    }
    bool present = true;
};

class GrabPassTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        // The base comes first, since the shader library and the buffers need the device. The grab
        // function and the host are set once what they rely on exists.
        RenderTextureTest::SetUp();
        Tintscape::InitializeLibrary();
        InitRenderBufferManager();
        Tintscape::SetGrabPassFunction(&Tintscape::GrabPass::Apply);
        SetRenderTextureHost(&camera);
    }
    void TearDown() override
    {
        // Grab textures return to the buffer manager, so they are released before it is cleaned
        // up. The passes are released before the library is.
        Tintscape::GrabPass::ReleaseGrabTexture();
        CleanupRenderBufferManager();
        for (Tintscape::Pass* pass : passes)
            pass->Release();
        Tintscape::SetGrabPassFunction(nullptr);
        SetRenderTextureHost(nullptr);
        Tintscape::CleanupLibrary();
        RenderTextureTest::TearDown();
    }
    // Without a name the pass uses the default grab texture. The fixture keeps the pass and
    // releases it in TearDown.
    Tintscape::Pass* Grab(const char* name = nullptr)
    {
        Tintscape::Pass* pass = new Tintscape::Pass(Tintscape::kPassGrab);
        if (name != nullptr)
            pass->grabTextureName = GetPropertyNameID(name);
        passes.push_back(pass);
        return pass;
    }
    uint32_t Grabs() const { return m_Device->GetFrameStats().counters.renderTargetChanges; }

    GrabCamera camera;
    std::vector<Tintscape::Pass*> passes;
};
}

TEST_F(GrabPassTest, DefaultGrabCopiesTheTargetIntoTheGlobalGrabTexture)
{
    ClearTo(1, 1, 0);
    const uint32_t before = Grabs();
    // Applying a grab pass returns null even when the grab succeeds, so the result has to be
    // checked through the grab texture.
    EXPECT_EQ(nullptr, Grab()->ApplyPass(nullptr));
    RenderTexture* grabbed = Tintscape::GrabPass::GetDefaultTexture();
    ASSERT_NE(nullptr, grabbed);
    EXPECT_EQ(8, grabbed->GetWidth());
    EXPECT_EQ(4, grabbed->GetHeight());
    EXPECT_EQ(before + 1, Grabs());

    const Tintscape::TexEnv* env =
        Tintscape::GetGlobalProperties()->FindTexEnvObject(GetPropertyNameID("_GrabTexture"));
    ASSERT_NE(nullptr, env);
    // Besides copying, the grab publishes the texture under _GrabTexture in the global properties,
    // together with the matrix that maps clip space to it.
    EXPECT_EQ(grabbed->GetTextureID(), env->textureID);
    EXPECT_EQ(kTexGenEyeLinear, env->texGenMode);
    // Clip x -1 lands on texture coordinate 0 and +1 on 1.
    EXPECT_FLOAT_EQ(0.5F, env->matrix.Get(0, 0));
    EXPECT_FLOAT_EQ(0.5F, env->matrix.Get(0, 3));

    ASSERT_TRUE(RenderTexture::SetActive(grabbed));
    EXPECT_EQ(0xFFFF00FFu, Pixel(7, 3));
    RenderTexture::SetActive(nullptr);

    // A second unnamed grab gives the first texture back and grabs again; the release a camera's
    // end makes gives the last one back.
    const uint32_t again = Grabs();
    Grab()->ApplyPass(nullptr);
    EXPECT_EQ(again + 1, Grabs());
    EXPECT_EQ(1u, GetRenderBufferManager().GetTakenCount()) << "only the last grab is held";
    Tintscape::GrabPass::ReleaseGrabTexture();
    EXPECT_EQ(nullptr, Tintscape::GrabPass::GetDefaultTexture());
    // Releasing hands the texture to the manager's free list; it is not destroyed.
    EXPECT_EQ(1u, GetRenderBufferManager().GetFreeCount());
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

TEST_F(GrabPassTest, NamedGrabsHappenOncePerCameraAndNeedACamera)
{
    const uint32_t before = Grabs();
    // The two calls use separate Pass objects, so it is the name and not the pass that decides
    // whether a grab was already made.
    Grab("_Behind")->ApplyPass(nullptr);
    Grab("_Behind")->ApplyPass(nullptr);
    EXPECT_EQ(before + 1, Grabs());
    EXPECT_EQ(1u, Tintscape::GrabPass::GetNamedCount());
    EXPECT_NE(nullptr, Tintscape::GetGlobalProperties()->FindTexEnvObject(GetPropertyNameID("_Behind")));
    Tintscape::GrabPass::ReleaseGrabTexture();
    // Clearing the names at a camera's end is what lets the next camera grab afresh.
    EXPECT_EQ(0u, Tintscape::GrabPass::GetNamedCount());

    camera.present = false;
    Grab()->ApplyPass(nullptr);
    EXPECT_EQ(nullptr, Tintscape::GrabPass::GetDefaultTexture());
    // The counter has not moved since the first named grab, so neither the second one nor the grab
    // without a camera copied anything.
    EXPECT_EQ(before + 1, Grabs());
}
