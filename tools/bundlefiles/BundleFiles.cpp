/*
 * Builds live engine objects and places them at chosen path IDs in the contents of a file, for
 * code that writes bundles. Game objects, script components and global managers go straight into
 * one file. A resource spans two: its content belongs to the assets file, while the main data file
 * gets an outside reference and the resource manager maps the path to the same instance ID. That
 * manager has to exist first; AddGlobalManagers can create it and FindResourceManager fetches it.
 */
#include "tools/bundlefiles/BundleFiles.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"

namespace bundlefiles
{
// The result is dereferenced unchecked, so the class ID must be one that can be produced.
// AddGlobalManagers calls Produce itself because it has to skip classes that cannot.
Object& NewObjectOfClass(int classID)
{
    return *Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
}

MonoScript& NewScript(const std::string& qualifiedClassName, const std::string& assembly)
{
    // "My.Namespace.Hello" splits into the class "Hello" and the namespace "My.Namespace"; without
    // a dot the namespace is empty.
    const size_t dot = qualifiedClassName.rfind('.');
    const std::string className = dot == std::string::npos ? qualifiedClassName : qualifiedClassName.substr(dot + 1);
    MonoScript& script = NewObject<MonoScript>();
    script.SetName(className.c_str());
    script.SetClassName(className);
    script.SetNameSpace(dot == std::string::npos ? std::string() : qualifiedClassName.substr(0, dot));
    script.SetAssemblyName(assembly);
    return script;
}

std::string QualifiedClassName(const MonoScript& script)
{
    const std::string& nameSpace = script.GetNameSpace();
    return nameSpace.empty() ? script.GetClassName() : nameSpace + "." + script.GetClassName();
}

// Takes two path IDs, `pathID` for the game object and the next one for its transform, so the
// caller's next free one is `pathID` + 2.
GameObject& AddGameObject(FileContents& file, const char* name, int pathID)
{
    GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
    file.Place(pathID, go);
    file.Place(pathID + 1, *go.QueryComponent<Transform>());
    return go;
}

MonoBehaviour& AddScript(FileContents& file, GameObject& go, MonoScript& script, int pathID)
{
    MonoBehaviour& behaviour = NewObject<MonoBehaviour>();
    go.AddComponentInternal(&behaviour);
    // The writer stores the reference; the script runs in the player, not here.
    behaviour.SetScriptReference(PPtr<MonoScript>(&script));
    // Only the component is placed here; the game object and the script keep whatever places the
    // caller gave them.
    file.Place(pathID, behaviour);
    return behaviour;
}

void AddGlobalManagers(FileContents& file, const ManagerOptions& options)
{
    const std::vector<int>& omitted = options.omittedPathIDs;
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        int classID = GetManagerTable().m_ManagerClassIDs[slot];
        int pathID = slot + 1;
        // Path IDs start at 1, so the default of 0 replaces nothing. The replacement comes before
        // the test for -1 and can therefore fill an empty slot, but a path ID that is also omitted
        // stays out.
        if (pathID == options.replacedPathID)
            classID = options.replacementClassID;
        // A skipped slot leaves a gap: the other managers keep their path IDs.
        if (classID == -1 || std::find(omitted.begin(), omitted.end(), pathID) != omitted.end())
            continue;
        // Not awoken: the Mono manager would load its assemblies.
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (!object)
            continue;
        object->Reset();
        object->SetName(Object::ClassIDToString(classID).c_str());
        if (BuildSettings* build = ObjectCast<BuildSettings>(object))
            build->levels = options.levels;
        if (MonoManager* mono = ObjectCast<MonoManager>(object))
        {
            // Engine, editor (absent from a player), then the scripts.
            std::vector<std::string> names = { "OrvexEngine.dll", "OrvexEditor.dll" };
            names.insert(names.end(), options.scriptAssemblies.begin(), options.scriptAssemblies.end());
            mono->GetAssemblyNames() = names;
        }
        file.Place(pathID, *object);
    }
}

// Gives the first one found, or null when the file has none, for instance because its path ID was
// omitted.
ResourceManager* FindResourceManager(const FileContents& file)
{
    for (const auto& entry : file.objects)
        if (ResourceManager* resources = ObjectCast<ResourceManager>(entry.second))
            return resources;
    return nullptr;
}

namespace
{
// Writes the length as four bytes, lowest first, then the text, then zeros up to a multiple of
// four: "abc" becomes 3, 0, 0, 0, a, b, c, 0. The padding counts from the start of `out`, so each
// string begins aligned only if everything before it was padded too.
void AppendString(std::vector<uint8_t>& out, const std::string& text)
{
    const uint32_t length = static_cast<uint32_t>(text.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(length >> (8 * i)));
    out.insert(out.end(), text.begin(), text.end());
    while (out.size() % 4)
        out.push_back(0);
}
}

// For the name "ab" and the text "hello" this gives 8 + 12 + 4 = 24 bytes; the empty string at the
// end is just its zero length.
std::vector<uint8_t> TextObjectBytes(const std::string& name, const std::string& text)
{
    std::vector<uint8_t> out;
    AppendString(out, name);
    AppendString(out, text);
    AppendString(out, "");
    return out;
}

// Returns false, with `bytes` untouched, when the file cannot be opened. An empty file succeeds
// with an empty string.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream all;
    all << in.rdbuf();
    bytes = all.str();
    return true;
}

void AddRawResource(FileContents& assets, FileContents& mainData, ResourceManager& resources, const std::string& path,
                    int pathID, int classID, std::vector<uint8_t> bytes, int external)
{
    Object& standIn = NewObjectOfClass(ClassID(TextAsset));
    assets.raw.push_back({ pathID, classID, std::move(bytes) });
    assets.places[standIn.GetInstanceID()] = { 0, pathID };
    mainData.PlaceOutside(pathID, standIn, external);
    // The container refers to the object by instance ID, so the path leads to the place recorded
    // for that ID just above.
    resources.m_Container.insert({ path, PPtr<Object>::FromInstanceID(standIn.GetInstanceID()) });
}

void AddResource(FileContents& assets, FileContents& mainData, ResourceManager& resources, const std::string& path,
                 int pathID, Object& object, int external)
{
    // Both files must be given the same path ID, or the reference in the main data file would
    // point at another object.
    assets.Place(pathID, object);
    mainData.PlaceOutside(pathID, object, external);
    resources.m_Container.insert({ path, PPtr<Object>::FromInstanceID(object.GetInstanceID()) });
}
}
