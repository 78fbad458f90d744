#include "tools/samplebundle/SampleBundle.h"

#include <algorithm>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerClassList.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/assetwriter/SerializedFileWriter.h"
#include "tools/defaultresources/DefaultResourcesFixture.h"
#include "tools/defaultresources/PrimitiveMeshes.h"

const char* const kSampleLevelOneObject = "Level1Object";

namespace
{
// Maps the live objects to the places they take in the file being written.
class SampleWritingManager : public PersistentManager
{
public:
    LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(int instanceID) override
    {
        auto found = places.find(instanceID);
        return found == places.end() ? LocalSerializedObjectIdentifier() : found->second;
    }
    std::map<int, LocalSerializedObjectIdentifier> places;
};

struct FileContents
{
    std::vector<std::pair<int, Object*>> objects;   // path ID, object
    std::vector<std::string> externals;
    // Where each object that the file's objects reference lies, seen from the file.
    std::map<int, LocalSerializedObjectIdentifier> places;
};

void PlaceObject(FileContents& file, int pathID, Object& object)
{
    file.objects.push_back({ pathID, &object });
    file.places[object.GetInstanceID()] = { 0, pathID };
}

// An object of the file's first external file.
void PlaceOutside(FileContents& file, int pathID, Object& object)
{
    file.places[object.GetInstanceID()] = { 1, pathID };
}

bool WriteFile(SampleWritingManager& manager, const FileContents& file, const std::string& path)
{
    manager.places = file.places;
    SerializedFileWriter writer;
    for (const std::string& external : file.externals)
        writer.AddExternal(external);
    for (const auto& entry : file.objects)
        writer.AddObject(entry.first, *entry.second);
    return writer.WriteToFile(path);
}

void InitializeObjectModel()
{
    RegisterAllClassesList();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    InitializeManagerClassIDsGlobal();
    RegisterDefaultTagsAndLayers();
    Object::CallInitializeClasses();
    InitializeMessageHandlers();
}

MonoScript& NewScript(const SampleBundleOptions& options)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript), 0, kMemBaseObject, kCreateObjectDefault));
    script->SetName(options.scriptClass.c_str());
    script->SetClassName(options.scriptClass);
    script->SetNameSpace("");
    script->SetAssemblyName(options.scriptAssembly);
    return *script;
}

// A game object with a transform, placed in the file from its path ID on.
GameObject& AddGameObject(FileContents& file, const char* name, int pathID)
{
    GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
    PlaceObject(file, pathID, go);
    PlaceObject(file, pathID + 1, *go.QueryComponent<Transform>());
    return go;
}

void AddScript(FileContents& file, GameObject& go, MonoScript& script, int pathID)
{
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
    go.AddComponentInternal(behaviour);
    behaviour->SetScript(PPtr<MonoScript>(&script));
    PlaceObject(file, pathID, *behaviour);
}

// The camera that draws the first level: tagged "MainCamera", ten units in
// front of the origin, clearing to a solid colour.
void AddSampleCamera(FileContents& file)
{
    GameObject& go = AddGameObject(file, "Main Camera", 110);
    go.SetTag(kMainCameraTag);
    go.GetTransform().SetPosition(Vector3f(0, 0, -10));
    Camera& camera = *static_cast<Camera*>(AddComponent(go, ClassID(Camera)));
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.2F, 0.3F, 0.5F, 1));
    PlaceObject(file, 112, camera);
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
            // Engine, editor (absent from a player), then the scripts.
            mono->GetAssemblyNames() = { "OrvexEngine.dll", "OrvexEditor.dll", options.scriptAssembly };
        PlaceObject(file, pathID, *object);
    }
}
}

bool WriteSampleBundleData(const std::string& dataFolder, const SampleBundleOptions& options)
{
    if (!CreateFolderRecursive(dataFolder))
        return false;
    InitializeObjectModel();
    SampleWritingManager manager;

    // Each level's script lives in the level's shared-assets file.
    MonoScript& scriptZero = NewScript(options);
    MonoScript& scriptOne = NewScript(options);
    FileContents sharedZero, sharedOne;
    PlaceObject(sharedZero, 1, scriptZero);
    PlaceObject(sharedOne, 1, scriptOne);

    FileContents mainData;
    mainData.externals = { "sharedassets0.assets" };
    PlaceOutside(mainData, 1, scriptZero);
    AddGlobalManagers(mainData, options);
    GameObject& player = AddGameObject(mainData, "Player", 100);
    AddScript(mainData, player, scriptZero, 102);
    GameObject& child = AddGameObject(mainData, "Child", 103);
    child.QueryComponent<Transform>()->SetParent(player.QueryComponent<Transform>());
    AddGameObject(mainData, "Ground", 105);
    AddSampleCamera(mainData);

    FileContents levelOne;
    levelOne.externals = { "sharedassets1.assets" };
    PlaceOutside(levelOne, 1, scriptOne);
    GameObject& levelObject = AddGameObject(levelOne, kSampleLevelOneObject, 1);
    AddScript(levelOne, levelObject, scriptOne, 3);

    bool ok = WriteFile(manager, sharedZero, AppendPathName(dataFolder, "sharedassets0.assets"));
    ok = WriteFile(manager, mainData, AppendPathName(dataFolder, "mainData")) && ok;
    ok = WriteFile(manager, sharedOne, AppendPathName(dataFolder, "sharedassets1.assets")) && ok;
    ok = WriteFile(manager, levelOne, AppendPathName(dataFolder, "level0")) && ok;
    ok = WriteDefaultResourcesFile(AppendPathName(dataFolder, "orvex default resources"),
                                   MergeDefaultResourceEntries(SampleDefaultResourceEntries(), PrimitiveMeshEntries())) && ok;
    return ok;
}
