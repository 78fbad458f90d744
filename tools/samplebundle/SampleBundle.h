#pragma once
// Writes the sample bundle's data folder: the main data file with the global
// managers and the first level, a second level, their shared-assets files and
// the built-in resources. The managed assemblies come from the build.

#include <string>
#include <vector>

#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Vector3.h"

// The second level's object carries this name.
extern const char* const kSampleLevelOneObject;
// The second level carries its own render settings with this ambient light.
extern const ColorRGBAf kSampleLevelOneAmbientLight;

// The first level's still block and what lights it, for checks of its pixels.
extern const ColorRGBAf kSampleAmbientLight;
extern const ColorRGBAf kSampleBlockColor;
extern const Vector3f kSampleBlockPosition;
extern const float kSampleBlockSize;
extern const float kSampleSunIntensity;
// The path ID of the main camera's Camera component in the main data file.
extern const int kSampleCameraPathID;

// Variants for the start-up tests: objects left out of the main data file
// (global managers by path ID, and the main camera's Camera component),
// or a manager of another class in a slot's place. Bundles of other games put
// another script class of another assembly on the levels' objects.
struct SampleBundleOptions
{
    std::vector<int> omittedPathIDs;
    int replacedPathID = 0;
    int replacementClassID = 0;
    std::string scriptClass = "SampleScript";
    std::string scriptAssembly = "OrvexSampleScripts.dll";
};

bool WriteSampleBundleData(const std::string& dataFolder, const SampleBundleOptions& options = SampleBundleOptions());
