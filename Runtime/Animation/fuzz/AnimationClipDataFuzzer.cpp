// Reads outside bytes as the rotation, position and event lists of a clip, and expands every compressed
// rotation curve read, as the clip's reader does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationCurveRecords.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

// Reads four lists in a fixed order from one buffer, then evaluates each curve that has keys, so
// that odd times, values and slopes also reach the interpolation code.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    MemoryCacheReader reader(bytes);
    // The low bit of the first byte picks the last argument, yet that byte is still read as data.
    // The size test comes first because empty input has no first byte.
    BinaryReadTransfer transfer(reader, 0, bytes.size(), 0, size > 0 && (data[0] & 1));
    std::vector<CompressedAnimationCurve> compressed;
    std::vector<QuaternionCurve> rotations;
    std::vector<Vector3Curve> positions;
    std::vector<AnimationEvent> events;
    transfer.Transfer(compressed, "m_CompressedRotationCurves");
    transfer.Transfer(rotations, "m_RotationCurves");
    transfer.Transfer(positions, "m_PositionCurves");
    transfer.Transfer(events, "m_Events");
    transfer.EndReading();
    for (const CompressedAnimationCurve& record : compressed)
    {
        QuaternionCurve curve;
        // A record with zero items can be consistent and decode successfully, so success alone
        // does not guarantee a key to evaluate.
        if (DecompressQuaternionCurve(record, curve) && curve.curve.GetKeyCount() > 0)
            curve.curve.EvaluateClamp(0.5F);
    }
    for (QuaternionCurve& record : rotations)
        if (record.curve.GetKeyCount() > 0)
            record.curve.EvaluateClamp(1.0F);
    for (Vector3Curve& record : positions)
        if (record.curve.GetKeyCount() > 0)
            record.curve.EvaluateClamp(-3.0F);
    return 0;
}
