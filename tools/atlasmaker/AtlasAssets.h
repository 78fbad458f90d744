#pragma once
// The engine objects of a packed atlas, for writers of bundles and fixtures: its texture
// and the material that draws it with one of the widget kit's shaders.

#include <string>

#include "tools/atlasmaker/AtlasMaker.h"

class Material;
class Shader;
class Texture2D;

namespace atlasmaker
{
// A clamped, bilinear RGBA texture of the image (its rows stored from the bottom up).
Texture2D& NewAtlasTexture(const Image& image, const std::string& name);

// The kit's shader from its text (such as managed/ui-kit/shaders/TransparentColored.shader).
Shader& NewKitShader(const std::string& shaderText, const std::string& name);

// The atlas material: the shader with the texture as its main texture.
Material& NewAtlasMaterial(Shader& shader, Texture2D& texture, const std::string& name);
}
