#pragma once
// An ES 2 context with the ES 2 device as the global device, the shader and
// material classes registered and a persistent manager for file loading.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

class ShaderAssetTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A run-time shader with the text parsed.
    Shader* MakeShader(const std::string& text);
    // A script mapper in its manager slot, with the shaders entered under their names.
    ScriptMapper& MakeScriptMapper(const std::vector<Shader*>& shaders);
    template<class T>
    T* Track(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    // A folder of its own for files of one test.
    std::string TestFolder();
    // A new GL context in place of the current one: every GL object the device made is gone.
    void ReplaceGLContext();

    std::unique_ptr<GfxDevice> device;

private:
    GLContextFixture m_GL;
    std::vector<int> m_Objects;
};

// A solid-colour shader named "Test/Solid" with a colour property, a texture
// property and a float.
extern const char* const kSolidShaderText;
