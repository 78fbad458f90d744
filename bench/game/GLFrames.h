#pragma once
// The frames a player draws, as the frame capture library (preloaded into the player) writes
// them and the plain GL replay reads them back: each program's shader sources, each texture's
// uploads, each distinct block of vertex and index data once, and per frame its clears and draws
// with the state, uniforms and textures they were issued with.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The fixed-function state a clear or draw meets, read from GL at the call.
struct GLFrameState
{
    int32_t blend, blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha, blendEqRgb, blendEqAlpha;
    int32_t depthTest, depthFunc, depthMask;
    int32_t cull, cullFace, frontFace;
    int32_t scissor, scissorBox[4];
    int32_t viewport[4];
    int32_t colorMask[4];
    int32_t stencilTest, stencilFunc, stencilRef, stencilValueMask, stencilFail, stencilDepthFail, stencilPass,
        stencilWriteMask;
    int32_t polygonOffsetFill;
    float polygonOffsetFactor, polygonOffsetUnits;
    float clearColor[4];
    float clearDepth;
    int32_t clearStencil;
};

struct GLCapturedShader
{
    uint32_t type = 0;
    std::string source;
};

struct GLCapturedUniform
{
    std::string name;   // an array's elements are entries of their own, "name[i]"
    uint32_t type = 0;
};

struct GLCapturedAttribute
{
    std::string name;
    int32_t location = -1;
};

struct GLCapturedProgram
{
    uint32_t id = 0;
    std::vector<GLCapturedShader> shaders;
    std::vector<GLCapturedAttribute> attributes;
    std::vector<GLCapturedUniform> uniforms;
};

struct GLCapturedTextureLevel
{
    int32_t level = 0;
    uint32_t internalFormat = 0, format = 0, type = 0;
    int32_t width = 0, height = 0;
    uint8_t compressed = 0;
    int32_t unpackAlignment = 4;
    std::vector<uint8_t> data;   // empty: storage only
};

struct GLCapturedTexture
{
    uint32_t id = 0;
    std::vector<GLCapturedTextureLevel> levels;
    int32_t minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
};

// One vertex attribute of a draw: tightly packed in the draw's data block, or a constant.
struct GLCapturedArray
{
    int32_t location = -1;
    uint8_t enabled = 0;
    int32_t size = 0;
    uint32_t type = 0;
    uint8_t normalized = 0;
    uint32_t offset = 0;
    float constant[4] = {};
};

struct GLCapturedBinding
{
    uint32_t unit = 0;
    uint32_t texture = 0;
};

struct GLCapturedEvent
{
    uint32_t clearMask = 0;   // a clear when non-zero, else a draw
    GLFrameState state = {};
    uint32_t program = 0;
    uint32_t mode = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;   // 0: drawn as arrays
    uint32_t block = 0;        // vertex data, then 16-bit indices from indexOffset
    uint32_t indexOffset = 0;
    uint8_t upload = 0;        // the block's data changed since its sources were last drawn from
    std::vector<GLCapturedArray> arrays;
    std::vector<uint32_t> uniformWords;   // every uniform of the program in order, 4-byte words
    std::vector<GLCapturedBinding> textures;
};

struct GLCapturedFrames
{
    int32_t width = 0, height = 0;
    // The player's framebuffer: its renderbuffers' internal formats, 0 for none attached; a
    // packed depth and stencil buffer names the same format for both.
    uint32_t colorFormat = 0, depthFormat = 0, stencilFormat = 0;
    std::vector<GLCapturedProgram> programs;
    std::vector<GLCapturedTexture> textures;
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<std::vector<GLCapturedEvent>> frames;
};

enum GLFrameRecord : uint8_t
{
    kGLFrameSize = 1,
    kGLFrameProgram = 2,
    kGLFrameTexture = 3,
    kGLFrameBlock = 4,
    kGLFrameStart = 5,
    kGLFrameClear = 6,
    kGLFrameDraw = 7
};

// The number of 4-byte words a uniform of this GL type holds; 0 for a type not replayed.
uint32_t GLUniformWords(uint32_t type);
bool GLUniformIsInteger(uint32_t type);
// Bytes of one component of a vertex array of this GL type.
uint32_t GLTypeBytes(uint32_t type);
// Bytes of an image of this format and type whose rows are padded to the unpack alignment.
size_t GLImageBytes(int32_t width, int32_t height, uint32_t format, uint32_t type, int32_t alignment);

bool ReadGLCapturedFrames(const std::string& path, GLCapturedFrames& frames, std::string& error);
