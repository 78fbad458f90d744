#pragma once
// The small builders that writers of bundles share, over files of placed live objects:
// game objects with their scripts, the global managers, resources and text objects.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/scenewriter/PlacedFiles.h"

class GameObject;
class MonoBehaviour;
class MonoScript;
class Object;
class ResourceManager;

namespace bundlefiles
{
using FileContents = PlacedFile;

Object& NewObjectOfClass(int classID);
template<class T>
T& NewObject()
{
    return static_cast<T&>(NewObjectOfClass(T::GetClassIDStatic()));
}

// The class is named with its namespace, if it has one ("My.Namespace.Hello"): a class name
// holds no dot, so the last one ends the namespace.
MonoScript& NewScript(const std::string& qualifiedClassName, const std::string& assembly);
// The script's class with its namespace, as NewScript takes it.
std::string QualifiedClassName(const MonoScript& script);
// A game object with a transform, placed in the file from its path ID on.
GameObject& AddGameObject(FileContents& file, const char* name, int pathID);
// The script's component, referring to the script by name only: the writing process need not
// load the script's assembly.
MonoBehaviour& AddScript(FileContents& file, GameObject& go, MonoScript& script, int pathID);

// The global managers at path IDs 1 to the slot count: the build's levels (the first in
// the main data file) and the script assemblies after the engine's two. Path IDs in
// `omitted` are left out; `replacedPathID` gets an object of `replacementClassID`.
struct ManagerOptions
{
    std::vector<std::string> levels;
    std::vector<std::string> scriptAssemblies;
    std::vector<int> omittedPathIDs;
    int replacedPathID = 0;
    int replacementClassID = 0;
};
void AddGlobalManagers(FileContents& file, const ManagerOptions& options);
ResourceManager* FindResourceManager(const FileContents& file);

// A text asset or a shader: the name, the text and an empty path name.
std::vector<uint8_t> TextObjectBytes(const std::string& name, const std::string& text);
bool ReadWholeFile(const std::string& path, std::string& bytes);

// An object of an assets file under a resource path: a stand-in text asset gives the
// reference an instance ID, the file gets the bytes under their own class. `external` is the
// file's place among the main data file's externals (from 1).
void AddRawResource(FileContents& assets, FileContents& mainData, ResourceManager& resources, const std::string& path,
                    int pathID, int classID, std::vector<uint8_t> bytes, int external = 1);
// A live object of an assets file under a resource path.
void AddResource(FileContents& assets, FileContents& mainData, ResourceManager& resources, const std::string& path,
                 int pathID, Object& object, int external = 1);
}
