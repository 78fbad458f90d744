#include "tools/gamebundle/GameBundle.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "External/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/ImageDecoder.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "tools/atlasmaker/AtlasAssets.h"
#include "tools/bundlefiles/BundleFiles.h"
#include "tools/defaultresources/BuiltinSkin.h"
#include "tools/gamebundle/GameArt.h"
#include "tools/scenewriter/ManagedSceneWriter.h"
#include "managed/game/GameScriptOrder.h"

const int kGameWidgetLayer = 8;
const char* const kGameAdvertisingSiteID = "41729";
const char* const kGameAdvertisingSiteKey = "6f1d2c9e84b3a570";
const char* const kGameAnalyticsAccountID = "orvex-game-0001";

const std::vector<std::string>& GameSceneNames()
{
    static const std::vector<std::string> names = { "Title", "RoomSelect", "Room", "PictureBook",
                                                    "Notice", "Daily", "Guide", "Options",
                                                    "Help", "Settings" };
    return names;
}

using namespace bundlefiles;

namespace
{
const char* const kContentAssembly = "OrvexGameContent.dll";
// Where the builder of the stored atlases finds their materials (AtlasContent.MaterialPath).
const char* const kAtlasMaterialFolder = "AtlasMaterials/";
// The tags the game's scripts search by and give their objects.
const char* const kGameTags[] = { "Placeholder", "Kelmar", "Obasan" };

// The file of what the scripts load by name and no level refers to (the movies, the atlases
// stored as resources and their textures): it is read object by object, when a script asks,
// while a level's shared-assets file is read whole when the level loads.
const char* const kOnDemandAssets = "sharedresources.assets";
// Its place among the main data file's externals, after the first shared-assets file.
const int kOnDemandExternal = 2;

// No script of the game reads a texture's pixels: each texture drops its main-memory copy once
// it is uploaded.
Texture2D& Unreadable(Texture2D& texture)
{
    texture.SetIsReadable(false);
    return texture;
}

// The scripts of the written objects, each carrying the game's execution order.
std::vector<MonoScript*> GameScriptsOf(const std::vector<Object*>& objects)
{
    std::vector<MonoScript*> scripts = CollectSceneScripts(objects);
    for (MonoScript* script : scripts)
        script->SetExecutionOrder(GameScriptExecutionOrder(script->GetClassName()));
    return scripts;
}

// The resources: what every level uses (the kit's atlas and shaders, the sounds) in the first
// shared-assets file, the rest in the on-demand file; one run of path IDs over both.
struct ResourceWriter
{
    FileContents& shared;
    FileContents& onDemand;
    FileContents& mainData;
    ResourceManager& resources;
    int nextPathID = 10;
    std::string error;

    void Add(const std::string& path, Object& object)
    {
        AddResource(onDemand, mainData, resources, ToLower(path), nextPathID++, object, kOnDemandExternal);
    }
    void AddShared(const std::string& path, Object& object) { AddResource(shared, mainData, resources, ToLower(path), nextPathID++, object); }
    void AddRaw(const std::string& path, int classID, std::vector<uint8_t> bytes)
    {
        AddRawResource(onDemand, mainData, resources, ToLower(path), nextPathID++, classID, std::move(bytes), kOnDemandExternal);
    }

    bool Fail(const std::string& what)
    {
        error = "cannot read " + what;
        return false;
    }

    bool ReadOrFail(const std::string& path, std::string& bytes) { return ReadWholeFile(path, bytes) || Fail(path); }

    bool AddMovieShaders()
    {
        for (const char* shader : { "Texture", "Colour", "Override", "Mask" })
        {
            std::string text;
            if (!ReadOrFail(std::string(ORVEX_SWF_SHADERS) + "/" + shader + ".shader", text))
                return false;
            AddRaw(std::string("swfplayer/shaders/") + shader, ClassID(Shader), TextObjectBytes(shader, text));
        }
        return true;
    }

    // A movie of the art folder: its bytes under <folder>/<name>, its atlas beside it, in the
    // resources at the same path or at the one given.
    bool AddMovie(const std::string& folder, const std::string& name, std::string base = {})
    {
        const std::string file = folder + "/" + name;
        if (base.empty())
            base = file;
        std::string bytes, png;
        if (!ReadOrFail(AppendPathName(artFolder, file + ".bytes"), bytes) ||
            !ReadOrFail(AppendPathName(artFolder, file + "_atlas.png"), png))
            return false;
        AddRaw(base, ClassID(TextAsset), TextObjectBytes(name, bytes));
        Texture2D& texture = NewObject<Texture2D>();
        texture.SetName((base + "_atlas").c_str());
        uint8_t* temporary = nullptr;
        const bool decoded = LoadPNGIntoTexture(texture, reinterpret_cast<const uint8_t*>(png.data()), png.size(), false, &temporary);
        std::free(temporary);
        if (!decoded)
            return Fail(base + "_atlas.png as an image");
        Add(base + "_atlas", Unreadable(texture));
        return true;
    }

    bool AddSound(const std::string& file, const std::string& path)
    {
        std::string wav;
        if (!ReadOrFail(AppendPathName(artFolder, file), wav))
            return false;
        AudioClip& clip = NewObject<AudioClip>();
        clip.SetName(GetLastPathNameComponent(path).c_str());
        clip.m_Type = AudioKit::kTypeWAV;
        clip.m_Stream = 0;
        clip.m_3D = false;
        clip.SetAudioData(reinterpret_cast<const uint8_t*>(wav.data()), wav.size());
        // Every level's sound player refers to every clip.
        AddShared(path, clip);
        return true;
    }

    // The kit's atlas texture with the kit's shader, as the material the scenes load.
    bool AddKitAtlas()
    {
        moviewriter::Image image;
        std::string shaderText;
        if (!moviewriter::DecodePng(AppendPathName(artFolder, gameart::kAtlasTexture), image))
            return Fail(gameart::kAtlasTexture);
        if (!ReadOrFail(std::string(ORVEX_UI_KIT_SHADERS) + "/TransparentColored.shader", shaderText))
            return false;
        Texture2D& texture = Unreadable(atlasmaker::NewAtlasTexture(image, "game/atlas"));
        Shader& shader = atlasmaker::NewKitShader(shaderText, "UIKit/Transparent Colored");
        kitShader = &shader;
        Material& material = atlasmaker::NewAtlasMaterial(shader, texture, "game/atlas");
        shared.Place(nextPathID++, texture);
        AddFoundShader(shader);
        AddShared("game/atlas", material);
        if (!AddTexturedMaterial(shader, gameart::kSparkleTexture, "game/sparkle"))
            return false;
        // Clipped panels draw with the same shader's clipping variants, found by name.
        for (const char* variant : { "HardClip", "SoftClip" })
        {
            if (!ReadOrFail(std::string(ORVEX_UI_KIT_SHADERS) + "/TransparentColored" + variant + ".shader", shaderText))
                return false;
            AddFoundShader(atlasmaker::NewKitShader(shaderText, std::string("UIKit/Transparent Colored (") + variant + ")"));
        }
        return true;
    }

    // A material of the shader over a picture of the art folder (particles draw with the kit's
    // shader too: it takes the same channels).
    bool AddTexturedMaterial(Shader& shader, const std::string& file, const std::string& path)
    {
        moviewriter::Image image;
        if (!moviewriter::DecodePng(AppendPathName(artFolder, file), image))
            return Fail(file);
        Texture2D& texture = Unreadable(atlasmaker::NewAtlasTexture(image, path));
        onDemand.Place(nextPathID++, texture);
        Add(path, atlasmaker::NewAtlasMaterial(shader, texture, path));
        return true;
    }

    // The textures and materials of the atlases stored as resources, under the names their
    // builder loads them by; then the atlases themselves, made by the content's builder.
    bool AddResourceAtlasMaterials()
    {
        for (const std::string& name : gameart::ResourceAtlasNames())
            if (!AddTexturedMaterial(*kitShader, gameart::ResourceAtlasFile(name), kAtlasMaterialFolder + name))
                return false;
        return true;
    }

    bool AddResourceAtlases()
    {
        // The builder loads the materials from the resources being written.
        SetManagerByIndex(ManagerContext::kResourceManager, &resources);
        std::vector<GameObject*> roots;
        if (!RunSceneBuilder("AtlasContent", "Build", roots, error))
            return false;
        std::vector<Object*> all;
        for (GameObject* root : roots)
        {
            const std::vector<Object*> objects = CollectSceneHierarchy({ root });
            mainData.PlaceOutside(nextPathID, *root, kOnDemandExternal);
            resources.m_Container.insert({ ToLower(root->GetName()), PPtr<Object>::FromInstanceID(root->GetInstanceID()) });
            nextPathID = onDemand.PlaceAll(nextPathID, objects);
            all.insert(all.end(), objects.begin(), objects.end());
        }
        // The scripts stay with the levels' scripts, so that each has one script asset.
        for (MonoScript* script : GameScriptsOf(all))
            shared.Place(nextPathID++, *script);
        return true;
    }

    // A shader of the first shared-assets file that scripts find by its name.
    void AddFoundShader(Shader& shader)
    {
        shared.Place(nextPathID++, shader);
        mainData.PlaceOutside(nextPathID - 1, shader);
        if (ScriptMapper* mapper = FindScriptMapper())
            mapper->AddShader(&shader);
    }

    ScriptMapper* FindScriptMapper()
    {
        for (const auto& entry : mainData.objects)
            if (ScriptMapper* mapper = ObjectCast<ScriptMapper>(entry.second))
                return mapper;
        return nullptr;
    }

    bool AddAll()
    {
        if (!AddMovieShaders() || !AddKitAtlas() || !AddResourceAtlasMaterials() || !AddResourceAtlases() ||
            !AddMovie(gameart::kSharedMovie, gameart::kSharedMovie))
            return false;
        // The tutorial's guide plays the shared movie's guide clips under a name of its own.
        if (!AddMovie(gameart::kSharedMovie, gameart::kSharedMovie, "guide/guide"))
            return false;
        for (int room = 1; room <= gameart::kRoomCount; ++room)
        {
            const std::string name = gameart::RoomName(room);
            if (!AddMovie("rooms/" + name, name))
                return false;
        }
        for (int i = 0; i < gameart::kSoundCount; ++i)
            if (!AddSound(gameart::SoundFile(i), "sound/effect" + std::to_string(i)))
                return false;
        return AddSound(gameart::kMusicFile, "sound/music");
    }

    std::string artFolder;
    Shader* kitShader = nullptr;
};

// Every object of `assets` (the file's `external`-th external) at its place there, as `file`
// refers to it.
void PlaceOutsideObjects(FileContents& file, const FileContents& assets, int external)
{
    for (const auto& entry : assets.objects)
        if (!file.places.count(entry.second->GetInstanceID()))
            file.PlaceOutside(entry.first, *entry.second, external);
}

std::vector<std::string> BuildOrder(const std::string& firstScene)
{
    std::vector<std::string> order = GameSceneNames();
    auto first = std::find(order.begin(), order.end(), firstScene);
    if (first != order.end())
        std::rotate(order.begin(), first, first + 1);
    return order;
}

Camera& AddCamera(FileContents& level, const char* name, int pathID, float orthographicSize, float depth)
{
    GameObject& go = AddGameObject(level, name, pathID);
    go.GetTransform().SetPosition(Vector3f(0, 0, -10));
    Camera& camera = *static_cast<Camera*>(AddComponent(go, ClassID(Camera)));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(orthographicSize);
    camera.SetDepth(depth);
    camera.SetNear(0.3F);
    camera.SetFar(100);
    level.Place(pathID + 2, camera);
    return camera;
}

// The scene's two cameras (the managed API cannot set how a camera clears): the main camera,
// a world unit 100 screen pixels, clearing to the scene's colour and drawing all but the
// widget layer; the widget camera over it, drawing only that layer.
void AddCameras(FileContents& level, const std::string& scene, std::vector<GameObject*>& made)
{
    Camera& main = AddCamera(level, "Main Camera", 110, 4.8F, 0);
    main.GetGameObject().SetTag(kMainCameraTag);
    main.SetClearFlags(kClearSolidColor);
    main.SetBackgroundColor(scene == "Room" ? ColorRGBAf(0.93F, 0.89F, 0.80F, 1) : ColorRGBAf(0.16F, 0.18F, 0.26F, 1));
    main.SetCullingMask(~(1U << kGameWidgetLayer));
    Camera& widgets = AddCamera(level, "UI Camera", 120, 1, 1);
    widgets.GetGameObject().SetLayer(kGameWidgetLayer);
    widgets.SetClearFlags(kClearDepthOnly);
    widgets.SetCullingMask(1U << kGameWidgetLayer);
    made.push_back(&main.GetGameObject());
    made.push_back(&widgets.GetGameObject());
}

// The get notice's effect for a rare character, written with the level (the managed API
// cannot set a particle system's modules): sparkles that burst out of a small ball round the
// portrait, 120 pixels above the centre, past the backdrop. Its script plays it and its
// builder gives the renderer the sparkle material.
GameObject& AddGetNoticeParticles(FileContents& level, int pathID)
{
    GameObject& go = AddGameObject(level, "GetNoticeParticles", pathID);
    go.GetTransform().SetPosition(Vector3f(0, 1.2F, 0));
    ParticleSystem& particles = *static_cast<ParticleSystem*>(AddComponent(go, ClassID(ParticleSystem)));
    particles.GetSettings().playOnAwake = false;
    InitialModule& start = particles.GetInitialModule();
    start.startLifetime.scalar = 1.2F;
    start.startSpeed.scalar = 1.6F;
    start.startSize.scalar = 0.4F;
    particles.GetEmissionModule().data.rate.scalar = 40;
    ShapeModule& shape = particles.GetShapeModule();
    shape.type = ShapeModule::kSphere;
    shape.radius = 0.4F;
    level.Place(pathID + 2, particles);
    if (ParticleSystemRenderer* renderer = go.QueryComponent<ParticleSystemRenderer>())
        level.Place(pathID + 3, *renderer);
    return go;
}

// Each scene's builder: the content's static method that makes the scene's objects in this
// process, to be stored with the level.
struct StoredScene
{
    const char* scene;
    const char* builderClass;
    const char* builderMethod;
};
const StoredScene kStoredScenes[] = {
    { "Title", "TitleScreenContent", "Build" },   { "RoomSelect", "StoredContent", "Hub" },
    { "Room", "StoredContent", "Room" },          { "PictureBook", "BookContent", "Build" },
    { "Notice", "StoredContent", "Notice" },      { "Daily", "NoticeContent", "BuildGetNotice" },
    { "Guide", "EmptyScreenContent", "Build" },   { "Options", "OptionsContent", "BuildMenu" },
    { "Help", "OptionsContent", "BuildHelp" },    { "Settings", "OptionsContent", "BuildSettings" },
};

const StoredScene* FindStoredScene(const std::string& scene)
{
    for (const StoredScene& stored : kStoredScenes)
        if (scene == stored.scene)
            return &stored;
    return nullptr;
}

// The objects of one level being written: their file, the next free path IDs in it and in its
// shared-assets file, and the live game objects to take down once it is written.
struct LevelWriter
{
    FileContents& level;
    FileContents& shared;
    int nextPathID = 200;
    int nextSharedPathID = 1;
    std::vector<GameObject*> made;

    // A game object with one content script, placed in the level with its script asset.
    void AddContentObject(const std::string& name, const std::string& scriptClass)
    {
        MonoScript& script = NewScript(scriptClass, kContentAssembly);
        PlaceScript(script);
        GameObject& go = AddGameObject(level, name.c_str(), nextPathID);
        AddScript(level, go, script, nextPathID + 2);
        nextPathID += 3;
        made.push_back(&go);
    }

    void PlaceScript(MonoScript& script)
    {
        if (!shared.places.count(script.GetInstanceID()))
            shared.Place(nextSharedPathID++, script);
        level.PlaceOutside(shared.places[script.GetInstanceID()].localIdentifierInFile, script);
    }

    // Runs the scene's builder and places what it made: its roots' objects, the components it
    // gave the level's own objects (the cameras' touch dispatchers), and the scripts they run.
    bool StoreBuiltScene(const StoredScene& stored, std::string& error)
    {
        std::vector<GameObject*> roots;
        if (!RunSceneBuilder(stored.builderClass, stored.builderMethod, roots, error))
            return false;
        std::vector<GameObject*> all = made;
        all.insert(all.end(), roots.begin(), roots.end());
        made.insert(made.end(), roots.begin(), roots.end());
        const std::vector<Object*> objects = CollectSceneHierarchy(all);
        for (Object* object : objects)
            if (!level.places.count(object->GetInstanceID()))
                level.Place(nextPathID++, *object);
        for (MonoScript* script : GameScriptsOf(objects))
            PlaceScript(*script);
        return true;
    }

    // A stored level refers to the objects of the files every level shares (the atlases'
    // materials, the sparkle material, the sounds) at their places there.
    void PlaceSharedAssets(const FileContents& assets, int external)
    {
        PlaceOutsideObjects(level, assets, external);
    }

    // Later builders find objects by name: the written level's objects leave the world.
    void TakeDown()
    {
        // A builder may return an object made here, or one below another root: each goes once.
        std::vector<int> ids;
        for (GameObject* go : made)
            ids.push_back(go->GetInstanceID());
        for (int id : ids)
            if (GameObject* go = ObjectCast<GameObject>(Object::IDToPointer(id)))
                DestroyGameObjectHierarchy(*go);
        made.clear();
    }
};

// The level of one scene: its cameras, its copies of the process-wide objects (the first to
// wake), the objects its builder makes here, and the object that makes the shared objects
// when it wakes (the last).
bool AddSceneContent(LevelWriter& writer, const std::string& scene, std::string& error)
{
    const StoredScene* stored = FindStoredScene(scene);
    if (stored == nullptr)
    {
        error = "no builder for the scene " + scene;
        return false;
    }
    AddCameras(writer.level, scene, writer.made);
    if (scene == "Daily")
        writer.made.push_back(&AddGetNoticeParticles(writer.level, 150));
    writer.nextPathID = 200;
    const StoredScene startUp = { scene.c_str(), "GameContent", "StartUp" };
    if (!writer.StoreBuiltScene(startUp, error) || !writer.StoreBuiltScene(*stored, error))
        return false;
    writer.AddContentObject("SharedContent", "SharedSceneContent");
    return true;
}

bool WriteSettings(const std::string& dataFolder)
{
    const std::string text = std::string("{\"advertisingSiteID\":\"") + kGameAdvertisingSiteID +
                             "\",\"advertisingSiteKey\":\"" + kGameAdvertisingSiteKey +
                             "\",\"analyticsAccountID\":\"" + kGameAnalyticsAccountID + "\"}\n";
    return moviewriter::WriteFile(AppendPathName(dataFolder, "GameSettings.json"),
                                  std::vector<uint8_t>(text.begin(), text.end()));
}
}

bool WriteGameBundleData(const std::string& givenDataFolder, const GameBundleOptions& options, std::string& error)
{
    // The managed runtime changes the current folder to the data folder: every path is made whole first.
    const std::string dataFolder = std::filesystem::absolute(givenDataFolder).lexically_normal().string();
    if (!CreateFolderRecursive(dataFolder))
    {
        error = "cannot make " + dataFolder;
        return false;
    }
    InitializeWritingObjectModel();
    for (size_t i = 0; i < std::size(kGameTags); ++i)
        RegisterTagName(kFirstUserTag + static_cast<int>(i), kGameTags[i]);
    const std::vector<std::string> order = BuildOrder(options.firstScene);

    ManagerOptions managers;
    for (const std::string& scene : order)
        managers.levels.push_back("Assets/" + scene + ".scene");
    // Every assembly whose scripts the stored scenes run.
    managers.scriptAssemblies = { kContentAssembly, "OrvexGameScripts.dll", "OrvexGameFirstPass.dll", "OrvexSwfPlayer.dll" };
    const std::string artFolder = std::filesystem::absolute(options.artFolder).lexically_normal().string();
    ManagedWritingOptions writing;
    writing.dataFolder = dataFolder;
    writing.assemblyNames = { "OrvexEngine.dll", "OrvexEditor.dll" };
    writing.assemblyNames.insert(writing.assemblyNames.end(), managers.scriptAssemblies.begin(), managers.scriptAssemblies.end());
    if (!StartManagedWriting(writing, error))
        return false;

    PlacingPersistentManager manager;
    bool ok = true;
    // The first shared-assets file and the on-demand file hold the resources; stored levels
    // refer to both, so they stay.
    FileContents firstShared, onDemand;
    onDemand.externals = { "sharedassets0.assets" };
    int nextFirstSharedPathID = 1;
    for (size_t i = 0; i < order.size(); ++i)
    {
        FileContents level, otherShared;
        FileContents& shared = i == 0 ? firstShared : otherShared;
        const std::string sharedName = "sharedassets" + std::to_string(i) + ".assets";
        level.externals = { sharedName };
        if (i == 0)
        {
            level.externals.push_back(kOnDemandAssets);
            AddGlobalManagers(level, managers);
            ResourceManager* resources = FindResourceManager(level);
            if (!resources)
            {
                error = "the managers have no resource manager";
                return false;
            }
            ResourceWriter writer{ shared, onDemand, level, *resources };
            writer.artFolder = artFolder;
            if (!writer.AddAll())
            {
                error = writer.error;
                return false;
            }
            nextFirstSharedPathID = writer.nextPathID;
        }
        else
        {
            level.externals.push_back("sharedassets0.assets");
            level.externals.push_back(kOnDemandAssets);
        }
        LevelWriter content{ level, shared };
        content.nextSharedPathID = i == 0 ? nextFirstSharedPathID : 1;
        if (!AddSceneContent(content, order[i], error))
            return false;
        content.PlaceSharedAssets(firstShared, i == 0 ? 1 : 2);
        content.PlaceSharedAssets(onDemand, i == 0 ? kOnDemandExternal : 3);
        const std::string levelName = i == 0 ? "mainData" : "level" + std::to_string(i - 1);
        if (i == 0)
        {
            PlaceOutsideObjects(onDemand, firstShared, 1);
            ok = manager.Write(onDemand, AppendPathName(dataFolder, kOnDemandAssets)) && ok;
        }
        ok = manager.Write(shared, AppendPathName(dataFolder, sharedName)) && ok;
        ok = manager.Write(level, AppendPathName(dataFolder, levelName)) && ok;
        content.TakeDown();
    }
    ok = WriteSettings(dataFolder) && ok;
    if (!ok)
    {
        error = "cannot write into " + dataFolder;
        return false;
    }
    return WriteDefaultResourcesWithBuiltinSkin(manager, AppendPathName(dataFolder, "orvex default resources"),
                                                BundleDefaultResourceEntries(), error);
}
