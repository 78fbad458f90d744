// The plain GL reference of the player benchmark draws into the framebuffer formats that the
// capture library recorded from the player, and submits every frame as the player does. The
// capture library's functions are linked into this program, so its own clears are captured as
// the player's are.

#include "bench/player/GLDrawCapture.h"
#include "bench/player/PlainGLScene.h"

#include "Platform/OpenGLES/EAGLContext.h"
#include "Runtime/Misc/ScreenshotPNG.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// GL flushes of this program, counted on their way to the driver.
int gFlushes = 0;

extern "C" __attribute__((visibility("default"))) void glFlush()
{
    static auto next = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "glFlush"));
    ++gFlushes;
    next();
}

namespace
{
// Clears of two frames into a framebuffer of 16-bit colour and 16-bit depth, as the player's
// display buffers are by default.
void ClearTwoFramesInto16BitBuffers()
{
    std::unique_ptr<EAGLContext> context(EAGLContext::Create(kEAGLRenderingAPIOpenGLES2));
    ASSERT_TRUE(context && EAGLContext::SetCurrentContext(context.get()));
    GLuint renderbuffers[2] = {}, framebuffer = 0;
    glGenRenderbuffers(2, renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, 16, 16);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 16, 16);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
    for (int frame = 0; frame < 2; ++frame)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EAGLContext::SetCurrentContext(nullptr);
}

// Whether every channel of every pixel is a 5-bit red, 6-bit green and 5-bit blue value widened
// to 8 bits (the low bits repeat the high ones).
bool All565(const std::vector<uint8_t>& rgba)
{
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        if ((rgba[i] & 7) != rgba[i] >> 5 || (rgba[i + 1] & 3) != rgba[i + 1] >> 6 || (rgba[i + 2] & 7) != rgba[i + 2] >> 5)
            return false;
    return true;
}
} // namespace

TEST(PlainGLSceneTests, DrawsIntoTheFramebufferFormatsCapturedFromThePlayer)
{
    const fs::path folder = fs::temp_directory_path() / ("orvex-plain-gl-target-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string capture = (folder / "draws.bin").string();
    ::setenv("ORVEX_GL_CAPTURE", capture.c_str(), 1);
    ClearTwoFramesInto16BitBuffers();

    CapturedFrames frames;
    ASSERT_TRUE(ReadCapturedFrames(capture, frames));
    EXPECT_EQ(uint32_t(GL_RGB565), frames.colorFormat);
    EXPECT_EQ(uint32_t(GL_DEPTH_COMPONENT16), frames.depthFormat);
    EXPECT_EQ(0u, frames.stencilFormat);

    const std::string png = (folder / "plain.png").string();
    ASSERT_EQ(0, RunPlainGLSampleScene(3, capture.c_str(), png.c_str()));
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(LoadPNGAsRGBA(png, width, height, rgba));
    ASSERT_FALSE(rgba.empty());
    EXPECT_TRUE(All565(rgba)) << "the reference drew into 32-bit colour, not the player's 16-bit colour";
    fs::remove_all(folder);
}

TEST(PlainGLSceneTests, SubmitsEveryFrameAsThePlayerPresentsIt)
{
    const int flushes = gFlushes;
    ASSERT_EQ(0, RunPlainGLSampleScene(4, nullptr, nullptr));
    EXPECT_EQ(4, gFlushes - flushes);
}
