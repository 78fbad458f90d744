// Plays the sample bundle through the player's start-up, frames, level loads,
// pause and quit, in one process as the device runs it.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerShellEngine.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/PluginMessageQueue.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "tests/fixtures/LogCapture.h"
#include "tools/samplebundle/SampleBundle.h"

namespace
{
// Console text gathered since the last TakeConsole. RecordConsole appends to it, so one message
// may arrive in several pieces.
std::string gConsole;

void RecordConsole(int, const char* format, va_list args)
{
    gConsole += VFormat(format, args);
}

// Hands out the gathered text and leaves the buffer empty, so each check sees just what was
// printed since the previous call.
std::string TakeConsole()
{
    std::string text;
    text.swap(gConsole);
    return text;
}

// Messages in order of arrival, filled while RecordLog is set as the log callback.
std::vector<std::string> gLog;

void RecordLog(const std::string& message, const std::string&, LogType)
{
    gLog.push_back(message);
}

// Returns the first match in the order FindObjectsOfType gives, or null. Names need not be unique
// (the first level has three objects named Box), so use it for names that occur once.
GameObject* FindGameObject(const std::string& name)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(GameObject), &objects);
    for (Object* object : objects)
    {
        if (name == static_cast<GameObject*>(object)->GetName())
            return static_cast<GameObject*>(object);
    }
    return nullptr;
}

// Reads the script class's static Trace string and resets it, so each call returns the events
// since the previous call. It needs a running managed runtime. Every check below relies on this
// reset: a call left out would push its events into the next comparison.
std::string ScriptTrace()
{
    // The lookup is by bare name with an empty namespace, so a bundle written with another script
    // class ends in the marker text below, which no expected trace equals.
    MonoClass* klass = FindClassInAllAssemblies("", "SampleScript");
    if (!klass)
        return "<no script class>";
    MonoClassField* field = mono_class_get_field_from_name(klass, "Trace");
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), klass);
    MonoString* value = nullptr;
    mono_field_static_get_value(vtable, field, &value);
    std::string trace = MonoStringToCpp(value);
    MonoString* empty = mono_string_new(mono_domain_get(), "");
    // The setter takes the string reference itself for a field of a reference type, while the
    // getter above takes the address of the variable to fill.
    mono_field_static_set_value(vtable, field, empty);
    return trace;
}

// Sorted so that comparisons do not depend on the order in which objects were created or loaded.
// Duplicates stay in the list, so the number of equally named objects is checked as well.
std::vector<std::string> GameObjectNames()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(GameObject), &objects, true);
    std::vector<std::string> names;
    for (Object* object : objects)
        names.push_back(static_cast<GameObject*>(object)->GetName());
    std::sort(names.begin(), names.end());
    return names;
}

// The lightmap indices of the renderers of the game objects of that name, ascending.
std::vector<int> LightmapIndicesOf(const std::string& name)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(GameObject), &objects);
    std::vector<int> indices;
    for (Object* object : objects)
    {
        GameObject& go = *static_cast<GameObject*>(object);
        // The renderer is looked up only when the name matches; a matching object without a
        // renderer adds no index.
        if (Renderer* renderer = name == go.GetName() ? go.QueryComponent<Renderer>() : nullptr)
            indices.push_back(renderer->GetLightmapIndexInt());
    }
    std::sort(indices.begin(), indices.end());
    return indices;
}

// Counts the lightmaps of the current settings; a world without lightmap settings counts as 0.
size_t LightmapCount()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings ? settings->GetLightmaps().size() : 0;
}

// Starts the load and blocks until it has finished, so the caller can check the new world at once.
// The shared-assets file follows the level index, not the level file's number: index 1 goes with
// level0 and sharedassets1.assets.
void LoadLevel(const std::string& path, int index, int mode)
{
    std::string shared = Format("sharedassets%d.assets", index);
    AsyncOperation* operation = LoadLevelAsyncOperation(path, shared, index, mode, true);
    GetPreloadManager().WaitForAllOperations();
    // The operation is released after the wait, once the load no longer needs it.
    operation->Release();
}

// The instance ID of the loaded script asset that the file holds, or 0.
int LoadedScriptAssetOf(const std::string& fileName)
{
    std::vector<int> ids;
    Object::FindInstanceIDsOfType(ClassID(MonoScript), &ids);
    for (int id : ids)
    {
        std::string path = GetPersistentManager().InstanceIDToPathName(id);
        // Compares the end of the path, since the stored path may have folders in front. The
        // length test must come first: with a shorter path the unsigned subtraction would wrap
        // around and compare would throw.
        if (path.size() >= fileName.size() && path.compare(path.size() - fileName.size(), fileName.size(), fileName) == 0)
            return id;
    }
    return 0;
}

// True when every loaded script component has its managed object. With no components at all it is
// false, so the check cannot pass on an empty world.
bool LoadedScriptsHaveInstances()
{
    std::vector<Object*> behaviours;
    Object::FindObjectsOfType(ClassID(MonoBehaviour), &behaviours);
    for (Object* behaviour : behaviours)
    {
        if (!static_cast<MonoBehaviour*>(behaviour)->GetInstance())
            return false;
    }
    return !behaviours.empty();
}

// Walks nested managed arrays: the depth at which an element is null.
int DepthOfNull(MonoObject* boxed)
{
    // The argument itself is depth 1, so a null argument gives 1, and one array holding null gives
    // 2. An array whose length is not 1 ends the walk with -1.
    int depth = 1;
    while (boxed)
    {
        MonoArray* array = reinterpret_cast<MonoArray*>(boxed);
        if (mono_array_length(array) != 1)
            return -1;
        boxed = mono_array_get(array, MonoObject*, 0);
        ++depth;
    }
    return depth;
}

// Checks the managed form of each kind of plugin argument. It creates managed objects, so the
// runtime must have been started before.
void ExpectBoxedPluginArguments()
{
    PluginArgument number;
    number.type = PluginArgument::kInteger;
    number.integer = -7;
    // Unboxing yields a pointer to the value inside the boxed object, so reading it as int32_t
    // also relies on the integer being boxed at that width.
    EXPECT_EQ(-7, *static_cast<int32_t*>(mono_object_unbox(BoxPluginMessageArgument(number))));
    PluginArgument real;
    real.type = PluginArgument::kFloat;
    real.floatValue = 2.5f;
    EXPECT_EQ(2.5f, *static_cast<float*>(mono_object_unbox(BoxPluginMessageArgument(real))));
    PluginArgument text;
    text.type = PluginArgument::kString;
    // The two escaped bytes are one accented letter in UTF-8. Managed strings hold UTF-16, so the
    // comparison covers the conversion in both directions.
    text.text = PluginString("caf\xC3\xA9");
    EXPECT_EQ("caf\xC3\xA9", MonoStringToCpp(reinterpret_cast<MonoString*>(BoxPluginMessageArgument(text))));
    // An argument whose type was never set becomes a null reference.
    PluginArgument none;
    EXPECT_EQ(nullptr, BoxPluginMessageArgument(none));

    // Eleven nested arrays: the eleventh level arrives as null.
    PluginArgument nested;
    PluginArgument* level = &nested;
    for (int i = 1; i <= 11; ++i)
    {
        level->type = PluginArgument::kArray;
        level->ResizeArray(1);
        // Steps into the element just created, so the next round turns that element into an array.
        // After eleven rounds the innermost element still has its default type.
        level = &level->array[0];
    }
    // Ten arrays come through: reading the tenth raises the depth from 10 to 11 and yields null.
    // Had the eleventh array been boxed too, the walk would end at 12.
    EXPECT_EQ(11, DepthOfNull(BoxPluginMessageArgument(nested)));
}

// Stays -1 until the shutdown hook has run, so a hook that was never called cannot pass for the
// expected count of 0.
int gObjectsLeftAtRuntimeShutdown = -1;
std::string gTraceAtRuntimeShutdown;

// Stands in for the plain runtime shutdown hook and records what is left just before the runtime
// ends. Both values must be taken first, because ScriptTrace cannot read the static field once the
// runtime is gone.
void CheckedShutdownManagedRuntime()
{
    std::vector<int> ids;
    Object::FindInstanceIDsOfType(ClassID(Object), &ids);
    gObjectsLeftAtRuntimeShutdown = static_cast<int>(ids.size());
    gTraceAtRuntimeShutdown = ScriptTrace();
    ShutdownManagedRuntime();
}

// One long run in which each step starts from the state the previous one left: loaded objects,
// script trace, console text. Steps cannot be reordered or dropped without adjusting the
// expectations after them.
TEST(SampleBundlePlayer, StartsPlaysLoadsLevelsPausesAndQuits)
{
    const std::string bundle = ORVEX_SAMPLE_BUNDLE;
    const std::string data = bundle + "/Data";
    // Set before the runtime starts, so that the very first start-up lines are captured too.
    SetConsolePrintCallback(RecordConsole);

    PlayerShellEngine shellEngine;
    ASSERT_TRUE(shellEngine.InitializeMonoRuntime({ data + "/Managed" }, data + "/Managed"));
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data, bundle)) << gConsole;
    ASSERT_TRUE(PlayerInitEngineGraphics()) << gConsole;
    // The runtime first, then the engine, then the scripts that the Mono manager lists.
    std::string startup = TakeConsole();
    size_t runtime = startup.find("Mono path[0] = '" + data + "/Managed'\n");
    size_t engine = startup.find("Initialize engine version: 3.5.6f4\n");
    size_t scripts = startup.find("OrvexSampleScripts.dll");
    EXPECT_NE(std::string::npos, runtime) << startup;
    EXPECT_NE(std::string::npos, scripts) << startup;
    // A missing engine line needs no check of its own: its position would be npos, the largest
    // value, and the next comparison would fail.
    EXPECT_LT(runtime, engine);
    EXPECT_LT(engine, scripts);
    ASSERT_TRUE(InitializeEngineGraphics());
    EXPECT_EQ("", TakeConsole()) << "the second graphics start prints nothing";

    ExpectBoxedPluginArguments();

    // Global managers: from their path IDs where the file has them, defaults otherwise.
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        int classID = GetManagerTable().m_ManagerClassIDs[slot];
        Object* manager = GetManagerByIndex(slot);
        // A class ID of -1 marks a slot without a manager, which must stay null.
        if (classID == -1)
        {
            EXPECT_EQ(nullptr, manager) << slot;
            continue;
        }
        ASSERT_NE(nullptr, manager) << slot;
        EXPECT_TRUE(manager->IsPersistent()) << GetManagerClassName(slot);
        EXPECT_GT(manager->GetInstanceID(), 0) << GetManagerClassName(slot);
    }
    // The shell reads the loaded settings through the player's engine.
    PlayerSettings& settings = GetPlayerSettings();
    // The values are changed in the engine's settings after start-up, so the shell must report
    // these and not a copy made while starting.
    settings.defaultScreenOrientation = 3;
    settings.allowedAutorotateToPortraitUpsideDown = false;
    settings.accelerometerFrequency = 30;
    const ShellPlayerSettings& shellSettings = shellEngine.GetPlayerSettings();
    EXPECT_EQ(3, shellSettings.defaultScreenOrientation);
    EXPECT_FALSE(shellSettings.allowedAutorotateToPortraitUpsideDown);
    EXPECT_EQ(30, shellSettings.accelerometerFrequency);
    EXPECT_EQ(GetQualitySettings().GetCurrent().antiAliasing, shellEngine.GetQualityAntiAliasing());

    // Instance-ID counters raised past the managers.
    GameObject* probe = static_cast<GameObject*>(Object::Produce(ClassID(GameObject), 0, kMemBaseObject, kCreateObjectDefault));
    // Objects made at run time get negative IDs that count downwards, while loaded ones get
    // positive IDs.
    EXPECT_LE(probe->GetInstanceID(), -10002);
    // Destroyed before the level loads, so that it cannot turn up in the name lists compared
    // below.
    DestroyOneObject(probe);

    LoadFirstLevel();
    EXPECT_EQ(0, GetLoadedLevelIndex());
    // The sprite screen comes stored, its widgets with it.
    EXPECT_EQ((std::vector<std::string>{ "Backdrop", "Block", "Box", "Box", "Box", "Child", "Drag Button", "Drop Button", "Greeting",
                                         "Ground", "Lamp", "Language Menu", "List Frame", "Localization", "Main Camera", "Mark", "Mark",
                                         "Mark", "Name Field", "Name Field Label", "Player", "Radio 1", "Radio 2", "Radio 3",
                                         "Radio Group", "Row 1", "Row 2", "Row 3", "Row 4", "Row 5", "Screen Camera", "Screen Font",
                                         "Screen Root", "Screen Root Label", "Scroll List", "Sprite Screen", "Stage Camera",
                                         "Standing Walker", "Sun", "Tap Button", "Walker", "Words Font" }),
              GameObjectNames());
    ASSERT_NE(nullptr, FindGameObject("Player"));
    EXPECT_GT(FindGameObject("Player")->GetInstanceID(), 10000) << "loaded after the raised counter";
    EXPECT_TRUE(LoadedScriptsHaveInstances());
    // Loaded script components without OnEnable wake in the first delayed-call pass.
    EXPECT_EQ("", ScriptTrace());
    PlayerLoop();
    EXPECT_EQ("Awake;Start;Update;", ScriptTrace());

    QueuePluginMessage("Player", "OnNativeMessage", "hello");
    PlayerLoop();
    // Awake and Start do not appear again, and the queued message is delivered after Update in the
    // same frame.
    EXPECT_EQ("Update;OnNativeMessage:hello;", ScriptTrace());

    // Level files by name and by index; a name the build lacks is refused.
    std::string levelPath, sharedPath;
    int levelIndex = 0;
    // With a name the index is passed as -1; the call below does the reverse. The level file's
    // number is one less than its index, because index 0 is mainData: Second has index 1 and lives
    // in level0.
    EXPECT_TRUE(GetLevelFileNames("Second", -1, levelPath, sharedPath, levelIndex));
    EXPECT_EQ("level0", levelPath);
    EXPECT_EQ("sharedassets1.assets", sharedPath);
    EXPECT_EQ(1, levelIndex);
    EXPECT_TRUE(GetLevelFileNames("", 0, levelPath, sharedPath, levelIndex));
    EXPECT_EQ("mainData", levelPath);
    EXPECT_EQ("sharedassets0.assets", sharedPath);
    // Recording is on just for the refused lookup, so exactly one message is expected in gLog.
    SetLogCallback(RecordLog, true);
    {
        LogCapture capture;
        EXPECT_FALSE(GetLevelFileNames("nowhere", -1, levelPath, sharedPath, levelIndex));
        EXPECT_EQ("Runtime/Misc/Player", capture.Find("Level 'nowhere'").file);
        EXPECT_EQ(262, capture.Find("Level 'nowhere'").line);
    }
    SetLogCallback(nullptr);
    // The failed lookup resets its results: they no longer hold mainData and 0 from the successful
    // call before.
    EXPECT_EQ("", levelPath);
    EXPECT_EQ(-1, levelIndex);
    ASSERT_EQ(1u, gLog.size());
    EXPECT_EQ("Level 'nowhere' (-1) couldn't be loaded because it has not been added to the build settings.\n"
              "To add a level to the build settings use the menu File->Build Settings...",
              gLog[0]);

    // A replacing load: the old world goes, survivors stay and wake up again.
    GameObject* ground = FindGameObject("Ground");
    ASSERT_NE(nullptr, ground);
    DontDestroyOnLoad(ground);
    // Its children made at run time, two deep, survive with it.
    GameObject& child = CreateGameObject("Ground Child", { "Transform" });
    GameObject& grandchild = CreateGameObject("Ground Grandchild", { "Transform" });
    child.QueryComponent<Transform>()->SetParent(ground->QueryComponent<Transform>());
    grandchild.QueryComponent<Transform>()->SetParent(child.QueryComponent<Transform>());
    const int firstScript = LoadedScriptAssetOf("sharedassets0.assets");
    // A 0 here would mean that no script asset was found, and the check after the load that it is
    // gone would prove nothing.
    ASSERT_NE(0, firstScript);
    // Taken before the load, to show afterwards that a collection of the oldest generation took
    // place during it.
    const int collections = mono_gc_collection_count(mono_gc_max_generation());
    {
        LogCapture capture;
        LoadLevel("level0", 1, PreloadLevelOperation::kLoadLevel);
        EXPECT_EQ(0, capture.Count("manager == NULL"));
    }
    // The level's own render settings replace the main data's.
    RenderSettings* levelSettings = GetRenderSettingsPtr();
    ASSERT_NE(nullptr, levelSettings);
    EXPECT_EQ(kSampleLevelOneAmbientLight, levelSettings->GetAmbientLight());
    // What only the old level used is unloaded, and the managed heap is collected.
    EXPECT_EQ(nullptr, Object::IDToPointer(firstScript));
    EXPECT_NE(0, LoadedScriptAssetOf("sharedassets1.assets"));
    EXPECT_GT(mono_gc_collection_count(mono_gc_max_generation()), collections);
    EXPECT_EQ(1, GetLoadedLevelIndex());
    // The sprite screen's draw batch is not saved with the level: its panel went with the
    // level and destroys it at the end of this frame (the additive load below sees it gone).
    std::vector<std::string> names = GameObjectNames();
    // If the batch is already gone, nothing is erased and the comparison still holds.
    names.erase(std::remove(names.begin(), names.end(), "_UIBatch (samplescreen/atlas)"), names.end());
    // The screen's localization object survives level loads.
    EXPECT_EQ((std::vector<std::string>{ "Ground", "Ground Child", "Ground Grandchild", kSampleLevelOneObject, "Localization" }), names);
    // Compares pointers, so the survivors must be the very same objects and not copies with equal
    // names.
    ASSERT_EQ(ground, FindGameObject("Ground"));
    ASSERT_EQ(&grandchild, FindGameObject("Ground Grandchild"));
    EXPECT_EQ(child.QueryComponent<Transform>(), grandchild.QueryComponent<Transform>()->GetParent());
    EXPECT_EQ(ground->QueryComponent<Transform>(), child.QueryComponent<Transform>()->GetParent());
    EXPECT_TRUE(grandchild.IsActive());
    EXPECT_TRUE(ground->IsActive());
    EXPECT_NE(nullptr, ground->QueryComponent<Transform>());
    // Survival must not leave the don't-save flag on the object.
    EXPECT_FALSE(ground->GetHideFlags() & kDontSave);
    // The message carries the new level's index and comes before the new script's Awake, which
    // waits for the next PlayerLoop.
    EXPECT_EQ("OnLevelWasLoaded:1;", ScriptTrace());
    PlayerLoop();
    EXPECT_EQ("Awake;Start;Update;", ScriptTrace());
    EXPECT_EQ(1u, LightmapCount());
    EXPECT_EQ((std::vector<int>{ kSampleLevelOneLightmapIndex }), LightmapIndicesOf(kSampleLevelOneObject));

    {
        // The bundle's built-in resources hold no terrain script: shifting the added level's
        // lightmap indices is not a failure.
        LogCapture capture;
        LoadLevel("level0", 1, PreloadLevelOperation::kLoadLevelAdditive);
        EXPECT_TRUE(capture.Entries().empty()) << capture.All();
    }
    // The frame run since the replacing load has removed the draw batch, so the names are compared
    // unfiltered here. The level's object now appears twice.
    EXPECT_EQ((std::vector<std::string>{ "Ground", "Ground Child", "Ground Grandchild", kSampleLevelOneObject, kSampleLevelOneObject,
                                         "Localization" }),
              GameObjectNames());
    // The added copy's lightmap joins the world's after its own, and its renderer follows it;
    // the loaded lightmap settings do not stay.
    EXPECT_EQ(2u, LightmapCount());
    // The world held one lightmap, so the added renderer's index moves up by one, while the first
    // copy keeps its index.
    EXPECT_EQ((std::vector<int>{ kSampleLevelOneLightmapIndex, kSampleLevelOneLightmapIndex + 1 }),
              LightmapIndicesOf(kSampleLevelOneObject));
    std::vector<Object*> lightmapSettings;
    Object::FindObjectsOfType(ClassID(LightmapSettings), &lightmapSettings);
    EXPECT_EQ(1u, lightmapSettings.size());
    EXPECT_EQ("", ScriptTrace());   // an additive load broadcasts nothing

    SetPlayerPause(kPlayerPaused);
    // One call for each of the two copies of the level's object. The added copy receives it
    // although no frame has run since its load.
    EXPECT_EQ("OnApplicationPause:True;OnApplicationPause:True;", ScriptTrace());
    SetPlayerPause(kPlayerRunning);
    EXPECT_EQ("OnApplicationPause:False;OnApplicationPause:False;", ScriptTrace());

    PlayerShutdownHooks hooks;
    hooks.stopPreloadManager = &StopPreloadManager;
    hooks.deletePreloadManager = &DeletePreloadManager;
    hooks.shutdownEngine = &ShutdownEngine;
    // The checking wrapper takes the place of the plain runtime shutdown; the other hooks are the
    // engine's own functions.
    hooks.shutdownManagedRuntime = &CheckedShutdownManagedRuntime;
    hooks.deletePersistentManager = &DeletePersistentManager;
    SetPlayerShutdownHooks(hooks);
    EXPECT_TRUE(ShutdownPlayer(true, false));
    // Both copies heard the quit. The trace was saved by the hook, since the runtime can no longer
    // be asked here.
    EXPECT_EQ("OnApplicationQuit;OnApplicationQuit;", gTraceAtRuntimeShutdown);
    // No engine object of any class may be left when the runtime goes down, so the engine has to
    // be shut down before it.
    EXPECT_EQ(0, gObjectsLeftAtRuntimeShutdown);
    SetConsolePrintCallback(nullptr);
}
}
