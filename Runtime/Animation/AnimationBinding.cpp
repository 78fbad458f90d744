/*
 * Turns the curves of an Animation's clips into places to write. RebindCurves gives each distinct
 * key (path, class, attribute, script) an index in a BindingKeySet, BindTargets resolves those
 * keys against the hierarchy below the root, and each state's curve table is then filled under the
 * same indices. Keys that fail to resolve are dropped and the rest are renumbered, so targets and
 * tables must be built together. Resolved targets hold raw addresses, so destruction observers
 * shared by all Animations clear the bindings when a target object dies.
 */
#include "Runtime/Animation/AnimationBinding.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_set>

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Stays null until SetAnimationRendererServices is called; until then ResolveMaterial rejects
// every material curve. Nothing here deletes it.
AnimationRendererServices* gRendererServices = nullptr;

// Class ID -> type tree of the class, built from the first component bound.
std::map<int, std::unique_ptr<TypeTree>>& BindingCache()
{
    static std::map<int, std::unique_ptr<TypeTree>> cache;
    return cache;
}

// Returns false for any other attribute without touching the target, which lets ResolveTarget go
// on to look the name up as an ordinary field.
bool ResolveTransform(Transform& transform, const char* attribute, ResolvedTarget& out)
{
    if (std::strcmp(attribute, "m_LocalPosition") == 0)
    {
        out.target = &transform.GetLocalPositionField();
        out.kindWord = kBindTransformPosition;
    }
    else if (std::strcmp(attribute, "m_LocalScale") == 0)
    {
        out.target = &transform.GetLocalScaleField();
        out.kindWord = kBindTransformScale;
    }
    else if (std::strcmp(attribute, "m_LocalRotation") == 0)
    {
        out.target = &transform.GetLocalRotationField();
        out.kindWord = kBindTransformRotation;
    }
    else
        return false;
    return true;
}

// "[index].name.suffix" or "name.suffix": the material index is checked against both ends.
bool ResolveMaterial(const char* attribute, ResolvedTarget& out)
{
    AnimationRendererServices* services = gRendererServices;
    if (services == nullptr)
        return false;
    // An attribute without an index prefix means material 0. For "[2]._Color.g" the index is 2 and
    // the property becomes "_Color.g", which ends up as name "_Color", kind colour, component 1.
    long materialIndex = 0;
    const char* property = attribute;
    if (attribute[0] == '[')
    {
        const char* dot = std::strchr(attribute, '.');
        if (dot == nullptr)
            return false;
        std::string digits(attribute + 1, dot);
        if (!digits.empty() && digits.back() == ']')
            digits.pop_back();
        // strtol would accept a sign or leading blanks, so anything but plain digits is refused
        // before it runs.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        // strtol reports overflow through errno and doesn't reset it on success, so it has to be
        // zeroed first. The upper limit matters where long is wider than int, since BindTargets
        // narrows the index to int.
        errno = 0;
        materialIndex = std::strtol(digits.c_str(), nullptr, 10);
        if (errno != 0 || materialIndex < 0 || materialIndex > 0x7FFFFFFF)
            return false;
        property = dot + 1;
    }
    // A property with no suffix is a plain float and keeps its whole text as the name.
    const char* dot = std::strchr(property, '.');
    int kind = kBindMaterialFloat;
    int component = 0;
    std::string name = dot ? std::string(property, dot) : std::string(property);
    if (dot)
    {
        const char selector = dot[1];
        const char last = attribute[std::strlen(attribute) - 1];
        // The first letter of the suffix picks the kind. Scale and offset share one four-part
        // value: scale x and y are components 0 and 1, offset x and y are 2 and 3, so
        // "_MainTex.offset.x" gives 2. A lone "r" is the red channel, while a longer suffix
        // starting with "r" selects the texture kind. An empty suffix falls to the default and
        // fails.
        switch (selector)
        {
        case 'a': case 'w': kind = kBindMaterialColor; component = 3; break;
        case 'b': case 'z': kind = kBindMaterialColor; component = 2; break;
        case 'g': case 'y': kind = kBindMaterialColor; component = 1; break;
        case 'x': kind = kBindMaterialColor; component = 0; break;
        case 'r':
            kind = dot[2] != '\0' ? kBindMaterialTexEnv : kBindMaterialColor;
            component = 0;
            break;
        case 'o': kind = kBindMaterialScaleOffset; component = last == 'x' ? 2 : 3; break;
        case 's': kind = kBindMaterialScaleOffset; component = last == 'x' ? 0 : 1; break;
        default: return false;
        }
    }
    out.kindWord = MakeBindingKindWord(kind, services->PropertyNameToID(name.c_str()), component);
    // The pointer carries the material index as a number and must not be dereferenced. BindTargets
    // reads it back and replaces it with an index into m_MaterialTargets.
    out.target = reinterpret_cast<void*>((intptr_t)materialIndex);
    return true;
}

// Only floats and booleans can be animated as fields. A UInt8 counts as a boolean when its meta
// flag says so; a plain UInt8 is refused.
int FieldKind(const TypeTree& node)
{
    if (node.m_Type == "float")
        return kBindFloat;
    if (node.m_Type == "bool")
        return kBindBool;
    if (node.m_Type == "UInt8" && (node.m_MetaFlag & kTreatIntegerValueAsBoolean))
        return kBindBool;
    return kUnbound;
}

// Looks the attribute up in the component's type tree and turns the node into an address. Native
// members are found by their byte offset from the component, script fields by a direct pointer
// into the managed instance.
bool ResolveField(int classID, Component& component, const char* attribute, ResolvedTarget& out)
{
    const bool isScript = classID == ClassID(MonoBehaviour);
    std::unique_ptr<TypeTree> ownTree;
    const TypeTree* tree = nullptr;
    if (isScript)
    {
        // A script's tree holds pointers into this one instance, so it is built afresh each time
        // and not put in the per-class cache. It can be freed on return because the target points
        // into the instance, not into the tree.
        ownTree = std::make_unique<TypeTree>();
        BuildTypeTree(component, *ownTree, 0);
        tree = ownTree.get();
    }
    else
    {
        // Offsets are the same for every component of a class, so one tree serves them all.
        std::unique_ptr<TypeTree>& cached = BindingCache()[classID];
        if (!cached)
        {
            cached = std::make_unique<TypeTree>();
            BuildTypeTree(component, *cached, 0);
        }
        tree = cached.get();
    }
    const TypeTree* node = tree->FindChild(attribute);
    if (node == nullptr)
        return false;
    const int kind = FieldKind(*node);
    if (kind == kUnbound)
        return false;
    if (node->m_ByteOffset >= 0)
    {
        out.target = reinterpret_cast<char*>(&component) + node->m_ByteOffset;
        out.kindWord = kind;
        return true;
    }
    // Without a byte offset, a cached tree could offer only a pointer belonging to the component
    // it was built from.
    if (!isScript)
        return false;
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
    MonoObject* instance = behaviour.GetInstance();
    if (instance == nullptr || behaviour.GetClass() == nullptr || node->m_DirectPtr == nullptr)
        return false;
    // The pointer is accepted only if it lies inside the instance's own memory. A field stored
    // elsewhere gives an offset below zero or beyond the instance size and is left unbound.
    const ptrdiff_t offset = static_cast<char*>(node->m_DirectPtr) - reinterpret_cast<char*>(instance);
    if (offset < 0 || offset >= (ptrdiff_t)mono_class_instance_size(behaviour.GetClass()))
        return false;
    out.target = node->m_DirectPtr;
    out.kindWord = kind;
    // Recorded so that BindingTargetIsCurrent can tell when the script's instance has been
    // replaced and this address is stale.
    out.scriptInstance = instance;
    out.scriptHandle = behaviour.GetScriptingHandle();
    return true;
}

Component* FindTargetComponent(const BindingKey& key, GameObject& go)
{
    if (key.classID == ClassID(MonoBehaviour))
        return QueryComponentWithScriptClass(go, key.classID, key.script);
    // A material isn't a component, so its curves bind to the renderer on the object, which then
    // becomes the targetObject.
    const int classID = key.classID == ClassID(Material) ? ClassID(Renderer) : key.classID;
    if (!Object::IsClassRegistered(classID))
        return nullptr;
    return go.QueryComponentByClassID(classID);
}
} // namespace

// Comparing the hash first rejects most different keys cheaply. The strings are compared by
// content because equal paths from two clips lie at different addresses.
bool BindingKey::operator==(const BindingKey& other) const
{
    return hash == other.hash && classID == other.classID && std::strcmp(path, other.path) == 0 &&
           std::strcmp(attribute, other.attribute) == 0 && script == other.script;
}

// Returns the existing index for a key already present, which is how curves from several clips
// that drive the same property come to share one target. Indices come from a running counter that
// Erase and Renumber don't lower, so all keys must be inserted before either is called.
int BindingKeySet::Insert(const BindingKey& key)
{
    auto found = m_Keys.find(key);
    if (found != m_Keys.end())
        return found->second;
    m_Keys.emplace(key, m_Next);
    return m_Next++;
}

int BindingKeySet::Find(const BindingKey& key) const
{
    auto found = m_Keys.find(key);
    return found == m_Keys.end() ? -1 : found->second;
}

// The other keys keep their indices, which leaves a gap until Renumber closes it.
void BindingKeySet::Erase(const BindingKey& key)
{
    m_Keys.erase(key);
}

// Returns copies with their index filled in, so the caller may erase from the set while walking
// them. The copies still point at the path and attribute strings of the clips' curve records.
std::vector<BindingKey> BindingKeySet::Keys() const
{
    std::vector<BindingKey> keys;
    keys.reserve(m_Keys.size());
    for (const auto& entry : m_Keys)
    {
        keys.push_back(entry.first);
        keys.back().index = entry.second;
    }
    return keys;
}

// The argument maps each old index to its new one. If index 1 of three was dropped, it holds 0,
// -1, 1, and the key at 2 moves to 1. Dropped keys must already be erased, or they would take the
// -1.
void BindingKeySet::Renumber(const std::vector<int>& newIndexOfOld)
{
    for (auto& entry : m_Keys)
        entry.second = newIndexOfOld[entry.second];
}

// Shifts in four bits per character and folds the top four bits back into the low byte, so the
// result stays below 0x10000000. "ab" gives 97, then 97 * 16 + 98 = 1650. Bytes above 127 are
// added as negative numbers, whatever the platform's char signedness; changing that would change
// the hash of non-ASCII names.
uint32_t HashBindingString(const char* text)
{
    uint32_t h = 0;
    for (const char* p = text; *p; ++p)
    {
        h = (h << 4) + (uint32_t)(int32_t)(signed char)*p;
        uint32_t g = h & 0xF0000000U;
        h = h ^ g ^ (g >> 24);
    }
    return h;
}

uint32_t HashBindingKey(const char* path, const char* attribute, int classID)
{
    uint32_t hash = HashBindingString(path) ^ HashBindingString(attribute) ^ (uint32_t)classID;
    // Zero must not come out as a hash, because FloatCurveKey takes a stored zero to mean not yet
    // computed.
    return hash < 2 ? 2 : hash;
}

// Computes the hash once and stores it in the record, hence the non-const parameter. The key
// borrows the record's strings, so it is valid only while the record stays in place with its path
// and attribute unchanged.
BindingKey FloatCurveKey(FloatCurve& record)
{
    if (record.hash == 0)
        record.hash = (int32_t)HashBindingKey(record.path.c_str(), record.attribute.c_str(), record.classID);
    BindingKey key;
    key.path = record.path.c_str();
    key.classID = record.classID;
    key.attribute = record.attribute.c_str();
    key.script = record.script.Dereference();
    key.hash = (uint32_t)record.hash;
    return key;
}

bool ResolveTarget(int classID, Component& component, const char* attribute, ResolvedTarget& out)
{
    // Clears whatever an earlier call left, above all the script fields, which only ResolveField
    // sets.
    out = ResolvedTarget();
    out.targetObject = &component;
    if (classID == ClassID(Transform) && ResolveTransform(static_cast<Transform&>(component), attribute, out))
        return true;
    if (classID == ClassID(Material))
        return ResolveMaterial(attribute, out);
    return ResolveField(classID, component, attribute, out);
}

// An empty path means the root itself. Each missing link, whether transform, game object,
// component or attribute, makes the curve fail to bind, and BindTargets then drops its key.
bool BindCurve(const BindingKey& key, Transform& root, ResolvedTarget& out)
{
    Transform* transform = key.path[0] == '\0' ? &root : root.Find(key.path);
    if (transform == nullptr)
        return false;
    GameObject* go = transform->GetGameObjectPtr();
    if (go == nullptr)
        return false;
    Component* component = key.classID == ClassID(Transform) ? transform : FindTargetComponent(key, *go);
    if (component == nullptr)
        return false;
    return ResolveTarget(key.classID, *component, key.attribute, out);
}

// Targets already bound hold addresses inside components and not tree nodes, so they are
// unaffected; trees are rebuilt at the next bind.
void ClearAnimationBindingCache()
{
    BindingCache().clear();
}

// Native targets carry no script instance and count as current. For script targets the behaviour
// is dereferenced, so it must still be alive; the destruction observers clear the targets when it
// dies.
bool BindingTargetIsCurrent(const BindingTarget& target)
{
    if (target.scriptInstance == nullptr)
        return true;
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(target.targetObject);
    return behaviour->GetInstance() == target.scriptInstance &&
           behaviour->GetScriptingHandle() == target.scriptHandle;
}

void SetAnimationRendererServices(AnimationRendererServices* services)
{
    gRendererServices = services;
}

AnimationRendererServices* GetAnimationRendererServices()
{
    return gRendererServices;
}

// ---- Animation's binding steps ----

namespace
{
template<class Curves>
void EnterKeys(Curves& curves, const char* attribute, BindingKeySet& keys)
{
    for (auto& record : curves)
        keys.Insert(TransformCurveKey(record, attribute));
}

void EnterFloatKeys(AnimationClip::FloatCurves& curves, BindingKeySet& keys)
{
    for (FloatCurve& record : curves)
        keys.Insert(FloatCurveKey(record));
}

// Collects the topmost animated transforms. The walk stops at a marked one because its subtree is
// covered by it: if both "Hip" and "Hip/Knee" are animated, only "Hip" is added.
void MarkAnimated(Transform& transform, std::unordered_set<Transform*>& marks, std::vector<Transform*>& roots)
{
    if (marks.count(&transform))
    {
        roots.push_back(&transform);
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (Transform* child = transform.GetChildPtr(i))
            MarkAnimated(*child, marks, roots);
    }
}

// Relies on the transform kinds being consecutive in the enum, from rotation to scale.
bool IsTransformKind(int kindWord)
{
    int kind = BindingKindOf(kindWord);
    return kind >= kBindTransformRotation && kind <= kBindTransformScale;
}

void FillSlot(AnimationState& state, const BindingKey& key, void* curve, const BindingKeySet& keys,
              const BindingTargets& targets)
{
    // The key is missing if BindTargets couldn't resolve it.
    int index = keys.Find(key);
    if (index < 0)
        return;
    // A state restricted to certain transforms leaves the slot unfilled for the others, so it
    // doesn't contribute to them. Float and material targets aren't subject to this test.
    if (IsTransformKind(targets[index].kindWord) &&
        !state.IsMixingTransform(*static_cast<Transform*>(targets[index].targetObject)))
        return;
    state.GetCurveTable()[index] = curve;
}

template<class Curves>
void FillTable(AnimationState& state, Curves& curves, const char* attribute, const BindingKeySet& keys,
               const BindingTargets& targets)
{
    for (auto& record : curves)
    {
        // A curve with fewer than two keys is left out of the table, though its key was still
        // entered and may own a target.
        if (record.curve.GetKeyCount() >= 2)
            FillSlot(state, TransformCurveKey(record, attribute), &record.curve, keys, targets);
    }
}
} // namespace

// Resolves every key into the slot of its index, then closes the gaps left by failures in both the
// targets and the key set. It expects m_MaterialTargets to be empty, which RebindCurves sees to.
void Animation::BindTargets(BindingKeySet& keys, Transform& root)
{
    m_BindingTargets.assign(keys.Size(), BindingTarget());
    m_HasScriptTargets = false;
    m_AnimatedRoots.clear();
    m_TransformChangeMask = 0;
    std::unordered_set<Transform*> animated;
    bool erased = false;
    // Walks a copy, since failed keys are erased from the set inside the loop.
    for (const BindingKey& key : keys.Keys())
    {
        ResolvedTarget resolved;
        if (!BindCurve(key, root, resolved))
        {
            keys.Erase(key);
            erased = true;
            continue;
        }
        if (key.classID == ClassID(Transform))
        {
            animated.insert(static_cast<Transform*>(resolved.targetObject));
            const int kind = BindingKindOf(resolved.kindWord);
            // Bit 1 stands for position, 2 for rotation and 8 for anything else on a transform. A
            // clip set that moves and rotates gives 3.
            m_TransformChangeMask |= kind == kBindTransformRotation ? 2 : kind == kBindTransformPosition ? 1 : 8;
        }
        BindingTarget& target = m_BindingTargets[key.index];
        target.target = resolved.target;
        target.kindWord = resolved.kindWord;
        target.contributorMask = 0;
        target.targetObject = resolved.targetObject;
        target.scriptInstance = resolved.scriptInstance;
        target.scriptHandle = resolved.scriptHandle;
        m_HasScriptTargets = m_HasScriptTargets || resolved.scriptInstance != nullptr;
        // Relies on the material kinds coming last in the enum.
        if (BindingKindOf(resolved.kindWord) >= kBindMaterialFloat)
        {
            const int materialIndex = (int)reinterpret_cast<intptr_t>(resolved.target);
            Component* renderer = static_cast<Component*>(resolved.targetObject);
            // Curves on the same material of the same renderer share one entry, so "_Color.r" and
            // "_Color.g" on material 0 both end up with the same pair index. That index replaces
            // the material index in the target.
            size_t pair = 0;
            while (pair < m_MaterialTargets.size() &&
                   !(m_MaterialTargets[pair].materialIndex == materialIndex && m_MaterialTargets[pair].renderer == renderer))
                ++pair;
            if (pair == m_MaterialTargets.size())
                m_MaterialTargets.push_back(MaterialTarget{materialIndex, renderer});
            target.target = reinterpret_cast<void*>((intptr_t)pair);
        }
    }
    if (erased)
    {
        if (keys.Size() == 0)
        {
            m_BindingTargets.clear();
            return;
        }
        std::vector<int> newIndexOfOld(m_BindingTargets.size(), -1);
        BindingTargets kept;
        // Slots whose key failed were never written and still have the unbound kind, which marks
        // them for removal. The order of the remaining targets is kept.
        for (size_t i = 0; i < m_BindingTargets.size(); ++i)
        {
            if (m_BindingTargets[i].kindWord == kUnbound)
                continue;
            newIndexOfOld[i] = (int)kept.size();
            kept.push_back(m_BindingTargets[i]);
        }
        m_BindingTargets.swap(kept);
        keys.Renumber(newIndexOfOld);
    }
    MarkAnimated(root, animated, m_AnimatedRoots);
}

namespace
{
// The notification manager tells only one observer per dying object, and several Animations
// may write to one component: one observer per object fans out to all of them.
std::unordered_map<Object*, std::vector<Animation*>>& TargetObservers()
{
    static std::unordered_map<Object*, std::vector<Animation*>> observers;
    return observers;
}

// Tells every Animation bound to the dying object to forget its targets. They rebind later through
// the pending flag.
void OnObservedTargetDestroyed(Object* sender, void* userData)
{
    Object* target = static_cast<Object*>(userData);
    auto found = TargetObservers().find(target);
    if (found == TargetObservers().end())
        return;
    std::vector<Animation*> animations;
    // The list is taken out and its entry erased before the loop, because ClearBindingTargets
    // calls RemoveDestructionObservers, which edits this same map and would otherwise change the
    // list being walked.
    animations.swap(found->second);
    TargetObservers().erase(found);
    if (NotificationManager* notifications = GetNotificationManagerPtr())
        notifications->RemoveObserver(kOnDestroyedComponent, target);
    for (Animation* animation : animations)
        animation->ClearBindingTargets();
}
} // namespace

// Registers with the notification manager only for the first Animation on an object; later ones
// just join the list. Call it once per object and Animation, as RebindCurves ensures with its set.
void Animation::ObserveTarget(Object& target)
{
    std::vector<Animation*>& animations = TargetObservers()[&target];
    if (animations.empty())
    {
        if (NotificationManager* notifications = GetNotificationManagerPtr())
            notifications->AddObserver(kOnDestroyedComponent, &OnObservedTargetDestroyed, &target, &target);
    }
    animations.push_back(this);
    m_ObservedTargets.push_back(&target);
}

// Undoes ObserveTarget for every recorded object. An entry may already be gone when the call comes
// from that object's destruction. The manager's observer is removed once the last Animation
// leaves.
void Animation::RemoveDestructionObservers()
{
    for (Object* target : m_ObservedTargets)
    {
        auto found = TargetObservers().find(target);
        if (found == TargetObservers().end())
            continue;
        std::vector<Animation*>& animations = found->second;
        animations.erase(std::remove(animations.begin(), animations.end(), this), animations.end());
        if (animations.empty())
        {
            TargetObservers().erase(found);
            if (NotificationManager* notifications = GetNotificationManagerPtr())
                notifications->RemoveObserver(kOnDestroyedComponent, target);
        }
    }
    m_ObservedTargets.clear();
}

// Rebuilds all bindings from the current states. Old observers go first, while m_ObservedTargets
// still lists them. Without a transform the target list stays empty and each state gets a table of
// size zero.
void Animation::RebindCurves()
{
    BindingKeySet keys;
    Transform* root = QueryTransform();
    RemoveDestructionObservers();
    m_BindingTargets.clear();
    m_MaterialTargets.clear();
    m_AnimatedRoots.clear();
    m_TransformChangeMask = 0;
    if (root)
    {
        // The keys of all states are entered before any is resolved, so that one index means the
        // same target in every state's table.
        for (AnimationState* state : m_States)
        {
            AnimationClip* clip = state->GetClip();
            if (clip == nullptr)
                continue;
            EnterKeys(clip->GetRotationCurves(), "m_LocalRotation", keys);
            EnterKeys(clip->GetPositionCurves(), "m_LocalPosition", keys);
            EnterKeys(clip->GetScaleCurves(), "m_LocalScale", keys);
            EnterFloatKeys(clip->GetFloatCurves(), keys);
        }
        BindTargets(keys, *root);
    }
    // Several curves often drive one component, but it needs a single observer entry.
    std::unordered_set<Object*> observed;
    for (const BindingTarget& target : m_BindingTargets)
    {
        if (target.targetObject && observed.insert(target.targetObject).second)
            ObserveTarget(*target.targetObject);
    }
    for (AnimationState* state : m_States)
    {
        // Sized after BindTargets, which may have shrunk the list. States without a clip get a
        // table too, so every table matches the targets in length.
        state->AllocateCurveTable((int)m_BindingTargets.size());
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr || m_BindingTargets.empty())
            continue;
        FillTable(*state, clip->GetRotationCurves(), "m_LocalRotation", keys, m_BindingTargets);
        FillTable(*state, clip->GetPositionCurves(), "m_LocalPosition", keys, m_BindingTargets);
        FillTable(*state, clip->GetScaleCurves(), "m_LocalScale", keys, m_BindingTargets);
        for (FloatCurve& record : clip->GetFloatCurves())
        {
            if (record.curve.GetKeyCount() >= 2)
                FillSlot(*state, FloatCurveKey(record), &record.curve, keys, m_BindingTargets);
        }
    }
    // The fast-path contributors were chosen for the previous tables, so the count is reset.
    m_FastContributorCount = 0;
    m_PendingWork &= ~AnimationState::kRebind;
}

void Animation::ClearBindingTargets()
{
    // With no targets there are no observers to remove either, since RebindCurves adds them only
    // for bound targets.
    if (m_BindingTargets.empty())
        return;
    RemoveDestructionObservers();
    m_BindingTargets.clear();
    m_MaterialTargets.clear();
    m_AnimatedRoots.clear();
    m_FastContributorCount = 0;
    // The states' tables index the old targets.
    for (AnimationState* state : m_States)
        state->ReleaseCurveTable();
    // Asks for a later rebind instead of doing it here, as this can run while a target object is
    // being destroyed.
    m_PendingWork |= AnimationState::kRebind;
}
