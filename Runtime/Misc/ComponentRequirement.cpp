/*
 * Tells which component classes a class needs and which may occur more than once on a game object.
 * The first query turns two tables of class names into maps keyed by class ID, and later queries
 * reuse them. A requirement is spread to derived classes, while the permission for several
 * instances holds for the exact class only.
 */
#include "Runtime/Misc/ComponentRequirement.h"

#include <algorithm>
#include <map>

#include "Runtime/BaseClasses/BaseObject.h"

namespace
{
struct Requirement
{
    const char* klass;
    const char* required;
};

// A row states a direct need only. FlareLayer needs Camera, and Camera's own need of Transform is
// a row of its own that is not followed here.
const Requirement kRequirements[] = {
    {"Renderer", "Transform"},
    {"MeshFilter", "Transform"},
    {"ParticleAnimator", "Transform"},
    {"EllipsoidParticleEmitter", "Transform"},
    {"WorldParticleCollider", "Transform"},
    {"ParticleSystem", "Transform"},
    {"ParticleSystemRenderer", "Transform"},
    {"Camera", "Transform"},
    {"Light", "Transform"},
    {"Rigidbody", "Transform"},
    {"GUIElement", "Transform"},
    {"AudioSource", "Transform"},
    {"AudioListener", "Transform"},
    {"AudioReverbZone", "Transform"},
    {"AudioLowPassFilter", "AudioBehaviour"},
    {"AudioEchoFilter", "AudioBehaviour"},
    {"AudioDistortionFilter", "AudioBehaviour"},
    {"AudioReverbFilter", "AudioBehaviour"},
    {"AudioHighPassFilter", "AudioBehaviour"},
    {"AudioChorusFilter", "AudioBehaviour"},
    {"TextMesh", "Transform"},
    {"Collider", "Transform"},
    {"Joint", "Rigidbody"},
    {"ConstantForce", "Rigidbody"},
    {"FlareLayer", "Camera"},
    {"GUILayer", "Camera"},
    {"Halo", "Transform"},
    {"Cloth", "Transform"},
    {"ClothRenderer", "InteractiveCloth"},
    {"SkinnedCloth", "SkinnedMeshRenderer"},
};

const char* const kMultipleInstanceClasses[] = {
    "HingeJoint", "FixedJoint", "CharacterJoint", "ConfigurableJoint",
    "AudioSource", "Skybox", "MonoBehaviour", "NetworkView",
};

struct Tables
{
    bool built = false;
    std::map<int, ClassIDList> required;
    std::map<int, bool> multiple;
};

Tables& GetTables()
{
    static Tables tables;
    return tables;
}

void InsertSorted(ClassIDList& list, int classID)
{
    // Keeps the list sorted for the binary search in ClassIDListContains and free of duplicates: 8
    // put into {4, 20} gives {4, 8, 20}, and a second 8 changes nothing.
    ClassIDList::iterator it = std::lower_bound(list.begin(), list.end(), classID);
    if (it == list.end() || *it != classID)
        list.insert(it, classID);
}

void RegisterRequiredComponent(Tables& tables, const char* klass, const char* required)
{
    int classID = Object::StringToClassID(klass);
    int requiredID = Object::StringToClassID(required);
    // A row with a name that has no class ID is skipped. The tables are built once, so classes
    // must be registered before the first query.
    if (classID == -1 || requiredID == -1)
        return;
    std::vector<int> derived;
    Object::FindAllDerivedClasses(classID, derived, false);
    for (int d : derived)
        InsertSorted(tables.required[d], requiredID);
}

void BuildComponentRequirementTables()
{
    Tables& tables = GetTables();
    if (tables.built)
        return;
    tables.built = true;
    tables.required.clear();
    tables.multiple.clear();
    for (const Requirement& r : kRequirements)
        RegisterRequiredComponent(tables, r.klass, r.required);
    for (const char* name : kMultipleInstanceClasses)
    {
        int classID = Object::StringToClassID(name);
        if (classID != -1)
            tables.multiple[classID] = true;
    }
}
}

const ClassIDList& GetRequiredComponentClasses(int classID)
{
    BuildComponentRequirementTables();
    // For a class without requirements, operator[] adds an empty list. References stay valid
    // through later queries, since map nodes do not move.
    return GetTables().required[classID];
}

bool AllowsMultipleInstances(int classID)
{
    BuildComponentRequirementTables();
    // A class not in the map gets a new entry, which is false.
    return GetTables().multiple[classID];
}

bool ClassIDListContains(const ClassIDList& sortedList, int classID)
{
    ClassIDList::const_iterator it = std::lower_bound(sortedList.begin(), sortedList.end(), classID);
    return it != sortedList.end() && *it == classID;
}
