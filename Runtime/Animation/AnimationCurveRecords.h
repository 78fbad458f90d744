#pragma once
// The rotation and position/scale curve records of a clip: a curve and the path of the Transform
// it drives below the animated game object.

#include <string>

#include "Runtime/Animation/AnimationCurve.h"

struct QuaternionCurve
{
    std::string path;
    AnimationCurveQuat curve;
    // Computed by the curve binding on first use; 0 while unknown.
    int32_t hash = 0;

    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct Vector3Curve
{
    std::string path;
    AnimationCurveVec3 curve;
    int32_t hash = 0;

    static const char* GetTypeString() { return "Vector3Curve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};
