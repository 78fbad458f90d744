/*
 * Turns a packed atlas image and shader text into engine objects. Each function creates its object
 * through the engine's factory and returns a reference; nothing here deletes it. The texture and
 * shader come first, since the material is built from both.
 */
#include "tools/atlasmaker/AtlasAssets.h"

#include <algorithm>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace atlasmaker
{
namespace
{
// The cast is unchecked: it relies on the factory making a T for T's own class ID.
template<class T>
T& NewObject()
{
    return *static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}
}

Texture2D& NewAtlasTexture(const Image& image, const std::string& name)
{
    Texture2D& texture = NewObject<Texture2D>();
    texture.SetName(name.c_str());
    texture.InitTexture(image.width, image.height, kTexFormatRGBA32);
    texture.SetWrapMode(1);
    uint8_t* data = texture.GetRawImageData();
    const size_t row = size_t(image.width) * 4;
    // The image counts rows from the top and the texture from the bottom, so with a height of 4,
    // row 0 lands in row 3.
    for (int y = 0; y < image.height; ++y)
        std::copy(image.rgba.begin() + y * row, image.rgba.begin() + (y + 1) * row, data + (image.height - 1 - y) * row);
    return texture;
}

Shader& NewKitShader(const std::string& shaderText, const std::string& name)
{
    Shader& shader = NewObject<Shader>();
    shader.SetName(name.c_str());
    shader.SetScriptText(shaderText, true);
    return shader;
}

Material& NewAtlasMaterial(Shader& shader, Texture2D& texture, const std::string& name)
{
    Material& material = NewObject<Material>();
    material.SetName(name.c_str());
    material.SetShader(&shader);
    material.SetTexture(GetPropertyNameID("_MainTex"), &texture);
    return material;
}
}
