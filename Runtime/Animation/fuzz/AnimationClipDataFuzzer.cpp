// Reads outside bytes as the curve and event lists of a clip, and expands every compressed
// rotation curve read, as the clip's reader does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(reader, 0, bytes.size(), 0, size > 0 && (data[0] & 1));
    AnimationClip::CompressedCurves compressed;
    AnimationClip::QuaternionCurves rotations;
    AnimationClip::Vector3Curves positions;
    AnimationClip::FloatCurves floats;
    AnimationClip::Events events;
    transfer.Transfer(compressed, "m_CompressedRotationCurves");
    transfer.Transfer(rotations, "m_RotationCurves");
    transfer.Transfer(positions, "m_PositionCurves");
    transfer.Transfer(floats, "m_FloatCurves");
    transfer.Transfer(events, "m_Events");
    transfer.EndReading();
    for (const CompressedAnimationCurve& record : compressed)
    {
        QuaternionCurve curve;
        if (DecompressQuaternionCurve(record, curve) && curve.curve.GetKeyCount() > 0)
            curve.curve.EvaluateClamp(0.5F);
    }
    for (QuaternionCurve& record : rotations)
        if (record.curve.GetKeyCount() > 0)
            record.curve.EvaluateClamp(1.0F);
    for (FloatCurve& record : floats)
        record.curve.Evaluate(-3.0F);
    return 0;
}
