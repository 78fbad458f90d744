/*
 * Sets up and takes down the surroundings in which shader tests run: object classes, a persistent
 * manager, a GL context and the device on top of it. Objects go through Track, which stores
 * instance IDs, and TearDown destroys them while device and context still exist. Only then do the
 * device and finally the context go.
 */
#include "Runtime/Shaders/tests/ShaderTestFixture.h"
#include "Runtime/Shaders/ProceduralMaterial.h"

#include <filesystem>
#include <unistd.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"

const char* const kSolidShaderText =
    "Shader \"Test/Solid\" {\n"
    " Properties { _Color (\"Main Color\", Color) = (1,0.5,0.25,1) _MainTex (\"Base\", 2D) = \"white\" {}\n"
    "   _Shininess (\"Shininess\", Range(0,1)) = 0.7 }\n"
    " SubShader { Pass { SetTexture [_MainTex] { constantColor [_Color] combine constant } } }\n"
    "}\n";

void RegisterTestClassCallbacks()
{
    RegisterClass<Shader>();
    RegisterClass<Material>();
    // Not in the player's class list; registered here to be made and read in tests.
    RegisterClass<ProceduralMaterial>();
    RegisterClass<ScriptMapper>();
    RegisterClass<Texture2D>();
    RegisterClass<RenderTexture>();
    RegisterClass<Cubemap>();
    RegisterClass<ResourceManager>();
}

void ShaderAssetTest::SetUp()
{
    EnsureObjectModelInitialized();
    // The persistent manager is made by the first test of the process and shared by the later
    // ones; TearDown leaves it in place.
    static bool s_PersistentManager = false;
    if (!s_PersistentManager)
    {
        s_PersistentManager = true;
        new PathNamePersistentManager(0, 2);
    }
    // A failed assertion returns from SetUp here, so no device is created without a context.
    ASSERT_TRUE(m_GL.Create(kEAGLRenderingAPIOpenGLES2));
    device.reset(CreateGfxDeviceGLES20());
    SetGfxDevice(device.get());
}

void ShaderAssetTest::ReplaceGLContext()
{
    // The device object stays the same and remains the global one; only the context beneath it
    // changes.
    m_GL.Destroy();
    ASSERT_TRUE(m_GL.Create(kEAGLRenderingAPIOpenGLES2));
}

void ShaderAssetTest::TearDown()
{
    // Newest first, so a mapper goes before the shaders entered in it. Looking up by ID skips
    // objects the test has already destroyed.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroyOneObject(object);
    // The mapper was tracked and is destroyed by now, so its slot must not keep the old pointer.
    SetManagerByIndex(ManagerContext::kScriptMapper, nullptr);
    if (Material* material = Material::GetDefault())
        DestroyOneObject(material);
    if (Shader* shader = Shader::GetDefault())
        DestroyOneObject(shader);
    Shader::CleanupEmptyShaderData();
    // The global pointer is cleared before its device is deleted, so it never refers to a dead
    // one.
    SetGfxDevice(nullptr);
    device.reset();
    m_GL.Destroy();
}

Shader* ShaderAssetTest::MakeShader(const std::string& text)
{
    Shader* shader = Track(NewTestObject<Shader>());
    shader->SetScript(text);
    return shader;
}

ScriptMapper& ShaderAssetTest::MakeScriptMapper(const std::vector<Shader*>& shaders)
{
    ScriptMapper* mapper = Track(NewTestObject<ScriptMapper>());
    for (Shader* shader : shaders)
        mapper->AddShader(shader);
    SetManagerByIndex(ManagerContext::kScriptMapper, mapper);
    return *mapper;
}

std::string ShaderAssetTest::TestFolder()
{
    static int counter = 0;
    // Process ID and counter keep folders apart, both between parallel test processes and within
    // one: the second call in process 4321 gives a name ending in 4321-2.
    std::string folder = (std::filesystem::temp_directory_path() /
                          ("orvex-shaders-" + std::to_string(getpid()) + "-" + std::to_string(++counter)))
                             .string();
    std::filesystem::create_directories(folder);
    return folder;
}
