#pragma once
// Parsing shader texts into parse trees.

#include <cstddef>
#include <memory>
#include <string>

#include "External/tintscape/Library/ParseTree.h"
#include "External/tintscape/Library/ShaderErrors.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace Tintscape
{
// The renderer that chooses sub-programs (the device's renderer ID).
enum
{
    kRendererOpenGL = 0,
    kRendererD3D9 = 1,
    kRendererD3D11 = 2,
    kRendererPS3 = 3,
    kRendererNull = 5,
    kRendererXbox360 = 6,
    kRendererGLES = kGfxRendererOpenGLES,
    kRendererGLES20 = kGfxRendererOpenGLES20,
    kRendererFlash = 9,
    kRendererGLES20Desktop = 10,
};

// The tree of the text, or null after a syntax error (reported to errors).
std::unique_ptr<ParserShader> ParseShaderText(const char* text, size_t length, int renderer, ShaderErrors& errors);

// Whether a named sub-program is left out on this renderer (false for a null name).
bool IsRendererExcluded(int renderer, const char* name);

// The name of the shader being parsed or built, for messages.
extern std::string CurrentShaderName;
} // namespace Tintscape
