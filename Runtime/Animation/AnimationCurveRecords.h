#pragma once
// The rotation and position/scale curve records of a clip: a curve and the path of the Transform
// it drives below the animated game object.

#include <string>

#include "Runtime/Animation/AnimationCurve.h"

// A curve and the path of the Transform it drives; the binding hash is computed by the curve
// binding on first use (0 while unknown) and not serialized.
template<class Curve>
struct TransformCurveRecord
{
    std::string path;
    Curve curve;
    int32_t hash = 0;

    static const char* GetTypeString();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

typedef TransformCurveRecord<AnimationCurveQuat> QuaternionCurve;
typedef TransformCurveRecord<AnimationCurveVec3> Vector3Curve;

template<>
inline const char* QuaternionCurve::GetTypeString() { return "QuaternionCurve"; }
template<>
inline const char* Vector3Curve::GetTypeString() { return "Vector3Curve"; }
