/*
 * Loads, saves and measures one clip, and reports its loading and destruction to a single
 * process-wide callback. Transfer handles both reading and writing; when the clip is marked
 * compressed it routes the rotation curves through a temporary compressed copy, so the curves in
 * memory stay in plain form. After a load, AwakeFromLoad discards the cached time range and passes
 * the clip with its list of users to the callback. GetRange then rebuilds the range at the first
 * request and answers from the cache afterwards.
 */
#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <limits>

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The pair (+infinity, -infinity) is an inverted range. It serves both as the start value for
// growing a range and as the mark that m_CachedRange has to be computed.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// There is one slot for the whole process. While it is null, loads and destruction go unreported.
AnimationClip::ClipChangedCallback* gClipChangedCallback = nullptr;

// Widens start and stop to cover each record's curve. A curve without keys reports (+infinity,
// -infinity), which min and max leave without effect, so empty curves need no test here.
template<class Curves>
void GrowRange(Curves& curves, float& start, float& stop)
{
    for (auto& record : curves)
    {
        float first, last;
        record.curve.GetRange(first, last);
        start = std::min(start, first);
        stop = std::max(stop, last);
    }
}
} // namespace

AnimationClip::AnimationClip(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

AnimationClip::~AnimationClip()
{
    // Every state drops its clip before the curves it points at go.
    if (gClipChangedCallback)
        gClipChangedCallback(nullptr, m_Users, 0);
    // Unlinks whatever the callback left in the list, which also covers the case where no callback
    // is installed.
    m_Users.clear();
}

void AnimationClip::InitializeClass()
{
    // Data that stores the flag under the name m_UseCompression is read into m_Compressed.
    RegisterAllowedNameConversion("AnimationClip", "m_UseCompression", "m_Compressed");
}

void AnimationClip::SetClipChangedCallback(ClipChangedCallback* callback)
{
    gClipChangedCallback = callback;
}

void AnimationClip::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // Marks the range as not computed, because the curves may just have been replaced. This comes
    // before the callback, so a callback that asks for the range gets one built from the new
    // curves.
    m_CachedRange[0] = kInfinity;
    m_CachedRange[1] = -kInfinity;
    if (gClipChangedCallback)
        gClipChangedCallback(this, m_Users, awakeMode);
}

void AnimationClip::GetRange(float& start, float& stop)
{
    // A computed range is not inverted, since a clip without keys or events gets (0, 1) below, so
    // this test tells a cached range from the mark.
    if (!(m_CachedRange[0] == kInfinity && m_CachedRange[1] == -kInfinity))
    {
        start = m_CachedRange[0];
        stop = m_CachedRange[1];
        return;
    }
    start = kInfinity;
    stop = -kInfinity;
    GrowRange(m_RotationCurves, start, stop);
    GrowRange(m_PositionCurves, start, stop);
    GrowRange(m_ScaleCurves, start, stop);
    GrowRange(m_FloatCurves, start, stop);
    // Looks at the first and last event alone, so the events must be in time order. With curves
    // spanning 0.5 to 2 and events at 0.2 and 3, the result is (0.2, 3).
    if (!m_Events.empty())
    {
        start = std::min(start, m_Events.front().time);
        stop = std::max(stop, m_Events.back().time);
    }
    if (start == kInfinity && stop == -kInfinity)
    {
        start = 0.0F;
        stop = 1.0F;
    }
    m_CachedRange[0] = start;
    m_CachedRange[1] = stop;
}

// Fills one compressed entry per rotation curve, in the same order, and leaves the clip itself
// unchanged. Whatever the argument held before is dropped.
void AnimationClip::CompressRotationCurves(CompressedCurves& compressed) const
{
    compressed.clear();
    compressed.resize(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const AnimationCurveQuat& curve = m_RotationCurves[i].curve;
        // Keys are in time order, so the first one shows whether any time is negative. The small
        // tolerance lets rounding noise just below zero pass, and the flag limits the message to
        // one per call.
        if (!warned && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001F)
        {
            warned = true;
            WriteLogEntry(Format("Animation Clip %s contains negative time keys. This may cause your animation to look "
                                 "wrong, as negative time keys are not supported in compressed animation clips!",
                                 GetName())
                              .c_str(),
                          0, "Runtime/Animation/AnimationClip", 995, kLog, GetInstanceID(), 0);
        }
        CompressQuaternionCurve(compressed[i], m_RotationCurves[i]);
    }
}

void AnimationClip::DecompressRotationCurves(const CompressedCurves& compressed)
{
    // The old curves are replaced as a whole. A curve that fails to decompress is reported with
    // its path and keeps its slot, so the remaining curves still load at their own indexes.
    m_RotationCurves.clear();
    m_RotationCurves.resize(compressed.size());
    for (size_t i = 0; i < compressed.size(); ++i)
    {
        if (!DecompressQuaternionCurve(compressed[i], m_RotationCurves[i]))
            ErrorStringInstanceID(Format("Animation Clip %s: the compressed rotation curve '%s' is corrupt and was "
                                         "left empty.",
                                         GetName(), compressed[i].m_Path.c_str()),
                                  GetInstanceID());
    }
}

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // Must come before the curves: when reading, the value just read selects the branch below. The
    // alignment after it pads the single byte of the bool.
    transfer.Transfer(m_Compressed, "m_Compressed", kNotEditableMask);
    transfer.Align();

    // Exactly one of the two rotation forms holds the curves; the other is written empty.
    QuaternionCurves plainStandIn;
    CompressedCurves compressed;
    // These passes visit both field names whatever m_Compressed says. They work on empty locals,
    // so no curve is compressed or expanded for them.
    if constexpr (TransferFunction::IsRemapPPtrTransfer() || TransferFunction::IsTypeTreeTransfer())
    {
        transfer.Transfer(plainStandIn, "m_RotationCurves", kHideInEditorMask);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
    }
    else if (m_Compressed)
    {
        if (transfer.IsWriting())
            CompressRotationCurves(compressed);
        transfer.Transfer(plainStandIn, "m_RotationCurves", kHideInEditorMask);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
        if (transfer.IsReading())
            DecompressRotationCurves(compressed);
    }
    else
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
    }
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHideInEditorMask);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHideInEditorMask);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditorMask);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.TransferWithTypeString(m_WrapMode, "m_WrapMode", "int");
    transfer.Transfer(m_Bounds, "m_Bounds");
    transfer.Transfer(m_Events, "m_Events", kHideInEditorMask);
}

IMPLEMENT_CLASS(AnimationClip)
IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)
