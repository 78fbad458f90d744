/*
 * Checks shaders as assets: parsing their text, falling back to shared magenta data when they
 * cannot run, finding passes and sub-shaders by tag, the name map, and the built-in resources
 * file. Setting a script or using a loaded shader leads to a parse, which gives the shader either
 * data of its own or the shared default. Names inside shader text are resolved through the script
 * mapper, so a test with Fallback or UsePass fills the mapper before it makes the dependent
 * shader. Console lines are collected in one global list that a test clears before recording.
 */
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <filesystem>

#include "Runtime/Utilities/Word.h"

#include "External/tintscape/Library/IntShader.h"
#include "External/tintscape/Library/Pass.h"
#include "External/tintscape/Library/ParseTree.h"
#include "External/tintscape/Library/PropertySheet.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/tests/ShaderTestFixture.h"
#include "tests/fixtures/LogCapture.h"
#include "tools/defaultresources/DefaultResourcesFixture.h"

namespace
{
// The console callback is a plain function without a context argument, so the lines it records go
// to a global.
std::vector<std::string> g_Console;
void RecordConsole(int kind, const char* format, va_list args)
{
    g_Console.push_back(VFormat(format, args));
}

// The text is valid, but its pass needs a GPU program, so whether the shader is supported depends
// on the device.
const char* const kNeedsProgramsText =
    "Shader \"Test/NeedsPrograms\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLSL\" } } } } }";

// The first pass has no LightMode, and the other two spell the tag or its value in unusual case,
// so a case-sensitive search would miss them.
const char* const kShadowText =
    "Shader \"Test/Shadows\" {\n"
    " SubShader { Tags { \"RenderType\"=\"Opaque\" }\n"
    "  Pass { Color (1,1,1,1) }\n"
    "  Pass { Tags { \"LightMode\" = \"shadowcaster\" } Color (0,0,0,1) }\n"
    "  Pass { Tags { \"LIGHTMODE\" = \"ShadowCollector\" } Color (0,0,0,1) } } }";
}

TEST_F(ShaderAssetTest, TextGivesItsOwnShaderAndABrokenOneFallsBackToTheMagentaDefault)
{
    Shader* shader = MakeShader(kSolidShaderText);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ("Test/Solid", shader->GetName());
    EXPECT_EQ(1, shader->GetPassCount());
    EXPECT_EQ(2000, shader->GetRenderQueue());

    SetConsolePrintCallback(&RecordConsole);
    g_Console.clear();
    // The call fails, yet the shader still takes the new name from the broken text.
    EXPECT_FALSE(shader->SetScript("Shader \"Test/Broken\" { SubShader { Pass { Blend Nonsense } } }"));
    // Removed before the first ASSERT, which could leave the test with the callback still
    // installed.
    SetConsolePrintCallback(nullptr);
    EXPECT_STREQ("Test/Broken", shader->GetName());
    ASSERT_FALSE(g_Console.empty());
    // Only the last line is compared, as the parse may print messages of its own before it.
    EXPECT_EQ("Unsupported: Test/Broken\n", g_Console.back());

    // The shared default: one pass, culling off, a stage that draws the constant magenta.
    Tintscape::IntShader* data = shader->GetShaderLabShader();
    ASSERT_NE(nullptr, data);
    // Equal pointers: the broken shader uses the default shader's data itself, not a copy.
    EXPECT_EQ(data, Shader::GetDefault()->GetShaderLabShader());
    ASSERT_EQ(1, data->GetSubShaderCount());
    Tintscape::Pass* pass = data->GetSubShader(0).GetPass(0);
    ASSERT_EQ(1u, pass->stages.size());
    // No property sheet is passed, so the magenta has to be stored in the stage.
    Vector4f magenta = pass->stages[0].constantColor.Get(nullptr);
    EXPECT_EQ(Vector4f(1, 0, 1, 1), magenta);

    // Valid again: its own data, with the newly declared name.
    EXPECT_TRUE(shader->SetScript(std::string(kSolidShaderText)));
    EXPECT_NE(data, shader->GetShaderLabShader());
}

TEST_F(ShaderAssetTest, ShadowPassesAreFoundByLightModeIgnoringCase)
{
    Shader* shadows = MakeShader(kShadowText);
    ASSERT_TRUE(shadows->IsSupported());
    Tintscape::SubShader& sub = shadows->GetShaderLabShader()->GetSubShader(0);
    EXPECT_EQ(sub.GetPass(1), shadows->GetShadowCasterPass());
    EXPECT_EQ(sub.GetPass(2), shadows->GetShadowCollectorPass());

    Shader* plain = MakeShader(kSolidShaderText);
    EXPECT_EQ(nullptr, plain->GetShadowCasterPass());
    EXPECT_EQ(nullptr, plain->GetShadowCollectorPass());

    const int renderType = Tintscape::GetTagID("RenderType");
    EXPECT_EQ(0, shadows->FindSubShaderWithTagValue(renderType, Tintscape::GetTagID("Opaque")));
    EXPECT_EQ(-1, shadows->FindSubShaderWithTagValue(renderType, Tintscape::GetTagID("Transparent")));
    // A tag that no sub-shader has must not match even with the value 0, which could be taken for
    // a missing tag.
    EXPECT_EQ(-1, shadows->FindSubShaderWithTagValue(Tintscape::GetTagID("NoSuchTag"), 0));

    // Read on the loading thread and not parsed yet: the tag lookup parses it first.
    Shader* loaded = Track(NewTestObject<Shader>());
    loaded->AssignScriptText(kShadowText);
    // Ends the load without parsing, which leaves the shader marked for a later parse.
    loaded->FinishLoadingThreadRead();
    ASSERT_TRUE(loaded->GetNeedsParsing());
    EXPECT_EQ(0, loaded->FindSubShaderWithTagValue(renderType, Tintscape::GetTagID("Opaque")));
    EXPECT_FALSE(loaded->GetNeedsParsing());
}

TEST_F(ShaderAssetTest, ProgramsTheDeviceCannotMakeLeaveTheShaderUnsupported)
{
    // No GPU program creator is installed here, so the pass cannot run.
    SetConsolePrintCallback(&RecordConsole);
    g_Console.clear();
    Shader* shader = MakeShader(kNeedsProgramsText);
    SetConsolePrintCallback(nullptr);
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_STREQ("Test/NeedsPrograms", shader->GetName());
    // The whole list is compared, so one unsupported shader prints exactly this line.
    EXPECT_EQ(std::vector<std::string>{"Unsupported: Test/NeedsPrograms\n"}, g_Console);

    // Two parses in a row: the first own data is freed, the shared data never is.
    Tintscape::IntShader* shared = shader->GetShaderLabShader();
    shader->SetScript(kSolidShaderText);
    shader->SetScript(kShadowText);
    // Unsupported again, so the shader must return to the very data it had at first.
    shader->SetScript(kNeedsProgramsText);
    EXPECT_EQ(shared, shader->GetShaderLabShader());
    // Reads the shared data after the parses; had one of them freed it, this would touch freed
    // memory.
    EXPECT_EQ(1, shared->GetSubShaderCount());
}

TEST_F(ShaderAssetTest, ScriptMapperFindsByNameThroughOldNamesAndPrefersVisibleShaders)
{
    Shader* specular = MakeShader("Shader \"Specular\" { SubShader { Pass { } } }");
    // The variable hidden carries no hide flags; only later gets them. The three shaders share one
    // name, so the lookup has to choose between them.
    Shader* hidden = MakeShader("Shader \"Twice\" { SubShader { Pass { } } }");
    Shader* visible = MakeShader("Shader \"Twice\" { SubShader { Pass { } } }");
    Shader* later = MakeShader("Shader \"Twice\" { SubShader { Pass { } } }");
    later->SetHideFlags(kHideInHierarchy | kDontSave | kNotEditable);
    ScriptMapper& mapper = MakeScriptMapper({specular, hidden, visible, later});

    EXPECT_EQ(specular, mapper.FindShader("Specular"));
    // An old name counts with its leading space: " Glossy" leads to "Specular", while "Glossy"
    // finds nothing.
    EXPECT_EQ(specular, mapper.FindShader(" Glossy"));
    EXPECT_EQ(nullptr, mapper.FindShader("Glossy"));
    EXPECT_EQ(nullptr, mapper.FindShader(" Diffuse (fast)"));
    // The highest instance ID wins unless it carries all three hidden flags.
    EXPECT_EQ(visible, mapper.FindShader("Twice"));

    // Destroyed shaders are skipped; run-time shaders leave the map as they go.
    DestroyOneObject(visible);
    DestroyOneObject(hidden);
    // The hide flags only put a shader behind the others; with those destroyed, it is found.
    EXPECT_EQ(later, mapper.FindShader("Twice"));
    EXPECT_TRUE(mapper.RemoveShader(later));
    EXPECT_EQ(nullptr, mapper.FindShader("Twice"));

    // The library finds fallbacks through the mapper.
    int id = -1;
    EXPECT_EQ(specular->GetShaderLabShader(), FindParsedShaderByName("Specular", &id));
    EXPECT_EQ(specular->GetInstanceID(), id);
    EXPECT_EQ(nullptr, FindParsedShaderByName("Missing", &id));
    // A miss sets the ID to 0, so a caller does not keep the one from an earlier hit.
    EXPECT_EQ(0, id);
}

TEST_F(ShaderAssetTest, ScriptMapperReadKeepsTheFirstNameOfAReferenceAndRebuildsItsIndex)
{
    Shader* a = MakeShader("Shader \"A\" { SubShader { Pass { } } }");
    Shader* b = MakeShader("Shader \"B\" { SubShader { Pass { } } }");
    ScriptMapper& source = MakeScriptMapper({a, b});
    std::vector<uint8_t> bytes = WriteObjectBytes(source);
    // A third pair repeating b's reference under another name.
    const int32_t count = 3;
    // The number of pairs is the first thing in the bytes; it goes from 2 to 3.
    std::memcpy(bytes.data(), &count, 4);
    // The last word is the name's length, 5. The pair can simply be appended because the list of
    // pairs is the last thing written.
    const int32_t pair[] = {b->GetInstanceID(), 0, 5};
    bytes.insert(bytes.end(), (const uint8_t*)pair, (const uint8_t*)(pair + 3));
    // Five characters and three zeros make 8 bytes, as strings are padded to a multiple of four.
    bytes.insert(bytes.end(), {'O', 't', 'h', 'e', 'r', 0, 0, 0});

    ScriptMapper* read = Track(NewTestObject<ScriptMapper>());
    EXPECT_EQ(bytes.size(), ReadObjectBytes(*read, bytes));
    // Three pairs were read, but the reference is the key, so b keeps its first name and two
    // entries remain.
    EXPECT_EQ(2u, read->GetShaders().GetObjectToName().size());
    EXPECT_EQ(b, read->FindShader("B"));
    EXPECT_EQ(a, read->FindShader("A"));
    EXPECT_EQ(nullptr, read->FindShader("Other"));
}

TEST_F(ShaderAssetTest, FallbackAndUsePassResolveThroughTheMapper)
{
    Shader* base = MakeShader("Shader \"Base\" { SubShader { Pass { Name \"MAIN\" Color (0,1,0,1) } } }");
    // Filled before the next shader is made, because the names in its text are looked up during
    // the parse.
    MakeScriptMapper({base});
    Shader* user = MakeShader("Shader \"User\" { SubShader { UsePass \"Base/MAIN\" } Fallback \"Base\" }");
    ASSERT_TRUE(user->IsSupported());
    EXPECT_EQ(1, user->GetPassCount());
    // UsePass shares the other shader's pass object and makes no copy. The user therefore depends
    // on base, and records its instance ID in usedShaders.
    EXPECT_EQ(base->GetShaderLabShader()->GetSubShader(0).GetPass(0), user->GetShaderLabShader()->GetSubShader(0).GetPass(0));
    const std::vector<int>& used = user->GetShaderLabShader()->usedShaders;
    EXPECT_NE(used.end(), std::find(used.begin(), used.end(), base->GetInstanceID()));
}

TEST_F(ShaderAssetTest, BuiltinShadersAndMaterialsOfTheResourcesFileLoadAndRun)
{
    std::string file = TestFolder() + "/orvex default resources";
    ASSERT_TRUE(WriteDefaultResourcesFile(file, BuiltinShadingResourceEntries()));
    BuiltinResourceTable& table = GetBuiltinResourceTable();
    // The table is global, so it is emptied before and after the test to keep other tests' entries
    // and these apart.
    table.Clear();
    // Leads the fixed library path to the file just written; this has to be in place before the
    // built-in resources are set up.
    GetPersistentManager().SetPathRemap("library/orvex default resources", file);
    InitializeBuiltinResources();

    struct Case { const char* material; const char* shader; int queue; };
    const Case cases[] = {
        {"Default-Diffuse.mat", "Diffuse", 2000},
        {"Default-Particle.mat", "Particles/Alpha Blended", 3000},
        {"Arial.ttf", "GUI/Text Shader", 3000},
    };
    // Captures from here on, so the check for an empty log covers the loading and the passes of
    // all shaders and materials below.
    LogCapture log;
    // Every shader row loads by its file name, is supported and runs its passes.
    std::vector<std::string> names;
    for (const BuiltinShaderText& builtin : BuiltinShaderTexts())
    {
        const std::string fileName = std::string(builtin.fileName) + ".shader";
        Shader* shader = GetBuiltinResource<Shader>(fileName.c_str());
        ASSERT_NE(nullptr, shader) << fileName;
        Track(shader);
        EXPECT_TRUE(shader->IsSupported()) << fileName;
        // The default shader is supported too, so without this check it could hide a shader that
        // failed to load.
        EXPECT_NE(Shader::GetDefault(), shader) << fileName;
        names.push_back(shader->GetName());
        Material* material = Track(Material::CreateMaterial(*shader, 0));
        ASSERT_GT(material->GetPassCount(), 0) << fileName;
        for (int pass = 0; pass < material->GetPassCount(); ++pass)
            EXPECT_NE(nullptr, material->SetPass(pass, 0)) << fileName << " pass " << pass;
    }
    // Each answers to a name of its own.
    std::sort(names.begin(), names.end());
    // After the sort equal names are neighbours, so reaching the end means that there are no
    // duplicates.
    EXPECT_EQ(names.end(), std::adjacent_find(names.begin(), names.end()));
    // The number of built-in shaders; it has to change when one is added or removed.
    EXPECT_EQ(64u, names.size());

    Shader* diffuse = GetBuiltinResource<Shader>("Normal-Diffuse.shader");
    ASSERT_NE(nullptr, diffuse);
    Track(diffuse);
    EXPECT_TRUE(diffuse->IsPersistent());
    EXPECT_STREQ("Diffuse", diffuse->GetName());
    // The shader answers with the name from its text, while the base class keeps the file name
    // under which the resource is found.
    EXPECT_STREQ("Normal-Diffuse", diffuse->NamedObject::GetName());
    const Tintscape::PropertySheet& defaults = diffuse->GetDefaultProperties();
    EXPECT_TRUE(defaults.HasProperty(GetPropertyNameID("_MainTex")));
    EXPECT_TRUE(defaults.IsColor(GetPropertyNameID("_Color")));

    for (const Case& c : cases)
    {
        Material* material = GetBuiltinMaterial(c.material);
        ASSERT_NE(nullptr, material) << c.material;
        Track(material);
        Shader* shader = material->GetShader();
        Track(shader);
        EXPECT_STREQ(c.shader, shader->GetName());
        EXPECT_TRUE(shader->IsSupported()) << c.shader;
        EXPECT_EQ(c.queue, material->GetActualRenderQueue()) << c.material;
        EXPECT_EQ(1, material->GetPassCount()) << c.material;
        EXPECT_NE(nullptr, material->SetPass(0, 0)) << c.material;
    }
    // The conditional keeps front() from being called on an empty list.
    EXPECT_TRUE(log.Empty()) << (log.Empty() ? "" : log.Entries().front().message);

    // A renderer without a material gets its own copy of the default diffuse one.
    Material* owner = Track(NewTestObject<Material>());
    Material* copy = Material::GetInstantiatedMaterial(nullptr, owner, true);
    ASSERT_NE(nullptr, copy);
    Track(copy);
    EXPECT_STREQ("Default-Diffuse (Instance)", copy->GetName());
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), copy->GetColor(GetPropertyNameID("_Color")));
    table.Clear();
    GetPersistentManager().SetPathRemap("library/orvex default resources", "");
    // The file's parent is the test folder, so the folder goes with everything in it.
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
