#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Misc/SerializeMultimap.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

// Names the objects of the default resources file by file name and class.
class BuiltinResourceTable
{
public:
    struct Resource
    {
        std::string name;
        int classID;
        int pathID;
        int instanceID;
    };

    void RegisterResource(int pathID, const char* name, const char* className);
    void RegisterShader(int pathID, const char* fileName, const char* shaderName);
    Object* GetResource(int classID, const std::string& name);
    // As GetResource, but a listed object that the file does not hold answers null silently:
    // for callers to whom its absence is no failure.
    Object* GetResourceIfPresent(int classID, const std::string& name);

    bool IsFilled() const { return m_Filled; }
    void SetFilled(const char* filePath);
    void Sort();
    const std::vector<Resource>& GetResources() const { return m_Resources; }
    // Forgets every row; start-up fills the table again.
    void Clear();

private:
    // The row's object, or null: without a row, or when it cannot be loaded as that class.
    Object* FindResource(int classID, const std::string& name, bool& listed);

    std::vector<Resource> m_Resources;
    std::string m_FilePath;
    bool m_Filled = false;
};

BuiltinResourceTable& GetBuiltinResourceTable();
void InitializeBuiltinResources();

extern const char* const kBuiltinResourcesFilePath;

template<class T>
T* GetBuiltinResource(const std::string& name)
{
    return static_cast<T*>(GetBuiltinResourceTable().GetResource(T::GetClassIDStatic(), name));
}

struct ResourceManager_Dependency
{
    DECLARE_SERIALIZE(ResourceManager_Dependency)
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;
};

// Maps the paths of the project's loadable resources to their assets.
class ResourceManager : public GlobalGameManager
{
public:
    REGISTER_DERIVED_CLASS(ResourceManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(ResourceManager)

    typedef std::multimap<std::string, PPtr<Object>> Container;
    typedef std::pair<Container::iterator, Container::iterator> Range;

    ResourceManager(MemLabelId label, ObjectCreationMode mode);

    bool IgnoreInUnusedAssetScan() const override { return true; }

    Range GetPathRange(const std::string& path);
    void PreloadDependencies(int instanceID);

    // The first asset of the path that derives from the class, or a game
    // object's first component of that class; its dependencies loaded.
    Object* LoadResource(const std::string& path, int classID);

    Container m_Container;
    std::vector<ResourceManager_Dependency> m_DependentAssets;

private:
    void PreloadDependencies(int instanceID, std::set<int>& visited);
    void SortDependentAssets();
};

ResourceManager& GetResourceManager();
ResourceManager* GetResourceManagerPtr();

// The object of a persistent reference, loaded when needed; 0 gives null.
Object* ResolveObjectReference(int instanceID);
// The asset itself when it derives from the class, else a game object's
// first component of that class, else null.
Object* MatchAssetOfClass(Object& asset, int classID);
