// Textures uploaded through the ES 2.0 device on a real context, read back from the GPU.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Graphics/Texture2D.h"

void RegisterTestClassCallbacks()
{
    RegisterClass<Texture2D>();
}

namespace
{
// The level 0 pixels of a GL texture, read through a framebuffer it is attached to.
std::vector<uint8_t> ReadBack(int textureID, int width, int height)
{
    // The current framebuffer is remembered and bound again at the end, so that reading back does
    // not disturb the binding the device set up.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(textureID), 0);
    std::vector<uint8_t> pixels;
    // An incomplete framebuffer gives an empty vector, so callers must check the size before
    // indexing.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        pixels.resize(size_t(width) * height * 4);
        // Rows of four-byte pixels meet GL's default pack alignment of 4, so they arrive without
        // padding: 4 by 2 pixels take exactly 32 bytes.
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

class TextureReadback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The device needs a current context, so this comes first; TearDown undoes the steps in
        // reverse, destroying the textures while the device is still installed.
        ASSERT_TRUE(gl.Create(kEAGLRenderingAPIOpenGLES2));
        EnsureObjectModelInitialized();
        device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(device.get());
    }
    void TearDown() override
    {
        // These are plain pointers, so a test must not destroy a texture it got from Gradient.
        for (Texture2D* texture : textures)
            DestroyOneObject(texture);
        SetGfxDevice(nullptr);
        device.reset();
        gl.Destroy();
    }
    // Column x, row y holds (40 x, 60 y, 200, 255).
    Texture2D* Gradient(int width, int height)
    {
        Texture2D* texture = NewTestObject<Texture2D>();
        textures.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
        uint8_t* p = texture->GetRawImageData();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, p += 4)
            {
                // The products must fit a byte to stay distinct: 40 * x does up to x = 6 and 60 *
                // y up to y = 4.
                p[0] = uint8_t(40 * x);
                p[1] = uint8_t(60 * y);
                p[2] = 200;
                p[3] = 255;
            }
        // Sends the pixels written above to the device; until then they are only in the texture's
        // own memory.
        texture->UpdateImageDataDontTouchMipmap();
        return texture;
    }

    GLContextFixture gl;
    std::unique_ptr<GfxDevice> device;
    std::vector<Texture2D*> textures;
};
}

TEST_F(TextureReadback, APowerOfTwoTextureReachesTheGpuRowForRow)
{
    Texture2D* texture = Gradient(4, 2);
    const std::vector<uint8_t> pixels = ReadBack(texture->GetTextureID(), 4, 2);
    ASSERT_EQ(32u, pixels.size());
    EXPECT_EQ(std::vector<uint8_t>(texture->GetRawImageData(), texture->GetRawImageData() + 32), pixels);
}

TEST_F(TextureReadback, ANonPowerOfTwoTextureKeepsItsPixelsInThePaddedCopy)
{
    Texture2D* texture = Gradient(3, 2);
    // Three columns are padded to four, and the texture then has two GL objects: the padded copy
    // and a scaled one.
    ASSERT_EQ(4, texture->GetGLWidth());
    ASSERT_NE(texture->GetTextureID(), texture->GetUnscaledTextureID());
    const std::vector<uint8_t> padded = ReadBack(texture->GetUnscaledTextureID(), 4, 2);
    ASSERT_EQ(32u, padded.size());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            // The strides differ: source rows are 3 pixels long and padded rows 4. Pixel (1, 1) is
            // at byte 16 of the source and byte 20 of the copy. The padding column is not
            // compared.
            const uint8_t* expected = texture->GetRawImageData() + (y * 3 + x) * 4;
            EXPECT_EQ(std::vector<uint8_t>(expected, expected + 4),
                      std::vector<uint8_t>(padded.begin() + (y * 4 + x) * 4, padded.begin() + (y * 4 + x) * 4 + 4))
                << x << "," << y;
        }
    // The scaled copy spans the whole device texture: its last column is the source's last.
    const std::vector<uint8_t> scaled = ReadBack(texture->GetTextureID(), 4, 2);
    ASSERT_EQ(32u, scaled.size());
    // Byte 12 is the red of column 3 in row 0. It equals that of source column 2, 40 * 2 = 80, so
    // the image was stretched rather than padded.
    EXPECT_EQ(80, scaled[3 * 4]);
    EXPECT_EQ(0, scaled[0]);
}
