/*
 * Defines the clip asset and the record type for its float curves, and gives other code direct
 * access to the curve and event arrays. The clip also carries the list of animation states that
 * use it, so that a reload or destruction can be passed on to them through the registered
 * callback. Derived values, namely the time range and the hash of a float curve, are kept beside
 * the data and are not serialized.
 */
#pragma once
// One animation asset: rotation, position, scale and float curves found by a path below the
// animated game object, its events, sample rate, default wrap mode and bounds. Rotation curves
// may be stored compressed; they are expanded while the clip is read.

#include <string>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationCurveRecords.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Numerics/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

class AnimationState;

// One animated float property. The path, class ID, attribute and script together name the target,
// and the curve supplies its value over time.
struct FloatCurve
{
    std::string path;
    std::string attribute;
    int32_t classID = 0;
    PPtr<MonoScript> script;
    AnimationCurve curve;
    // Zero until the binding code computes it on first use, after which it stays in the record. It
    // is left out of Transfer, and a later change to path, attribute or classID does not update
    // it.
    int32_t hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.TransferWithTypeString(classID, "classID", "int");
        transfer.Transfer(script, "script");
    }
};

// The list links nodes that refer to states; it does not own the states.
typedef ListNode<AnimationState> AnimationStateClipNode;
typedef List<AnimationStateClipNode> AnimationClipUsers;

class AnimationClip : public NamedObject
{
    REGISTER_DERIVED_CLASS(AnimationClip, NamedObject)
    DECLARE_OBJECT_SERIALIZE(AnimationClip)
public:
    typedef std::vector<QuaternionCurve, stl_allocator<QuaternionCurve, kMemAnimation>> QuaternionCurves;
    typedef std::vector<Vector3Curve, stl_allocator<Vector3Curve, kMemAnimation>> Vector3Curves;
    typedef std::vector<FloatCurve, stl_allocator<FloatCurve, kMemAnimation>> FloatCurves;
    // Must be kept in time order, because GetRange takes the first and last entries as the
    // extremes.
    typedef std::vector<AnimationEvent, stl_allocator<AnimationEvent, kMemAnimation>> Events;
    // Told about a (re)loaded clip, or with a null clip when the clip goes away.
    typedef void ClipChangedCallback(AnimationClip* clip, AnimationClipUsers& users, int awakeMode);

    AnimationClip(MemLabelId label, ObjectCreationMode mode);
    ~AnimationClip() override;

    static void InitializeClass();
    static void CleanupClass() {}
    static void SetClipChangedCallback(ClipChangedCallback* callback);

    void AwakeFromLoad(int awakeMode) override;
    // Counts the object alone; the keys and events its vectors hold on the heap are not included.
    int GetRuntimeMemorySize() const override { return (int)sizeof(AnimationClip); }

    // (start, stop) of every curve and event; (0, 1) for a clip with neither.
    void GetRange(float& start, float& stop);

    // These accessors hand out the arrays themselves. Editing keys or events through them leaves a
    // range that GetRange has already cached as it was; AwakeFromLoad is what resets it.
    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    Events& GetEvents() { return m_Events; }
    AnimationClipUsers& GetUsers() { return m_Users; }

    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    bool GetCompressed() const { return m_Compressed; }
    // Sets the flag and converts nothing. The curves in memory stay plain, and the new setting
    // takes effect at the next write.
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

    // Entry i belongs to rotation curve i, in both directions of the conversion.
    typedef std::vector<CompressedAnimationCurve> CompressedCurves;
    void CompressRotationCurves(CompressedCurves& compressed) const;
    void DecompressRotationCurves(const CompressedCurves& compressed);

private:
    // Handed to the clip-changed callback on load and on destruction, then emptied by the
    // destructor.
    AnimationClipUsers m_Users;
    float m_SampleRate = 60.0F;
    bool m_Compressed = false;
    int32_t m_WrapMode = 0;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    Events m_Events;
    // Start and stop as last computed by GetRange, or (+infinity, -infinity) when they must be
    // computed again.
    float m_CachedRange[2] = {0.0F, 0.0F};
    AABB m_Bounds;
};
