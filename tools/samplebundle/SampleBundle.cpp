#include "tools/samplebundle/SampleBundle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "External/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/ImageDecoder.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerClassList.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/atlasmaker/AtlasAssets.h"
#include "tools/bundlefiles/BundleFiles.h"
#include "tools/defaultresources/BuiltinSkin.h"
#include "tools/scenewriter/ManagedSceneWriter.h"
#include "tools/scenewriter/PlacedFiles.h"

const char* const kSampleLevelOneObject = "Level1Object";
const ColorRGBAf kSampleAmbientLight(0.2F, 0.2F, 0.2F, 1);
const ColorRGBAf kSampleLevelOneAmbientLight(0.1F, 0.3F, 0.5F, 1);
const int kSampleLevelOneLightmapIndex = 0;
const ColorRGBAf kSampleBlockColor(0.8F, 0.8F, 0.8F, 1);
const Vector3f kSampleBlockPosition(-1.6F, 1.8F, 0);
const float kSampleBlockSize = 1.6F;
const float kSampleSunIntensity = 0.6F;
const Vector3f kSampleWalkerPosition(2.0F, 3.2F, 0);
const Vector3f kSampleStandingWalkerPosition(-2.5F, 5.0F, 0);
const int kSampleCameraPathID = 112;
const int kSampleScreenLayer = 8;

std::vector<std::string> SampleAssemblyNames(const std::string& scriptAssembly)
{
    // Engine, editor (absent from a player), the game's assemblies with the widget kit and
    // the movie player (where the bundle has them), then the level's scripts.
    std::vector<std::string> names = { "OrvexEngine.dll", "OrvexEditor.dll", "OrvexGameFirstPass.dll",
                                       "OrvexGameScripts.dll", "OrvexSwfPlayer.dll" };
    if (std::find(names.begin(), names.end(), scriptAssembly) == names.end())
        names.push_back(scriptAssembly);
    return names;
}
const Vector3f kSampleCameraPosition(0, 0, -10);
const ColorRGBAf kSampleBackgroundColor(0.2F, 0.3F, 0.5F, 1);
// Shining along +x and 30 degrees down.
const Vector3f kSampleSunEulerAngles(30, 90, 0);
const Vector3f kSampleLampPosition(3, -1.5F, -2.5F);
const ColorRGBAf kSampleLampColor(1, 0.6F, 0.3F, 1);
const float kSampleLampRange = 5;
const SampleDrawnObject kSampleDrawnObjects[3] = {
    { true, false, false, kSampleBlockPosition, Vector3f(0, 45, 0),
      Vector3f(kSampleBlockSize, kSampleBlockSize, kSampleBlockSize), kSampleBlockColor },
    { true, true, true, Vector3f(1.2F, -0.8F, 0), Vector3f(20, 30, 0), Vector3f(2, 2, 2), ColorRGBAf(1, 1, 1, 1) },
    { false, false, false, Vector3f(0, -3, 2), Vector3f(0, 0, 0), Vector3f(10, 1, 10), ColorRGBAf(0.55F, 0.6F, 0.5F, 1) },
};

namespace
{
// Texture times vertex lighting, doubled: the scene's ambient and its lights.
const char kSampleDiffuseShader[] =
    "Shader \"Sample/Diffuse\" {\n"
    "  Properties { _Color (\"Main Color\", Color) = (1,1,1,1) _MainTex (\"Base (RGB)\", 2D) = \"white\" {} }\n"
    "  SubShader { Tags { \"RenderType\"=\"Opaque\" }\n"
    "    Pass { Tags { \"LightMode\" = \"Vertex\" }\n"
    "      Material { Diffuse [_Color] Ambient [_Color] } Lighting On\n"
    "      SetTexture [_MainTex] { combine texture * primary DOUBLE, texture * primary } } }\n"
    "}\n";

typedef PlacedFile FileContents;

void PlaceObject(FileContents& file, int pathID, Object& object)
{
    file.Place(pathID, object);
}

// An object of the file's first external file.
void PlaceOutside(FileContents& file, int pathID, Object& object)
{
    file.PlaceOutside(pathID, object);
}

using bundlefiles::AddGameObject;
using bundlefiles::AddScript;
using bundlefiles::NewObject;
using bundlefiles::NewScript;

MonoScript& NewScript(const SampleBundleOptions& options)
{
    return NewScript(options.scriptClass, options.scriptAssembly);
}

// The camera that draws the first level: tagged "MainCamera", ten units in
// front of the origin, clearing to a solid colour.
void AddSampleCamera(FileContents& file, const SampleBundleOptions& options)
{
    GameObject& go = AddGameObject(file, "Main Camera", 110);
    go.SetTag(kMainCameraTag);
    go.GetTransform().SetPosition(kSampleCameraPosition);
    const std::vector<int>& omitted = options.omittedPathIDs;
    if (std::find(omitted.begin(), omitted.end(), kSampleCameraPathID) != omitted.end())
        return;
    Camera& camera = *static_cast<Camera*>(AddComponent(go, ClassID(Camera)));
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(kSampleBackgroundColor);
    camera.SetCullingMask(~(1U << kSampleScreenLayer));
    PlaceObject(file, kSampleCameraPathID, camera);
}

// The screen of sprite buttons: its camera draws only the screen's layer, over the level,
// orthographic with size 1 (the screen root's scale fits the screen's height into that).
// The screen's script builds the widgets (and gives the camera the kit's dispatcher) in this
// process's managed runtime; camera and screen are stored with their script fields, from
// path ID 200 on, and the scripts they run go into the shared-assets file.
bool AddSampleScreen(FileContents& file, FileContents& shared, std::string& error)
{
    GameObject& cameraObject = CreateGameObjectWithComponents("Screen Camera", "Transform", nullptr);
    cameraObject.SetLayer(kSampleScreenLayer);
    cameraObject.GetTransform().SetPosition(Vector3f(0, 0, -10));
    Camera& camera = *static_cast<Camera*>(AddComponent(cameraObject, ClassID(Camera)));
    camera.SetClearFlags(kClearDepthOnly);
    camera.SetCullingMask(1U << kSampleScreenLayer);
    camera.SetDepth(1);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(1);
    camera.SetNear(1);
    camera.SetFar(20);
    std::vector<GameObject*> roots;
    if (!RunSceneBuilder("SampleSpriteScreen", "Build", roots, error))
        return false;
    const std::vector<Object*> objects = CollectSceneHierarchy(roots);
    file.PlaceAll(200, objects);
    int scriptID = 60;
    for (MonoScript* script : CollectSceneScripts(objects))
    {
        PlaceObject(shared, scriptID, *script);
        PlaceOutside(file, scriptID++, *script);
    }
    return true;
}

bool StoreSampleScreen(ResourceManager* resources, FileContents& mainData, FileContents& shared, std::string& error)
{
    if (resources == nullptr)
    {
        error = "no resource manager for the screen's atlas";
        return false;
    }
    // The builder loads the atlas material from the resources being written.
    SetManagerByIndex(ManagerContext::kResourceManager, resources);
    return AddSampleScreen(mainData, shared, error);
}

// The managed runtime runs here for the sprite screen's and the built-in skin's builders and to
// store the script fields of the levels' scripts, when the data folder's "Managed" holds the
// engine's assembly (and the class library the runtime cannot start without).
bool WantsScriptRuntime(const std::string& dataFolder, const SampleBundleOptions& options)
{
    const std::string managed = AppendPathName(dataFolder, "Managed");
    return options.storeSpriteScreen || (IsFileCreated(AppendPathName(managed, "mscorlib.dll")) &&
                                         IsFileCreated(AppendPathName(managed, "OrvexEngine.dll")));
}

bool StartScriptRuntime(const std::string& dataFolder, const SampleBundleOptions& options, std::string& error)
{
    ManagedWritingOptions writing;
    writing.dataFolder = dataFolder;
    writing.assemblyNames = SampleAssemblyNames(options.scriptAssembly);
    return StartManagedWriting(writing, error);
}

// The levels' script components get instances of their classes, so that they are stored with
// their fields. Each script of the bundle's assemblies that stays without is named: its
// assembly is not in the data folder yet, or does not hold the class.
void StoreScriptFields(const std::vector<const FileContents*>& files, const std::string& dataFolder,
                       const SampleBundleOptions& options)
{
    std::vector<Object*> objects;
    for (const FileContents* file : files)
        for (const auto& entry : file->objects)
            objects.push_back(entry.second);
    std::vector<MonoScript*> unresolved;
    InstantiateScriptComponents(objects, unresolved);
    const std::vector<std::string> listed = SampleAssemblyNames(options.scriptAssembly);
    std::vector<std::string> named;
    for (MonoScript* script : unresolved)
    {
        const std::string assembly = "Managed/" + script->GetAssemblyName();
        const std::string what = bundlefiles::QualifiedClassName(*script) + " of " + assembly;
        if (std::find(listed.begin(), listed.end(), script->GetAssemblyName()) == listed.end() ||
            std::find(named.begin(), named.end(), what) != named.end())
            continue;
        named.push_back(what);
        const bool there = IsFileCreated(AppendPathName(dataFolder, assembly));
        std::fprintf(stderr, "orvex-samplebundle: the script %s is stored without its fields: %s\n",
                     bundlefiles::QualifiedClassName(*script).c_str(),
                     (there ? assembly + " has no such class" : assembly + " is not in " + dataFolder + " yet").c_str());
    }
}

// The screen-space movie layer: an orthographic camera with a screen pixel per stage
// pixel that draws after the main camera, clearing depth only and culling every layer,
// with the script that shows the sample button and text field on its stage.
void AddStageCameraLayer(FileContents& file, MonoScript& layer)
{
    GameObject& go = AddGameObject(file, "Stage Camera", 170);
    go.GetTransform().SetPosition(Vector3f(0, 0, -1000));
    Camera& camera = *static_cast<Camera*>(AddComponent(go, ClassID(Camera)));
    camera.SetClearFlags(kClearDepthOnly);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(480);
    camera.SetDepth(1);
    camera.SetCullingMask(0);
    PlaceObject(file, 172, camera);
    AddScript(file, go, layer, 173);
}

Mesh& NewMesh(const char* name, const SampleMeshGeometry& geometry)
{
    Mesh& mesh = NewObject<Mesh>();
    mesh.SetName(name);
    const uint32_t count = uint32_t(geometry.positions.size());
    mesh.SetVertices(geometry.positions.data(), count);
    mesh.SetNormals(geometry.normals.data(), count);
    mesh.SetUv(0, geometry.uvs.data(), count);
    mesh.SetTriangles(geometry.triangles.data(), uint32_t(geometry.triangles.size()), 0, false);
    mesh.RecalculateBounds();
    return mesh;
}

Texture2D& NewCheckerTexture()
{
    Texture2D& texture = NewObject<Texture2D>();
    texture.SetName("Sample Checker");
    int size = 0;
    const std::vector<uint8_t> pixels = SampleCheckerPixels(size);
    texture.InitTexture(size, size, kTexFormatRGBA32);
    std::copy(pixels.begin(), pixels.end(), texture.GetRawImageData());
    return texture;
}

Material& NewDiffuseMaterial(Shader& shader, const char* name, const ColorRGBAf& color, Texture2D* texture)
{
    Material& material = NewObject<Material>();
    material.SetName(name);
    material.SetShader(&shader);
    material.SetColor(GetPropertyNameID("_Color"), color);
    if (texture)
        material.SetTexture(GetPropertyNameID("_MainTex"), texture);
    return material;
}

void AddMeshRenderer(FileContents& file, GameObject& go, Mesh& mesh, Material& material, int pathID)
{
    MeshFilter& filter = *static_cast<MeshFilter*>(AddComponent(go, ClassID(MeshFilter)));
    filter.SetSharedMesh(PPtr<Mesh>(&mesh));
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponent(go, ClassID(MeshRenderer)));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Material>(&material), 0);
    PlaceObject(file, pathID, filter);
    PlaceObject(file, pathID + 1, renderer);
}

// The second level is lightmapped: its settings hold one lightmap (in its shared-assets
// file) and its object's renderer, which has no mesh and so draws nothing, uses it.
void AddLevelOneLightmap(FileContents& level, FileContents& shared, GameObject& go)
{
    Texture2D& lightmap = NewObject<Texture2D>();
    lightmap.SetName("Level1 Lightmap");
    lightmap.InitTexture(2, 2, kTexFormatRGBA32);
    // The texture's memory comes uninitialised: the file would hold whatever the heap had.
    std::fill_n(lightmap.GetRawImageData(), 2 * 2 * 4, uint8_t(0x80));
    PlaceObject(shared, 2, lightmap);
    PlaceOutside(level, 2, lightmap);
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponent(go, ClassID(MeshRenderer)));
    renderer.SetLightmapIndex(kSampleLevelOneLightmapIndex);
    PlaceObject(level, 5, renderer);
    LightmapSettings& settings = NewObject<LightmapSettings>();
    LightmapData slot;
    slot.m_Lightmap = PPtr<Texture2D>(&lightmap);
    settings.SetLightmaps({ slot });
    PlaceObject(level, 6, settings);
}

Light& AddLight(FileContents& file, const char* name, int pathID, int type, const ColorRGBAf& color, float intensity)
{
    GameObject& go = AddGameObject(file, name, pathID);
    Light& light = *static_cast<Light*>(AddComponent(go, ClassID(Light)));
    light.SetType(type);
    light.SetColor(color);
    light.SetIntensity(intensity);
    PlaceObject(file, pathID + 2, light);
    return light;
}

void Place(GameObject& go, const SampleDrawnObject& object)
{
    Transform& transform = go.GetTransform();
    transform.SetPosition(object.position);
    transform.SetLocalEulerAngles(object.eulerAngles);
    transform.SetLocalScale(object.scale);
}

// What the first level's camera looks at: a still block lit from the left
// (one face lit, one in ambient light only), a textured cube that its script
// turns, a ground plane, a directional and a point light. The level keeps
// the default render settings (their ambient light is kSampleAmbientLight).
void AddSampleScene(FileContents& file, GameObject& player, GameObject& ground, MonoScript& turner)
{
    Shader& shader = NewObject<Shader>();
    shader.SetName("Sample Diffuse");
    shader.SetScriptText(kSampleDiffuseShader, true);
    PlaceObject(file, 121, shader);
    Texture2D& checker = NewCheckerTexture();
    PlaceObject(file, 122, checker);
    Material& textured = NewDiffuseMaterial(shader, "Sample Textured", ColorRGBAf(1, 1, 1, 1), &checker);
    Material& block = NewDiffuseMaterial(shader, "Sample Block", kSampleDrawnObjects[0].color, nullptr);
    Material& floor = NewDiffuseMaterial(shader, "Sample Ground", kSampleDrawnObjects[2].color, nullptr);
    PlaceObject(file, 123, textured);
    PlaceObject(file, 124, block);
    PlaceObject(file, 125, floor);
    Mesh& cube = NewMesh("Sample Cube", SampleCubeGeometry());
    Mesh& plane = NewMesh("Sample Plane", SamplePlaneGeometry());
    PlaceObject(file, 126, cube);
    PlaceObject(file, 127, plane);

    Light& sun = AddLight(file, "Sun", 130, kLightDirectional, ColorRGBAf(1, 1, 1, 1), kSampleSunIntensity);
    sun.GetGameObject().GetTransform().SetLocalEulerAngles(kSampleSunEulerAngles);
    Light& lamp = AddLight(file, "Lamp", 133, kLightPoint, kSampleLampColor, 1.0F);
    lamp.SetRange(kSampleLampRange);
    lamp.GetGameObject().GetTransform().SetPosition(kSampleLampPosition);

    GameObject& stillBlock = AddGameObject(file, "Block", 140);
    Place(stillBlock, kSampleDrawnObjects[0]);
    AddMeshRenderer(file, stillBlock, cube, block, 142);

    Place(player, kSampleDrawnObjects[1]);
    AddMeshRenderer(file, player, cube, textured, 144);
    AddScript(file, player, turner, 146);

    Place(ground, kSampleDrawnObjects[2]);
    AddMeshRenderer(file, ground, plane, floor, 147);
}

void AddGlobalManagers(FileContents& file, const SampleBundleOptions& options)
{
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        int classID = GetManagerTable().m_ManagerClassIDs[slot];
        int pathID = slot + 1;
        if (pathID == options.replacedPathID)
            classID = options.replacementClassID;
        bool omitted = std::find(options.omittedPathIDs.begin(), options.omittedPathIDs.end(), pathID) !=
                       options.omittedPathIDs.end();
        if (classID == -1 || omitted)
            continue;
        // Not awoken: the Mono manager would load its assemblies.
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (!object)
            continue;
        object->Reset();
        object->SetName(Object::ClassIDToString(classID).c_str());
        if (BuildSettings* build = ObjectCast<BuildSettings>(object))
            build->levels = { "Assets/First.scene", "Assets/Second.scene" };
        if (MonoManager* mono = ObjectCast<MonoManager>(object))
            mono->GetAssemblyNames() = SampleAssemblyNames(options.scriptAssembly);
        PlaceObject(file, pathID, *object);
    }
}

using bundlefiles::ReadWholeFile;
using bundlefiles::TextObjectBytes;
using bundlefiles::AddRawResource;

// A sound a movie plays, as a clip in the movie's folder under the name its actions use:
// the WAV file's bytes, decompressed when loaded.
bool AddMovieSound(FileContents& shared, FileContents& mainData, ResourceManager& resources, const std::string& movie,
                   const std::string& sound, int pathID)
{
    std::string wav;
    if (!ReadWholeFile(std::string(ORVEX_SAMPLE_MOVIES) + "/" + movie + "/" + sound + ".wav", wav))
        return false;
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, kMemBaseObject, kCreateObjectDefault));
    const std::string path = movie + "/" + sound;
    clip->SetName(sound.c_str());
    clip->m_Type = AudioKit::kTypeWAV;
    clip->m_Stream = 0;
    clip->m_3D = false;
    clip->SetAudioData(reinterpret_cast<const uint8_t*>(wav.data()), wav.size());
    PlaceObject(shared, pathID, *clip);
    PlaceOutside(mainData, pathID, *clip);
    resources.m_Container.insert({ path, PPtr<Object>::FromInstanceID(clip->GetInstanceID()) });
    return true;
}

// The movie player's shaders and the sample movies (with their atlases) in the
// resources, at the paths the player looks them up under.
bool AddMovieResources(FileContents& shared, FileContents& mainData, ResourceManager& resources)
{
    int pathID = 10;
    for (const char* shader : { "Texture", "Colour", "Override", "Mask" })
    {
        std::string text;
        if (!ReadWholeFile(std::string(ORVEX_SWF_SHADERS) + "/" + shader + ".shader", text))
            return false;
        std::string path = ToLower(std::string("swfplayer/shaders/") + shader);
        AddRawResource(shared, mainData, resources, path, pathID++, ClassID(Shader), TextObjectBytes(shader, text));
    }
    for (const char* movie : { "walker", "button", "textfield" })
    {
        const std::string folder = std::string(ORVEX_SAMPLE_MOVIES) + "/" + movie + "/";
        std::string bytes, atlas;
        if (!ReadWholeFile(folder + movie + ".bytes", bytes) || !ReadWholeFile(folder + movie + "_atlas.png", atlas))
            return false;
        const std::string path = std::string(movie) + "/" + movie;
        AddRawResource(shared, mainData, resources, path, pathID++, ClassID(TextAsset), TextObjectBytes(movie, bytes));
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault));
        texture->SetName((path + "_atlas").c_str());
        uint8_t* temporary = nullptr;
        bool decoded = LoadPNGIntoTexture(*texture, reinterpret_cast<const uint8_t*>(atlas.data()), atlas.size(), false, &temporary);
        std::free(temporary);
        if (!decoded)
            return false;
        PlaceObject(shared, pathID, *texture);
        PlaceOutside(mainData, pathID++, *texture);
        resources.m_Container.insert({ path + "_atlas", PPtr<Object>::FromInstanceID(texture->GetInstanceID()) });
    }
    return AddMovieSound(shared, mainData, resources, "button", "click", pathID);
}

// The screen's language files: "key = value" lines, the file's name is the language's.
const char* const kSampleLanguages[][3] = {
    { "samplescreen/english", "English", "Greeting = Hello\nMenu = Language\n" },
    { "samplescreen/francais", "Francais", "Greeting = Bonjour\nMenu = Langue\n" },
};

// The screen's atlas (packed from the sprites by the atlas maker at build time) and its
// material with the kit's shader, in the resources where the screen's script loads it; the
// shader's clipping variants, which clipped panels find by name through the script mapper;
// the language files.
bool AddSampleScreenAssets(FileContents& shared, FileContents& mainData, ResourceManager& resources, ScriptMapper* shaders)
{
    moviewriter::Image image;
    if (!moviewriter::DecodePng(std::string(ORVEX_SAMPLE_ATLAS) + "/atlas.png", image))
        return false;
    int pathID = 41;
    Shader* atlasShader = nullptr;
    for (const char* variant : { "", " (HardClip)", " (SoftClip)" })
    {
        std::string file = std::string("TransparentColored") + variant + ".shader";
        file.erase(std::remove_if(file.begin(), file.end(), [](char c) { return c == ' ' || c == '(' || c == ')'; }), file.end());
        std::string shaderText;
        if (!ReadWholeFile(std::string(ORVEX_UI_KIT_SHADERS) + "/" + file, shaderText))
            return false;
        Shader& shader = atlasmaker::NewKitShader(shaderText, std::string("UIKit/Transparent Colored") + variant);
        if (atlasShader == nullptr)
            atlasShader = &shader;
        PlaceObject(shared, pathID, shader);
        PlaceOutside(mainData, pathID++, shader);
        if (shaders)
            shaders->AddShader(&shader);
    }
    Texture2D& texture = atlasmaker::NewAtlasTexture(image, "samplescreen/atlas");
    Material& material = atlasmaker::NewAtlasMaterial(*atlasShader, texture, "samplescreen/atlas");
    PlaceObject(shared, 40, texture);
    PlaceObject(shared, pathID, material);
    PlaceOutside(mainData, pathID++, material);
    resources.m_Container.insert({ "samplescreen/atlas", PPtr<Object>::FromInstanceID(material.GetInstanceID()) });
    for (const auto& language : kSampleLanguages)
    {
        TextAsset& text = NewObject<TextAsset>();
        text.SetName(language[1]);
        text.AssignScriptText(language[2]);
        PlaceObject(shared, pathID, text);
        PlaceOutside(mainData, pathID++, text);
        resources.m_Container.insert({ language[0], PPtr<Object>::FromInstanceID(text.GetInstanceID()) });
    }
    return true;
}

// The built-in skin is built in the runtime over the bundle's assemblies: a bundle written
// before they are there has none, and the writer says so; any other failure fails the write.
bool WriteSampleDefaultResources(PlacingPersistentManager& manager, const std::string& dataFolder, bool runtime,
                                 const std::string& runtimeError)
{
    const std::vector<DefaultResourceEntry> rows = BundleDefaultResourceEntries();
    const std::string path = AppendPathName(dataFolder, "orvex default resources");
    std::string error = runtimeError;
    if (runtime && WriteDefaultResourcesWithBuiltinSkin(manager, path, rows, error))
        return true;
    const bool early = !runtime && runtimeError.empty();
    if (early)
        error = "the assemblies are not in " + AppendPathName(dataFolder, "Managed") + " yet";
    std::fprintf(stderr, "orvex-samplebundle: the built-in GUI skin is not stored: %s\n", error.c_str());
    return early && WriteDefaultResourcesFile(path, rows);
}
}

bool WriteSampleBundleData(const std::string& folder, const SampleBundleOptions& options)
{
    // Absolute: the managed runtime's start moves the engine's current folder.
    const std::string dataFolder = std::filesystem::absolute(folder).lexically_normal().string();
    if (!CreateFolderRecursive(dataFolder))
        return false;
    InitializeWritingObjectModel();
    PlacingPersistentManager manager;
    std::string screenError;
    bool screenRuntime = WantsScriptRuntime(dataFolder, options) && StartScriptRuntime(dataFolder, options, screenError);
    if (!screenRuntime && !screenError.empty() && !options.storeSpriteScreen)
        std::fprintf(stderr, "orvex-samplebundle: the scripts' fields are not stored: %s\n", screenError.c_str());

    // Each level's script lives in the level's shared-assets file.
    MonoScript& scriptZero = NewScript(options);
    MonoScript& scriptOne = NewScript(options);
    MonoScript& turner = NewScript("SampleTurner", "OrvexSampleScripts.dll");
    MonoScript& walkerStage = NewScript("SampleWalkerStage", "OrvexSampleScripts.dll");
    MonoScript& standingWalker = NewScript("SampleStandingWalker", "OrvexSampleScripts.dll");
    MonoScript& stageLayer = NewScript("SampleStageLayer", "OrvexSampleScripts.dll");
    FileContents sharedZero, sharedOne;
    PlaceObject(sharedZero, 1, scriptZero);
    PlaceObject(sharedZero, 2, turner);
    PlaceObject(sharedZero, 3, walkerStage);
    PlaceObject(sharedZero, 4, standingWalker);
    PlaceObject(sharedZero, 9, stageLayer);
    PlaceObject(sharedOne, 1, scriptOne);

    FileContents mainData;
    mainData.externals = { "sharedassets0.assets" };
    PlaceOutside(mainData, 1, scriptZero);
    PlaceOutside(mainData, 2, turner);
    PlaceOutside(mainData, 3, walkerStage);
    PlaceOutside(mainData, 4, standingWalker);
    PlaceOutside(mainData, 9, stageLayer);
    AddGlobalManagers(mainData, options);
    GameObject& player = AddGameObject(mainData, "Player", 100);
    AddScript(mainData, player, scriptZero, 102);
    GameObject& child = AddGameObject(mainData, "Child", 103);
    child.QueryComponent<Transform>()->SetParent(player.QueryComponent<Transform>());
    GameObject& ground = AddGameObject(mainData, "Ground", 105);
    AddSampleCamera(mainData, options);
    if (options.drawnScene)
    {
        AddSampleScene(mainData, player, ground, turner);
        // The movie characters: their behaviours add the mesh components they draw with.
        GameObject& walker = AddGameObject(mainData, "Walker", 150);
        walker.GetTransform().SetPosition(kSampleWalkerPosition);
        AddScript(mainData, walker, walkerStage, 152);
        GameObject& standing = AddGameObject(mainData, "Standing Walker", 153);
        standing.GetTransform().SetPosition(kSampleStandingWalkerPosition);
        AddScript(mainData, standing, standingWalker, 155);
        AddStageCameraLayer(mainData, stageLayer);
    }
    bool ok = true;
    ResourceManager* resources = nullptr;
    ScriptMapper* shaders = nullptr;
    for (const auto& entry : mainData.objects)
    {
        if (ObjectCast<ResourceManager>(entry.second))
            resources = static_cast<ResourceManager*>(entry.second);
        if (ObjectCast<ScriptMapper>(entry.second))
            shaders = static_cast<ScriptMapper*>(entry.second);
    }
    if (resources)
        ok = AddMovieResources(sharedZero, mainData, *resources) &&
             AddSampleScreenAssets(sharedZero, mainData, *resources, shaders);
    if (options.storeSpriteScreen && !(ok && screenRuntime && StoreSampleScreen(resources, mainData, sharedZero, screenError)))
    {
        std::fprintf(stderr, "the sprite screen is not stored: %s\n", screenError.c_str());
        ok = false;
    }

    FileContents levelOne;
    levelOne.externals = { "sharedassets1.assets" };
    PlaceOutside(levelOne, 1, scriptOne);
    GameObject& levelObject = AddGameObject(levelOne, kSampleLevelOneObject, 1);
    AddScript(levelOne, levelObject, scriptOne, 3);
    RenderSettings& levelOneSettings = NewObject<RenderSettings>();
    levelOneSettings.SetAmbientLight(kSampleLevelOneAmbientLight);
    PlaceObject(levelOne, 4, levelOneSettings);
    AddLevelOneLightmap(levelOne, sharedOne, levelObject);

    StoreScriptFields({ &mainData, &levelOne }, dataFolder, options);

    ok = manager.Write(sharedZero, AppendPathName(dataFolder, "sharedassets0.assets")) && ok;
    ok = manager.Write(mainData, AppendPathName(dataFolder, "mainData")) && ok;
    ok = manager.Write(sharedOne, AppendPathName(dataFolder, "sharedassets1.assets")) && ok;
    ok = manager.Write(levelOne, AppendPathName(dataFolder, "level0")) && ok;
    return WriteSampleDefaultResources(manager, dataFolder, screenRuntime, screenError) && ok;
}

SampleMeshGeometry SampleCubeGeometry()
{
    SampleMeshGeometry g;
    const Vector3f normals[6] = { { 0, 0, -1 }, { 0, 0, 1 }, { -1, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 } };
    for (const Vector3f& n : normals)
    {
        // Two axes across the face, chosen so the corners run anticlockwise seen from outside.
        Vector3f u = std::fabs(n.y) > 0.5F ? Vector3f(1, 0, 0) : Vector3f(-n.z, 0, n.x);
        Vector3f v = Cross(n, u);
        int first = int(g.positions.size());
        const float corners[4][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
        for (const auto& c : corners)
        {
            g.positions.push_back((n + u * c[0] + v * c[1]) * 0.5F);
            g.normals.push_back(n);
            g.uvs.push_back(Vector2f((c[0] + 1) * 0.5F, (c[1] + 1) * 0.5F));
        }
        const int order[6] = { 0, 2, 1, 0, 3, 2 };
        for (int index : order)
            g.triangles.push_back(first + index);
    }
    return g;
}

SampleMeshGeometry SamplePlaneGeometry()
{
    SampleMeshGeometry g;
    g.positions = { { -0.5F, 0, -0.5F }, { 0.5F, 0, -0.5F }, { 0.5F, 0, 0.5F }, { -0.5F, 0, 0.5F } };
    g.normals.assign(4, Vector3f(0, 1, 0));
    g.uvs = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    g.triangles = { 0, 2, 1, 0, 3, 2 };
    return g;
}

// An 8 x 8 checkerboard of warm and cool squares, 64 pixels wide.
std::vector<uint8_t> SampleCheckerPixels(int& size)
{
    size = 64;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            bool warm = ((x / 8) + (y / 8)) % 2 == 0;
            rgba.insert(rgba.end(), { uint8_t(warm ? 230 : 60), uint8_t(warm ? 170 : 140), uint8_t(warm ? 60 : 220), 255 });
        }
    return rgba;
}
