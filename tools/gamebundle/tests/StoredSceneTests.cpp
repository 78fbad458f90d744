// The game bundle's level files read back through the engine's reading side: each stored
// scene lists the objects its scripts find by name, with the references its builder set
// (the buttons' targets in the level, the atlases' materials and the sounds in the first
// shared-assets file).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "tests/fixtures/LogCapture.h"
#include "tools/scenewriter/ManagedSceneWriter.h"
#include "tools/scenewriter/PlacedFiles.h"

namespace
{
PlacingPersistentManager* gPersistent = nullptr;

class StoredScene : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (IsManagedWritingStarted())
            return;
        InitializeWritingObjectModel();
        gPersistent = new PlacingPersistentManager();
        ManagedWritingOptions options;
        options.dataFolder = std::string(ORVEX_GAME_BUNDLE) + "/Data";
        options.assemblyNames = { "OrvexEngine.dll", "OrvexEditor.dll", "OrvexGameContent.dll", "OrvexGameScripts.dll",
                                  "OrvexGameFirstPass.dll", "OrvexSwfPlayer.dll" };
        std::string error;
        ASSERT_TRUE(StartManagedWriting(options, error)) << error;
    }

    // The level's game objects, read back with their components.
    static std::vector<GameObject*> ReadGameObjects(const std::string& level)
    {
        std::vector<GameObject*> objects;
        SerializedFile* file = gPersistent->GetSerializedFile(level);
        if (file == nullptr)
            return objects;
        for (const auto& info : file->GetObjects())
        {
            if (info.classID != ClassID(GameObject))
                continue;
            Object* read = gPersistent->ReadObject(gPersistent->GetInstanceIDFromPathAndFileID(level, info.pathID));
            if (GameObject* go = ObjectCast<GameObject>(read))
                objects.push_back(go);
        }
        return objects;
    }
};

MonoObject* FieldValue(MonoObject* instance, const char* field)
{
    MonoClassField* found = instance ? mono_class_get_field_from_name(mono_object_get_class(instance), field) : nullptr;
    MonoObject* value = nullptr;
    if (found)
        mono_field_get_value(instance, found, &value);
    return value;
}

MonoObject* FieldValue(MonoBehaviour& behaviour, const char* field)
{
    return FieldValue(behaviour.GetInstance(), field);
}

// A field of a value type, copied out of the managed object; false when there is none.
template<class T>
bool ValueField(MonoObject* instance, const char* field, T& value)
{
    MonoClassField* found = instance ? mono_class_get_field_from_name(mono_object_get_class(instance), field) : nullptr;
    if (found == nullptr)
        return false;
    mono_field_get_value(instance, found, &value);
    return true;
}

template<class T>
bool ValueField(MonoBehaviour& behaviour, const char* field, T& value)
{
    return ValueField(behaviour.GetInstance(), field, value);
}

Object* ReferencedObject(MonoObject* instance, const char* field)
{
    MonoObject* value = FieldValue(instance, field);
    return value ? static_cast<Object*>(GetCachedPtrFromScriptingWrapper(value)) : nullptr;
}

std::string ScriptName(MonoBehaviour& behaviour)
{
    MonoScript* script = behaviour.GetScript().Dereference();
    return script ? script->GetScriptClassName() : "";
}

std::vector<MonoBehaviour*> ScriptsOf(const std::vector<GameObject*>& objects, const std::string& className)
{
    std::vector<MonoBehaviour*> found;
    for (GameObject* go : objects)
        for (int i = 0; i < go->GetComponentCount(); ++i)
            if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(go->GetComponentPtrAtIndex(i)))
                if (ScriptName(*behaviour) == className)
                    found.push_back(behaviour);
    return found;
}

struct StoredLevel
{
    const char* level;
    std::vector<std::string> names;
    // A button of the scene (none for null): its object, the object it sends to and the message.
    const char* button;
    const char* target;
    const char* message;
};

TEST_F(StoredScene, EachStoredLevelListsItsObjectsWithTheirWiringAndTheirAtlasMaterials)
{
    const StoredLevel levels[] = {
        { "mainData", { "Main Camera", "UI Camera", "GameBootstrap", "ScreenFader", "SoundPlayer", "UI Root", "Label Font", "Title", "TitleScreen", "StartButton",
                        "WebButton", "SharedContent" },
          "StartButton", "TitleScreen", "OnStartTap" },
        { "level0", { "RoomSelect", "RoomButton1", "RoomButton9", "RoomPicture", "SharedContent" },
          "RoomButton1", "RoomSelect", "OnRoom1Button" },
        { "level1", { "GameFlow", "RoomRoot", "LeftDoor", "CharacterTemplate", "Table", "TableTop", "RoomMenu" },
          "FoodButton2", "RoomMenu", "OnFoodButton2" },
        { "level2", { "BookScreen", "BookLeftArrow" }, "BookLeftArrow", "BookScreen", "OnPrevButton" },
        { "level3", { "NoticeScreen", "NoticeController", "NoticeCard" }, "NoticeCard", "NoticeController", "GoOn" },
        { "level4", { "GetNoticePanel", "GetNoticeParticles", "GetNoticeTapArea" }, "GetNoticeTapArea", "GetNoticeTapArea", "OnClick" },
        { "level5", { "GameBootstrap", "ScreenFader", "SoundPlayer", "TimeUtil", "UI Root", "SharedContent" }, nullptr, nullptr,
          nullptr },
        { "level6", { "OptionsScreen", "HelpButton" }, "HelpButton", "OptionsScreen", "OnSceneButtonA" },
        { "level7", { "HelpScreen", "HelpPage", "HelpNext" }, "HelpNext", "HelpScreen", "OnNextButton" },
        { "level8", { "SettingsScreen", "SettingsClose" }, "SettingsClose", "SettingsScreen", "OnCloseButton" },
    };
    for (const StoredLevel& stored : levels)
    {
        SCOPED_TRACE(stored.level);
        LogCapture capture;
        const std::vector<GameObject*> objects = ReadGameObjects(stored.level);
        std::vector<std::string> names;
        for (GameObject* go : objects)
            names.push_back(go->GetName());
        for (const std::string& name : stored.names)
            EXPECT_NE(names.end(), std::find(names.begin(), names.end(), name)) << name;

        // The button sends its message to an object of the level.
        bool buttonFound = stored.button == nullptr;
        for (MonoBehaviour* trigger : ScriptsOf(objects, "UIMessageTrigger"))
        {
            if (stored.button == nullptr || trigger->GetGameObject().GetName() != std::string(stored.button))
                continue;
            buttonFound = true;
            GameObject* target = ObjectCast<GameObject>(ReferencedObject(trigger->GetInstance(), "target"));
            ASSERT_NE(nullptr, target);
            EXPECT_EQ(stored.target, std::string(target->GetName()));
            EXPECT_EQ(stored.message, MonoStringToCpp(reinterpret_cast<MonoString*>(FieldValue(*trigger, "messageName"))));
        }
        EXPECT_TRUE(buttonFound) << stored.button;
        // The widget root's atlas draws with the game's material, in the first shared-assets file.
        bool rootAtlasFound = false;
        for (MonoBehaviour* atlas : ScriptsOf(objects, "UISpriteAtlas"))
        {
            if (atlas->GetGameObject().GetName() != std::string("UI Root"))
                continue;
            rootAtlasFound = true;
            Object* material = ReferencedObject(atlas->GetInstance(), "material");
            ASSERT_NE(nullptr, material);
            EXPECT_EQ("game/atlas", std::string(material->GetName()));
        }
        EXPECT_TRUE(rootAtlasFound);
        EXPECT_EQ(2u, ScriptsOf(objects, "UICamera").size()) << "both cameras take touches";
        // Every scene's sound player plays the sounds of the first shared-assets file.
        const std::vector<MonoBehaviour*> sounds = ScriptsOf(objects, "SoundPlayer");
        ASSERT_EQ(1u, sounds.size());
        MonoArray* clips = reinterpret_cast<MonoArray*>(FieldValue(*sounds[0], "clips"));
        ASSERT_NE(nullptr, clips);
        ASSERT_EQ(82u, mono_array_length(clips));
        for (uintptr_t i = 0; i < mono_array_length(clips); ++i)
        {
            MonoObject* clip = mono_array_get(clips, MonoObject*, i);
            Object* read = clip ? static_cast<Object*>(GetCachedPtrFromScriptingWrapper(clip)) : nullptr;
            ASSERT_NE(nullptr, read) << i;
            EXPECT_EQ("effect" + std::to_string(i), std::string(read->GetName()));
        }
        EXPECT_EQ(0, capture.Count("can't be loaded"));
        EXPECT_EQ(0, capture.Count("serialization layout")) << "every stored script reads back whole";
    }
}

// The first level's load reads its shared-assets file whole: that file holds only what every
// level uses (the kit's atlas, the sounds), and what the scripts load by name (the movies, the
// stored atlases and their textures) waits in the on-demand file. No texture keeps a copy of
// its pixels in memory once uploaded.
TEST_F(StoredScene, TheFirstLevelReadsOnlyWhatEveryLevelUsesAndResourcesWaitUntilAsked)
{
    const char* const shared = "sharedassets0.assets";
    const char* const onDemand = "sharedresources.assets";
    std::vector<std::string> sharedTextures;
    size_t onDemandTextures = 0;
    for (const char* path : { shared, onDemand })
    {
        SerializedFile* file = gPersistent->GetSerializedFile(path);
        ASSERT_NE(nullptr, file) << path;
        for (const auto& info : file->GetObjects())
        {
            EXPECT_TRUE(path == onDemand || info.classID != ClassID(TextAsset)) << "a movie in " << path;
            if (info.classID != ClassID(Texture2D))
                continue;
            Texture2D* texture = ObjectCast<Texture2D>(gPersistent->ReadObject(gPersistent->GetInstanceIDFromPathAndFileID(path, info.pathID)));
            ASSERT_NE(nullptr, texture);
            EXPECT_FALSE(texture->IsReadable()) << texture->GetName();
            if (path == shared)
                sharedTextures.push_back(texture->GetName());
            else
                ++onDemandTextures;
        }
    }
    EXPECT_EQ(std::vector<std::string>{ "game/atlas" }, sharedTextures);
    EXPECT_GT(onDemandTextures, 10u);

    ResourceManager* resources = ObjectCast<ResourceManager>(gPersistent->ReadObject(gPersistent->GetInstanceIDFromPathAndFileID("mainData", 15)));
    ASSERT_NE(nullptr, resources);
    const struct
    {
        const char* prefix;
        const char* file;
    } expected[] = { { "sound/", shared }, { "game/atlas", shared }, { "rooms/", onDemand }, { "shared/", onDemand },
                     { "atlasmaterials/", onDemand }, { "swfplayer/shaders/", onDemand } };
    for (const auto& [path, asset] : resources->m_Container)
        for (const auto& e : expected)
            if (path.rfind(e.prefix, 0) == 0)
                EXPECT_EQ(e.file, gPersistent->InstanceIDToPathName(asset.GetInstanceID())) << path;
}

// The get notice's sparkles are written by the tool itself; the builder gives their renderer
// the sparkle material, an object of the first shared-assets file.
TEST_F(StoredScene, TheGetNoticesSparklesDrawWithTheSparkleMaterial)
{
    GameObject* particles = nullptr;
    for (GameObject* go : ReadGameObjects("level4"))
        if (go->GetName() == std::string("GetNoticeParticles"))
            particles = go;
    ASSERT_NE(nullptr, particles);
    Renderer* renderer = particles->QueryComponent<Renderer>();
    ASSERT_NE(nullptr, renderer);
    ASSERT_EQ(1, renderer->GetMaterialCount());
    Material* material = renderer->GetMaterial(0).Dereference();
    ASSERT_NE(nullptr, material);
    EXPECT_EQ("game/sparkle", std::string(material->GetName()));
}

// Each of the room's door panels clips to its own half of the screen: its clip, twice a door
// wide and a screen high, is centred on its side's edge of the screen while the doors are shut.
TEST_F(StoredScene, TheRoomsDoorPanelsClipToTheirHalves)
{
    struct DoorClip
    {
        const char* door;
        float centreX;
    };
    const std::vector<GameObject*> objects = ReadGameObjects("level1");
    for (const DoorClip& expected : { DoorClip{ "LeftDoor", -320 }, DoorClip{ "RightDoor", 320 } })
    {
        SCOPED_TRACE(expected.door);
        MonoBehaviour* panel = nullptr;
        for (MonoBehaviour* candidate : ScriptsOf(objects, "UIRenderPanel"))
            if (candidate->GetGameObject().GetName() == std::string(expected.door))
                panel = candidate;
        ASSERT_NE(nullptr, panel);
        int mode = 0;
        float rect[4] = {};
        ASSERT_TRUE(ValueField(*panel, "m_ClipMode", mode));
        ASSERT_TRUE(ValueField(*panel, "m_ClipRect", rect));
        EXPECT_EQ(1, mode) << "a hard-edged clip";
        EXPECT_FLOAT_EQ(expected.centreX, rect[0]);
        EXPECT_FLOAT_EQ(0, rect[1]);
        EXPECT_FLOAT_EQ(640, rect[2]);
        EXPECT_FLOAT_EQ(960, rect[3]);
    }
}

// The room's scripts read back with the execution orders the suites' rooms use: the
// characters' after every other script's.
TEST_F(StoredScene, TheRoomsScriptsCarryTheGamesExecutionOrders)
{
    bool characterFound = false;
    for (GameObject* go : ReadGameObjects("level1"))
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(go->GetComponentPtrAtIndex(i));
            MonoScript* script = behaviour ? behaviour->GetScript().Dereference() : nullptr;
            if (script == nullptr)
                continue;
            SCOPED_TRACE(script->GetClassName());
            characterFound |= script->GetClassName() == "KelmarBehaviour";
            EXPECT_EQ(script->GetClassName() == "KelmarBehaviour" ? 1 : 0, script->GetExecutionOrder());
        }
    EXPECT_TRUE(characterFound);
}

// The default resources hold the built-in GUI skin where the engine looks for it, with the look
// the writers build: styles that draw the file's own 8 x 8 framed images with their paddings.
TEST_F(StoredScene, TheDefaultResourcesHoldTheBuiltinSkin)
{
    const std::string defaults = "orvex default resources";
    MonoBehaviour* skin = ObjectCast<MonoBehaviour>(gPersistent->ReadObject(gPersistent->GetInstanceIDFromPathAndFileID(defaults, 11000)));
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ("GUISkin", ScriptName(*skin));
    const struct
    {
        const char* style;
        int left, right, top, bottom;
    } expected[] = { { "m_box", 4, 4, 4, 4 }, { "m_button", 6, 6, 3, 3 }, { "m_toggle", 14, 4, 3, 3 },
                     { "m_textField", 3, 3, 3, 3 }, { "m_window", 8, 8, 20, 8 }, { "m_horizontalSliderThumb", 6, 6, 0, 0 } };
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.style);
        MonoObject* style = FieldValue(*skin, e.style);
        ASSERT_NE(nullptr, style);
        MonoObject* normal = FieldValue(style, "m_Normal");
        Texture2D* image = normal ? ObjectCast<Texture2D>(ReferencedObject(normal, "m_Background")) : nullptr;
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(8, image->GetDataWidth());
        EXPECT_EQ(8, image->GetDataHeight());
        EXPECT_EQ(defaults, gPersistent->InstanceIDToPathName(image->GetInstanceID()));
        MonoObject* padding = FieldValue(style, "m_Padding");
        int edges[4] = { -1, -1, -1, -1 };
        ASSERT_TRUE(padding && ValueField(padding, "m_Left", edges[0]) && ValueField(padding, "m_Right", edges[1]) &&
                    ValueField(padding, "m_Top", edges[2]) && ValueField(padding, "m_Bottom", edges[3]));
        EXPECT_EQ(e.left, edges[0]);
        EXPECT_EQ(e.right, edges[1]);
        EXPECT_EQ(e.top, edges[2]);
        EXPECT_EQ(e.bottom, edges[3]);
    }
}
}
