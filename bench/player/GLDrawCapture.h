#pragma once
// The blended draws and the clears of each frame the player issues, and the formats of the
// framebuffer it draws them into, as the capture library (preloaded into the player) writes
// them and the plain GL reference reads them back.
#include <cstdint>
#include <string>
#include <vector>

struct CapturedTexture
{
    uint32_t name = 0;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Interleaved position (3 floats), colour (4 bytes) and UV (2 floats).
struct CapturedVertex
{
    float position[3];
    uint8_t color[4];
    float uv[2];
};

struct CapturedDraw
{
    float mvp[16];
    float constantColor[4];
    uint32_t texture = 0;
    uint32_t blendSource = 0, blendDestination = 0;
    uint8_t depthTest = 0, depthWrite = 0, cull = 0, scissor = 0;
    int32_t scissorBox[4] = {};
    std::vector<CapturedVertex> vertices;
    std::vector<uint16_t> indices;
};

struct CapturedEvent
{
    uint32_t clearMask = 0; // a clear when non-zero, else a draw
    CapturedDraw draw;
};

struct CapturedFrames
{
    // Internal formats of the renderbuffers the first frame clears; 0 when not known (or none).
    uint32_t colorFormat = 0, depthFormat = 0, stencilFormat = 0;
    std::vector<CapturedTexture> textures;
    std::vector<std::vector<CapturedEvent>> frames;
};

// The capture file's records: a tag byte, then the record.
enum CaptureRecord : uint8_t
{
    kCaptureFrame = 1,
    kCaptureClear = 2,
    kCaptureDraw = 3,
    kCaptureTexture = 4,
    kCaptureTarget = 5
};

bool ReadCapturedFrames(const std::string& path, CapturedFrames& frames);
