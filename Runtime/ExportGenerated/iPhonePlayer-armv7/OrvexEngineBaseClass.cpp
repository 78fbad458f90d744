// Bindings of OrvexEngine.Profiler, SystemInfo, Resources, AssetBundle and
// AssetBundleCreateRequest.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include "Platform/SystemInfo/SystemInfo.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Profiler answers in this player are constants: no heap use and not enabled.
unsigned Profiler_get_usedHeapSize() { return 0; }
MonoBoolean Profiler_get_enabled() { return 0; }

int SystemInfo_get_graphicsShaderLevel() { return gGraphicsCaps.shaderCaps; }
int SystemInfo_get_systemMemorySize() { return GetFreeMemoryMB(); }

// Used by both Load bindings, which need a class to compare assets with. It runs before any
// lookup, so a null type raises even when the path does not exist.
MonoClass* ClassOfTypeOrRaise(MonoReflectionType* type)
{
    if (type == nullptr)
        RaiseNullException("(null)");
    return MonoClassFromReflectionType(type);
}

// The asset's wrapper when it is of the class, else a game object's first component of it.
MonoObject* MatchAssetOfManagedClass(Object& asset, MonoReflectionType* type, MonoClass* klass)
{
    // The managed class is known only through the wrapper, so one is obtained before the type can
    // be tested.
    MonoObject* wrapper = ObjectToManagedWrapper(&asset);
    if (wrapper == nullptr)
        return nullptr;
    // True for the class itself and for classes derived from it, so asking for a base class such
    // as Object accepts any asset deriving from it.
    if (mono_class_is_assignable_from(klass, mono_object_get_class(wrapper)))
        return wrapper;
    // Lets a script ask for a component by the path of its prefab. The class ID check is what
    // makes the cast to GameObject valid.
    if (asset.GetClassID() == ClassID(GameObject))
        return GetComponentOfManagedType(static_cast<GameObject&>(asset), type);
    return nullptr;
}

// Walks the entries stored under the name and returns the first that fits the type, so with
// several fitting entries the order in the bundle decides.
MonoObject* AssetBundle_Load(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    MonoClass* klass = ClassOfTypeOrRaise(type);
    AssetBundle* bundle = ManagedWrapperToObject<AssetBundle>(self);
    if (bundle == nullptr)
        RaiseNullExceptionObject();
    AssetBundle::Range range = bundle->GetPathRange(ScriptingStringToCpp(name));
    for (AssetBundle::Container::iterator it = range.first; it != range.second; ++it)
    {
        // An entry holds an instance ID, which may resolve to nothing; such an entry is skipped
        // and the search goes on.
        Object* asset = ResolveObjectReference(it->second.asset.GetInstanceID());
        if (asset == nullptr)
            continue;
        if (MonoObject* match = MatchAssetOfManagedClass(*asset, type, klass))
        {
            // Done for the matching entry alone, so entries of the wrong type do not pull in their
            // preload range.
            bundle->LoadPreloadRange(it->second);
            return match;
        }
    }
    return nullptr;
}

MonoObject* AssetBundleCreateRequest_get_assetBundle(MonoObject* self)
{
    AsyncOperation* operation = ManagedAsyncOperation(self);
    // The cast gives null both for a null operation and for an operation of another kind, so the
    // one check below covers the two cases.
    AssetBundleCreateOperation* request = dynamic_cast<AssetBundleCreateOperation*>(operation);
    if (request == nullptr)
        return nullptr;
    return ObjectToManagedWrapper(GetAssetBundleFromRequest(request->GetAssetBundleInstanceID()));
}

// Same search as AssetBundle_Load over the resource manager's table, but a missing manager gives
// null where a missing bundle raises.
MonoObject* Resources_Load(MonoString* path, MonoReflectionType* type)
{
    MonoClass* klass = ClassOfTypeOrRaise(type);
    ResourceManager* resources = GetResourceManagerPtr();
    if (resources == nullptr)
        return nullptr;
    // The path is lowercased first, so "Props/Crate" and "props/crate" find the same entries.
    ResourceManager::Range range = resources->GetPathRange(ToLower(ScriptingStringToCpp(path)));
    for (ResourceManager::Container::iterator it = range.first; it != range.second; ++it)
    {
        Object* asset = ResolveObjectReference(it->second.GetInstanceID());
        if (asset == nullptr)
            continue;
        if (MonoObject* match = MatchAssetOfManagedClass(*asset, type, klass))
        {
            // Runs after the match, so only the asset being returned has its dependencies
            // preloaded.
            resources->PreloadDependencies(asset->GetInstanceID());
            return match;
        }
    }
    return nullptr;
}

// Game objects and components are refused: deleting one would leave its game object's
// component list, or its components, pointing at a freed object. Any asset goes at once,
// whoever still refers to it (references are instance IDs and resolve to null).
void Resources_UnloadAsset(MonoObject* assetWrapper)
{
    Object* asset = ScriptingWrapperToObject(assetWrapper);
    if (asset == nullptr)
        return;
    // IsDerivedFrom covers subclasses, so every kind of component is caught, scripts' behaviours
    // included.
    if (asset->IsDerivedFrom(ClassID(GameObject)) || asset->IsDerivedFrom(ClassID(Component)))
    {
        WriteLogEntryStr(Format("UnloadAsset refused '%s': a %s is not an asset; destroy it with Object.Destroy",
                                asset->GetName(), asset->GetClassName().c_str()),
                         0, "OrvexEngineBaseClass", __LINE__, kError, asset->GetInstanceID(), 0);
        // Leaves before the deletion: the refused object stays alive and the script sees an error
        // in the log, not an exception.
        return;
    }
    DeleteObject(asset);
}

// Returns an operation for the script to wait on, unlike UnloadAsset, which deletes its one asset
// before returning.
MonoObject* Resources_UnloadUnusedAssets()
{
    return AsyncOperationToManaged(CreateUnloadUnusedAssetsOperation(), GetCoreManagedClasses()->asyncOperation);
}

MonoArray* Resources_FindObjectsOfTypeAll(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, 2);
}
}

// Hooks up five managed classes in one go. The prefix before the double colon selects the class,
// which keeps the two Load functions apart.
void RegisterOrvexEngineBaseClassBindings()
{
    RegisterBindingFunction("OrvexEngine.Profiler::get_usedHeapSize", Profiler_get_usedHeapSize);
    RegisterBindingFunction("OrvexEngine.Profiler::get_enabled", Profiler_get_enabled);
    RegisterBindingFunction("OrvexEngine.SystemInfo::get_graphicsShaderLevel", SystemInfo_get_graphicsShaderLevel);
    RegisterBindingFunction("OrvexEngine.SystemInfo::get_systemMemorySize", SystemInfo_get_systemMemorySize);
    RegisterBindingFunction("OrvexEngine.AssetBundle::Load", AssetBundle_Load);
    RegisterBindingFunction("OrvexEngine.AssetBundleCreateRequest::get_assetBundle", AssetBundleCreateRequest_get_assetBundle);
    RegisterBindingFunction("OrvexEngine.Resources::Load", Resources_Load);
    RegisterBindingFunction("OrvexEngine.Resources::UnloadAsset", Resources_UnloadAsset);
    RegisterBindingFunction("OrvexEngine.Resources::UnloadUnusedAssets", Resources_UnloadUnusedAssets);
    RegisterBindingFunction("OrvexEngine.Resources::FindObjectsOfTypeAll", Resources_FindObjectsOfTypeAll);
}
