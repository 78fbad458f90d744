#pragma once
// Curve binding: turning a curve's (path, class ID, attribute, script) into the address it
// writes, and the services through which animation reaches renderers and their materials.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"

class Animation;
class Component;
class MonoScript;
class Object;
class Transform;
struct _MonoObject;

enum BindingKind
{
    kUnbound = 0,
    kBindFloat = 1,
    kBindTransformRotation = 2,
    kBindTransformPosition = 3,
    kBindTransformScale = 4,
    kBindBool = 5,
    kBindMaterialFloat = 6,
    kBindMaterialColor = 7,
    kBindMaterialTexEnv = 8,
    kBindMaterialScaleOffset = 9,
};

enum { kMaxFastContributors = 32 };

inline int BindingKindOf(int kindWord) { return kindWord & 0xF; }
inline int BindingPropertyOf(int kindWord) { return (kindWord >> 4) & 0xFFFFF; }
inline int BindingComponentOf(int kindWord) { return (int)((unsigned)kindWord >> 28); }
inline int MakeBindingKindWord(int kind, int propertyID, int component)
{
    return (kind & 0xF) | ((propertyID & 0xFFFFF) << 4) | (int)((unsigned)component << 28);
}

struct BindingTarget
{
    // The field written, or for material kinds the index of a MaterialTarget.
    void* target = nullptr;
    int kindWord = 0;
    uint32_t contributorMask = 0;
    Object* targetObject = nullptr;
    // For fields inside a script's managed instance: the instance bound to, so that a replaced
    // instance drops the binding instead of writing into the old one.
    _MonoObject* scriptInstance = nullptr;
    uint32_t scriptHandle = 0;
};
typedef std::vector<BindingTarget, stl_allocator<BindingTarget, kMemAnimation>> BindingTargets;

struct MaterialTarget
{
    int materialIndex;
    Component* renderer;
};
typedef std::vector<MaterialTarget, stl_allocator<MaterialTarget, kMemAnimation>> MaterialTargets;

struct BindingKey
{
    const char* path = "";
    int classID = 0;
    const char* attribute = "";
    MonoScript* script = nullptr;
    uint32_t hash = 0;
    mutable int index = 0;

    bool operator==(const BindingKey& other) const;
};

struct BindingKeyHash
{
    size_t operator()(const BindingKey& key) const { return key.hash; }
};

// The distinct targets of one rebind, with stable indexes in order of first insertion.
class BindingKeySet
{
public:
    // The key's index, inserting it with the next index when new.
    int Insert(const BindingKey& key);
    // The index of an equal key, or -1.
    int Find(const BindingKey& key) const;
    void Erase(const BindingKey& key);
    size_t Size() const { return m_Keys.size(); }
    std::vector<BindingKey> Keys() const;
    void Renumber(const std::vector<int>& newIndexOfOld);

private:
    std::unordered_map<BindingKey, int, BindingKeyHash> m_Keys;
    int m_Next = 0;
};

// The ELF string hash, with signed characters.
uint32_t HashBindingString(const char* text);
uint32_t HashBindingKey(const char* path, const char* attribute, int classID);

struct FloatCurve;
// The key of a clip's curve record; its hash is computed and kept in the record on first use.
BindingKey FloatCurveKey(FloatCurve& record);
// Rotation, position and scale records: class 4 with the fixed attribute.
template<class Record>
BindingKey TransformCurveKey(Record& record, const char* attribute)
{
    if (record.hash == 0)
        record.hash = (int32_t)HashBindingKey(record.path.c_str(), attribute, 4);
    BindingKey key;
    key.path = record.path.c_str();
    key.classID = 4;
    key.attribute = attribute;
    key.hash = (uint32_t)record.hash;
    return key;
}

struct ResolvedTarget
{
    void* target = nullptr;
    int kindWord = 0;
    Object* targetObject = nullptr;
    _MonoObject* scriptInstance = nullptr;
    uint32_t scriptHandle = 0;
};

// The address and kind of one attribute of a component; false when it does not bind.
bool ResolveTarget(int classID, Component& component, const char* attribute, ResolvedTarget& out);
// The target object below root (path, class, script) and its address.
bool BindCurve(const BindingKey& key, Transform& root, ResolvedTarget& out);
// Frees the process-wide cache of type trees (at exit, and between tests).
void ClearAnimationBindingCache();

// Whether a target still writes where it was bound (a script's instance may have been replaced).
bool BindingTargetIsCurrent(const BindingTarget& target);

// What animation needs of renderers and materials; the renderer and material areas provide it.
// Without an implementation, material curves do not bind and renderer culling finds no renderers.
class AnimationRendererServices
{
public:
    virtual ~AnimationRendererServices() {}
    // The property's name ID (only 20 bits of it are kept).
    virtual int PropertyNameToID(const char* name) = 0;
    virtual int GetMaterialCount(Component& renderer) = 0;
    // Sets one property of the renderer's own instantiated copy of material index.
    virtual void SetMaterialProperty(Component& renderer, int materialIndex, int kind, int propertyID, int component,
                                     float value) = 0;
    virtual bool IsVisibleInScene(Component& renderer) = 0;
    // The renderer's back-reference to the Animation whose culling it serves.
    virtual Animation* GetCullingAnimation(Component& renderer) = 0;
    virtual void SetCullingAnimation(Component& renderer, Animation* animation) = 0;
};

void SetAnimationRendererServices(AnimationRendererServices* services);
AnimationRendererServices* GetAnimationRendererServices();
