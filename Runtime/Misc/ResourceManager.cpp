/*
 * Finds assets by name in two places: a fixed table of built-in resources, and the project's map
 * from paths to assets. The table is filled once with names, classes and instance IDs, then
 * sorted, and a lookup is a binary search that loads the object only when asked. ResourceManager
 * reads its path map and dependency list through serialization; LoadResource picks the first asset
 * at a path that fits the wanted class, then loads what that asset depends on. Both routes turn
 * IDs into objects through ResolveObjectReference, and both binary searches rely on a sort done
 * beforehand.
 */
#include "Runtime/Misc/ResourceManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

const char* const kBuiltinResourcesFilePath = "Library/orvex default resources";

namespace
{
const int kResourceManagerSlot = 14;
BuiltinResourceTable gBuiltinResourceTable;

// Sort and FindResource must share this order, since a binary search in a list sorted another way
// misses entries.
bool ResourceLess(const BuiltinResourceTable::Resource& a, const BuiltinResourceTable::Resource& b)
{
    int order = a.name.compare(b.name);
    if (order != 0)
        return order < 0;
    // One name can cover several classes: "Arial.ttf" is registered as Texture2D, Material and
    // Font, and only the class ID tells them apart.
    return a.classID < b.classID;
}
}

// Prefers the object already in memory and loads it only if there is none. ID 0 is the null
// reference and gives null without a lookup.
Object* ResolveObjectReference(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* live = Object::IDToPointer(instanceID))
        return live;
    return LoadObjectByInstanceID(instanceID);
}

// Accepts the asset itself or, when it is a GameObject, a component on it: asking for a Transform
// where the asset is a GameObject yields its Transform, not the GameObject.
Object* MatchAssetOfClass(Object& asset, int classID)
{
    if (asset.IsDerivedFrom(classID))
        return &asset;
    if (GameObject* gameObject = ObjectCast<GameObject>(&asset))
        return gameObject->QueryComponentByClassID(classID);
    return nullptr;
}

// ---------------------------------------------------------------------------
// BuiltinResourceTable

BuiltinResourceTable& GetBuiltinResourceTable()
{
    return gBuiltinResourceTable;
}

// Must run before rows are added, since RegisterResource reads m_FilePath to get the instance IDs.
// Lookups return null until m_Filled is set.
void BuiltinResourceTable::SetFilled(const char* filePath)
{
    m_FilePath = filePath;
    m_Filled = true;
}

void BuiltinResourceTable::Clear()
{
    m_Resources.clear();
    m_FilePath.clear();
    m_Filled = false;
}

// Appends without keeping the order, so Sort has to run after the last row and before a lookup.
void BuiltinResourceTable::RegisterResource(int pathID, const char* name, const char* className)
{
    Resource resource;
    resource.name = name;
    resource.classID = Object::StringToClassID(className);
    resource.pathID = pathID;
    resource.instanceID = GetPersistentManager().GetInstanceIDFromPathAndFileID(m_FilePath, pathID);
    m_Resources.push_back(resource);
}

// Files the shader under its file name, so a lookup asks for "Decal.shader", extension included.
void BuiltinResourceTable::RegisterShader(int pathID, const char* fileName, const char* shaderName)
{
    RegisterResource(pathID, fileName, "Shader");
}

// Rows equal in both name and class would end up in no fixed order, and a lookup would see just
// the first, so each pair should be unique.
void BuiltinResourceTable::Sort()
{
    std::sort(m_Resources.begin(), m_Resources.end(), ResourceLess);
}

// Needs the exact name, case included, and the exact class: "Soft.psd" is found as Texture2D but
// not as its base class Texture. The listed flag tells a missing row from a row whose object
// didn't load or had the wrong class.
Object* BuiltinResourceTable::FindResource(int classID, const std::string& name, bool& listed)
{
    listed = false;
    if (!m_Filled)
        return nullptr;
    Resource key;
    key.name = name;
    key.classID = classID;
    std::vector<Resource>::iterator found = std::lower_bound(m_Resources.begin(), m_Resources.end(), key, ResourceLess);
    // lower_bound gives the first row not below the key, which may be another resource or the end,
    // so both fields are compared again.
    if (found == m_Resources.end() || found->name != name || found->classID != classID)
        return nullptr;
    listed = true;
    Object* object = ResolveObjectReference(found->instanceID);
    // The row's class is only what the table claims, so the loaded object is checked too; a
    // mismatch gives null with listed still true.
    return object && object->IsDerivedFrom(classID) ? object : nullptr;
}

// Logs an error when a listed resource yields no object. A name that isn't in the table gives null
// without a message.
Object* BuiltinResourceTable::GetResource(int classID, const std::string& name)
{
    bool listed = false;
    Object* object = FindResource(classID, name, listed);
    if (object == nullptr && listed)
        ErrorString("The resource " + name + " could not be loaded from the resource file!");
    return object;
}

// Drops the listed flag, so a failed load is as silent as a missing row. It still loads the object
// when the row exists.
Object* BuiltinResourceTable::GetResourceIfPresent(int classID, const std::string& name)
{
    bool listed = false;
    return FindResource(classID, name, listed);
}

// Each number is the object's ID inside the built-in resource file and has to match it, so rows
// can't be renumbered to close gaps. Their order here is free, because Sort runs afterwards.
static void RegisterBuiltinRows(BuiltinResourceTable& table)
{
    table.RegisterShader(1, "Normal-DiffuseFast.shader", "");
    table.RegisterShader(2, "Normal-Bumped.shader", "");
    table.RegisterShader(3, "Normal-Glossy.shader", "");
    table.RegisterShader(4, "Normal-BumpSpec.shader", "");
    table.RegisterShader(5, "Normal-DiffuseDetail.shader", "");
    table.RegisterShader(6, "Normal-VertexLit.shader", "");
    table.RegisterShader(7, "Normal-Diffuse.shader", "");
    table.RegisterShader(8, "Normal-Parallax.shader", "");
    table.RegisterShader(9, "Normal-ParallaxSpec.shader", "");
    table.RegisterShader(10, "Illumin-Diffuse.shader", "");
    table.RegisterShader(11, "Illumin-Bumped.shader", "");
    table.RegisterShader(12, "Illumin-Glossy.shader", "");
    table.RegisterShader(13, "Illumin-BumpSpec.shader", "");
    table.RegisterShader(14, "Illumin-VertexLit.shader", "");
    table.RegisterShader(15, "Illumin-Parallax.shader", "");
    table.RegisterShader(16, "Illumin-ParallaxSpec.shader", "");
    table.RegisterShader(20, "Reflect-Diffuse.shader", "");
    table.RegisterShader(21, "Reflect-Bumped.shader", "");
    table.RegisterShader(22, "Reflect-Glossy.shader", "");
    table.RegisterShader(23, "Reflect-BumpSpec.shader", "");
    table.RegisterShader(24, "Reflect-VertexLit.shader", "");
    table.RegisterShader(25, "Reflect-BumpNolight.shader", "");
    table.RegisterShader(26, "Reflect-BumpVertexLit.shader", "");
    table.RegisterShader(27, "Reflect-Parallax.shader", "");
    table.RegisterShader(28, "Reflect-ParallaxSpec.shader", "");
    table.RegisterShader(30, "Alpha-Diffuse.shader", "");
    table.RegisterShader(31, "Alpha-Bumped.shader", "");
    table.RegisterShader(32, "Alpha-Glossy.shader", "");
    table.RegisterShader(33, "Alpha-BumpSpec.shader", "");
    table.RegisterShader(34, "Alpha-VertexLit.shader", "");
    table.RegisterShader(35, "Alpha-Parallax.shader", "");
    table.RegisterShader(36, "Alpha-ParallaxSpec.shader", "");
    table.RegisterShader(50, "AlphaTest-VertexLit.shader", "");
    table.RegisterShader(51, "AlphaTest-Diffuse.shader", "");
    table.RegisterShader(52, "AlphaTest-Bumped.shader", "");
    table.RegisterShader(53, "AlphaTest-Glossy.shader", "");
    table.RegisterShader(54, "AlphaTest-BumpSpec.shader", "");
    table.RegisterShader(60, "Shadow-ScreenBlur.shader", "");
    table.RegisterShader(61, "Camera-DepthTexture.shader", "");
    table.RegisterShader(62, "Camera-DepthNormalTexture.shader", "");
    table.RegisterShader(63, "Internal-PrePassLighting.shader", "");
    table.RegisterShader(64, "Internal-PrePassCollectShadows.shader", "");
    table.RegisterShader(65, "Internal-CombineDepthNormals.shader", "");
    table.RegisterShader(66, "Internal-BlitCopy.shader", "");
    table.RegisterShader(67, "Shadow-ScreenBlurRotated.shader", "");
    table.RegisterShader(100, "Decal.shader", "");
    table.RegisterShader(101, "Flare.shader", "");
    table.RegisterShader(102, "Internal-Flare.shader", "");
    table.RegisterShader(103, "skybox cubed.shader", "");
    table.RegisterShader(104, "skybox.shader", "");
    table.RegisterShader(105, "Internal-Halo.shader", "");
    table.RegisterShader(200, "Particle Add.shader", "");
    table.RegisterShader(201, "Particle AddMultiply.shader", "");
    table.RegisterShader(202, "Particle AddSmooth.shader", "");
    table.RegisterShader(203, "Particle Alpha Blend.shader", "");
    table.RegisterShader(205, "Particle Multiply.shader", "");
    table.RegisterShader(206, "Particle MultiplyDouble.shader", "");
    table.RegisterShader(207, "Particle Premultiply Blend.shader", "");
    table.RegisterShader(208, "Particle VertexLit Blended.shader", "");
    table.RegisterShader(9000, "Internal-GUITextureClip.shader", "");
    table.RegisterShader(9001, "Internal-GUITextureClipText.shader", "");
    table.RegisterShader(9002, "Internal-GUITexture.shader", "");
    table.RegisterShader(9003, "Internal-GUITextureBlit.shader", "");
    table.RegisterShader(10101, "Font.shader", "");
    table.RegisterResource(10001, "Soft.psd", "Texture2D");
    table.RegisterResource(10103, "Arial.ttf", "Texture2D");
    table.RegisterResource(10300, "Default-Particle.psd", "Texture2D");
    table.RegisterResource(10401, "EscToExit_back.png", "Texture2D");
    table.RegisterResource(10402, "EscToExit_text.png", "Texture2D");
    table.RegisterResource(10411, "WarningSign.psd", "Texture2D");
    table.RegisterResource(11001, "GameSkin/box.png", "Texture2D");
    table.RegisterResource(11002, "GameSkin/button active.png", "Texture2D");
    table.RegisterResource(11003, "GameSkin/button hover.png", "Texture2D");
    table.RegisterResource(11004, "GameSkin/button on hover.png", "Texture2D");
    table.RegisterResource(11005, "GameSkin/button on.png", "Texture2D");
    table.RegisterResource(11006, "GameSkin/button.png", "Texture2D");
    table.RegisterResource(11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D");
    table.RegisterResource(11008, "GameSkin/horizontal scrollbar.png", "Texture2D");
    table.RegisterResource(11009, "GameSkin/horizontalslider.png", "Texture2D");
    table.RegisterResource(11010, "GameSkin/slider thumb active.png", "Texture2D");
    table.RegisterResource(11011, "GameSkin/slider thumb.png", "Texture2D");
    table.RegisterResource(11012, "GameSkin/slidert humb hover.png", "Texture2D");
    table.RegisterResource(11013, "GameSkin/toggle active.png", "Texture2D");
    table.RegisterResource(11014, "GameSkin/toggle hover.png", "Texture2D");
    table.RegisterResource(11015, "GameSkin/toggle on hover.png", "Texture2D");
    table.RegisterResource(11016, "GameSkin/toggle on.png", "Texture2D");
    table.RegisterResource(11017, "GameSkin/toggle on active.png", "Texture2D");
    table.RegisterResource(11018, "GameSkin/toggle.png", "Texture2D");
    table.RegisterResource(11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D");
    table.RegisterResource(11020, "GameSkin/vertical scrollbar.png", "Texture2D");
    table.RegisterResource(11021, "GameSkin/verticalslider.png", "Texture2D");
    table.RegisterResource(11022, "GameSkin/window on.png", "Texture2D");
    table.RegisterResource(11023, "GameSkin/window.png", "Texture2D");
    table.RegisterResource(11024, "GameSkin/textfield.png", "Texture2D");
    table.RegisterResource(11025, "GameSkin/textfield on.png", "Texture2D");
    table.RegisterResource(11026, "GameSkin/textfield hover.png", "Texture2D");
    table.RegisterResource(10100, "Arial.ttf", "Material");
    table.RegisterResource(10301, "Default-Particle.mat", "Material");
    table.RegisterResource(10302, "Default-Diffuse.mat", "Material");
    table.RegisterResource(10102, "Arial.ttf", "Font");
    table.RegisterResource(10200, "Sphere.fbx", "Mesh");
    table.RegisterResource(10202, "Cube.fbx", "Mesh");
    table.RegisterResource(10203, "Cylinder.fbx", "Mesh");
    table.RegisterResource(10204, "Plane.fbx", "Mesh");
    table.RegisterResource(10205, "Capsule.fbx", "Mesh");
    table.RegisterResource(10206, "New-Cylinder.fbx", "Mesh");
    table.RegisterResource(10207, "New-Sphere.fbx", "Mesh");
    table.RegisterResource(10208, "New-Capsule.fbx", "Mesh");
    table.RegisterResource(10209, "New-Plane.fbx", "Mesh");
    table.RegisterResource(11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour");
    table.RegisterResource(11999, "UserAuthorizationDialog", "MonoScript");
    table.RegisterResource(12000, "Terrain", "MonoScript");
    table.RegisterResource(12001, "GUISkin", "MonoScript");
}

// The path comes first because the rows take their IDs from it, and the sort last because rows are
// appended unsorted. A second run would add each row again unless Clear is called in between.
void InitializeBuiltinResources()
{
    BuiltinResourceTable& table = GetBuiltinResourceTable();
    table.SetFilled(kBuiltinResourcesFilePath);
    RegisterBuiltinRows(table);
    table.Sort();
}

// ---------------------------------------------------------------------------
// ResourceManager

template<class TransferFunction>
void ResourceManager_Dependency::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Object);
    TRANSFER(m_Dependencies);
}

ResourceManager::ResourceManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Container);
    TRANSFER(m_DependentAssets);
    // PreloadDependencies searches by instance ID with lower_bound, and the entries as read need
    // not be in that order. Writing leaves them as they are.
    if (transfer.IsReading())
        SortDependentAssets();
}

void ResourceManager::SortDependentAssets()
{
    std::sort(m_DependentAssets.begin(), m_DependentAssets.end(),
        [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b) {
            return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
        });
}

// Lowercases only the query: "Enemies/Boss" looks for "enemies/boss", so the keys in m_Container
// must be lowercase to be found. An unknown path gives an empty range.
ResourceManager::Range ResourceManager::GetPathRange(const std::string& path)
{
    return m_Container.equal_range(ToLower(path));
}

void ResourceManager::PreloadDependencies(int instanceID)
{
    std::set<int> visited;
    PreloadDependencies(instanceID, visited);
}

// Depth-first walk over the dependency entries. If 10 lists 20 and 20 lists 10, the call for 10
// marks 10, loads 20 and marks it, then meets 10 again and returns.
void ResourceManager::PreloadDependencies(int instanceID, std::set<int>& visited)
{
    if (visited.count(instanceID))
        return;
    std::vector<ResourceManager_Dependency>::iterator found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
        [](const ResourceManager_Dependency& entry, int id) { return entry.m_Object.GetInstanceID() < id; });
    // An asset without an entry ends its branch here; it isn't marked, as it has nothing to walk.
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return;
    // Marked before the recursion, because with a cycle the walk would otherwise never end.
    visited.insert(instanceID);
    // A load may re-read this manager: walk a copy.
    std::vector<PPtr<Object>> dependencies = found->m_Dependencies;
    for (const PPtr<Object>& dependency : dependencies)
    {
        // Called just for the load. If it gives null, the walk still goes on to that dependency's
        // own entry and to the rest.
        ResolveObjectReference(dependency.GetInstanceID());
        PreloadDependencies(dependency.GetInstanceID(), visited);
    }
}

// Several assets can share a path; the first in container order that loads and fits the class
// wins. An unknown path, or no fit, gives null.
Object* ResourceManager::LoadResource(const std::string& path, int classID)
{
    Range range = GetPathRange(path);
    for (Container::iterator it = range.first; it != range.second; ++it)
    {
        Object* asset = ResolveObjectReference(it->second.GetInstanceID());
        if (asset == nullptr)
            continue;
        if (Object* match = MatchAssetOfClass(*asset, classID))
        {
            // Takes the asset's ID, not the match's: a component found on a GameObject has an ID
            // of its own, while this search goes by the asset listed at the path. Candidates that
            // were passed over don't pull in their dependencies.
            PreloadDependencies(asset->GetInstanceID());
            return match;
        }
    }
    return nullptr;
}

// The reference can't be tested for absence, so code that may run without the manager should use
// GetResourceManagerPtr and check the result.
ResourceManager& GetResourceManager()
{
    return *static_cast<ResourceManager*>(GetManagerByIndex(kResourceManagerSlot));
}

ResourceManager* GetResourceManagerPtr()
{
    return static_cast<ResourceManager*>(GetManagerPtrByIndex(kResourceManagerSlot));
}

IMPLEMENT_CLASS(ResourceManager)
IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)
