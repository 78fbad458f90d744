/*
 * Turns resource rows into the raw objects of one placed file, adds the GUI skin that managed code
 * builds, and writes the file. The rows go in first, then the skin's objects from
 * kBuiltinSkinPathID on, then its script. If the skin step fails, nothing is written.
 */
#include "tools/defaultresources/BuiltinSkin.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "tools/defaultresources/PrimitiveMeshes.h"
#include "tools/scenewriter/ManagedSceneWriter.h"
#include "tools/scenewriter/PlacedFiles.h"

// The extern declaration in the header gives this constant external linkage; a plain const would
// be private to this file.
const int kBuiltinSkinPathID = 11000;

namespace
{
// Beside the skin's images, clear of the built-in table's rows.
const int kBuiltinSkinScriptPathID = 11050;

bool AddBuiltinSkin(PlacedFile& defaults, std::string& error)
{
    if (!LoadBuilderAssembly(ORVEX_BUILTIN_SKIN_ASSEMBLY, error))
        return false;
    ReinstateWritingMonoManager();
    // A scriptable object is made from its class's script asset, which no file gave this one.
    MonoClass* skinClass = GetMonoManager().GetBuiltinEngineClass("GUISkin", true);
    // The script must exist before the builder runs. Looking for it first avoids a second one for
    // the same class.
    if (skinClass && GetMonoManager().FindScriptByClass(skinClass) == nullptr)
        CreateMonoScriptFromClass(skinClass);
    std::vector<Object*> objects;
    if (!RunObjectBuilder("BuiltinSkin", "Build", objects, error))
        return false;
    // The builder has to return the skin as its first object.
    MonoBehaviour* skin = ObjectCast<MonoBehaviour>(objects.front());
    MonoScript* script = skin ? skin->GetScript().Dereference() : nullptr;
    if (script == nullptr)
    {
        error = "the built-in skin has no script";
        return false;
    }
    defaults.PlaceAll(kBuiltinSkinPathID, objects);
    defaults.Place(kBuiltinSkinScriptPathID, *script);
    return true;
}
}

std::vector<DefaultResourceEntry> BundleDefaultResourceEntries()
{
    return MergeDefaultResourceEntries(SampleDefaultResourceEntries(), PrimitiveMeshEntries());
}

bool WriteDefaultResourcesWithBuiltinSkin(PlacingPersistentManager& manager, const std::string& path,
                                          const std::vector<DefaultResourceEntry>& rows, std::string& error)
{
    PlacedFile defaults;
    // A row without data becomes an object that holds just its name.
    for (const DefaultResourceEntry& row : rows)
        defaults.raw.push_back({ row.pathID, row.classID, row.data.empty() ? NamedObjectBytes(row.name) : row.data });
    if (!AddBuiltinSkin(defaults, error))
        return false;
    if (manager.Write(defaults, path))
        return true;
    error = "cannot write " + path;
    return false;
}
