#pragma once
// Writes the sample bundle's data folder: the main data file with the global
// managers and the first level, a second level, their shared-assets files and
// the built-in resources. The managed assemblies come from the build.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Vector2.h"
#include "Runtime/Numerics/Vector3.h"

// The second level's object carries this name.
extern const char* const kSampleLevelOneObject;
// The second level carries its own render settings with this ambient light.
extern const ColorRGBAf kSampleLevelOneAmbientLight;
// ... and one lightmap, which its object's renderer uses at this index.
extern const int kSampleLevelOneLightmapIndex;

// The first level's still block and what lights it, for checks of its pixels.
extern const ColorRGBAf kSampleAmbientLight;
extern const ColorRGBAf kSampleBlockColor;
extern const Vector3f kSampleBlockPosition;
extern const float kSampleBlockSize;
extern const float kSampleSunIntensity;
// Where the movie characters stand: the walker on the movie stage and the standing
// one of the stand-alone behaviour (their scripts put 0.05 world units to a stage pixel).
extern const Vector3f kSampleWalkerPosition;
extern const Vector3f kSampleStandingWalkerPosition;
// The path ID of the main camera's Camera component in the main data file.
extern const int kSampleCameraPathID;
// The layer of the screen of sprite buttons: only its own camera draws it.
extern const int kSampleScreenLayer;
// The assemblies the levels' script components come from, in the Mono manager's order.
std::vector<std::string> SampleAssemblyNames(const std::string& scriptAssembly);

// What the first level draws, for a benchmark that issues the same draws
// itself: the meshes, the checker texture, where each drawn object stands,
// the camera and the two lights.
struct SampleMeshGeometry
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    std::vector<int32_t> triangles;
};
// A cube of side 1 with a normal and texture coordinates per face corner.
SampleMeshGeometry SampleCubeGeometry();
// A flat square of side 1 in the x-z plane, facing up.
SampleMeshGeometry SamplePlaneGeometry();
// RGBA rows of the square checker texture; sets its side.
std::vector<uint8_t> SampleCheckerPixels(int& size);

struct SampleDrawnObject
{
    bool cube;     // else the plane
    bool textured; // the checker texture, else none
    bool turns;    // its script turns it about its own y axis
    Vector3f position, eulerAngles, scale;
    ColorRGBAf color;
};
// The still block, the turned textured cube, the ground.
extern const SampleDrawnObject kSampleDrawnObjects[3];
extern const Vector3f kSampleCameraPosition;
extern const ColorRGBAf kSampleBackgroundColor;
extern const Vector3f kSampleSunEulerAngles;
extern const Vector3f kSampleLampPosition;
extern const ColorRGBAf kSampleLampColor;
extern const float kSampleLampRange;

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
    // The screen of sprite buttons is built by its script in this process's own managed
    // runtime, over the assemblies already in the data folder's "Managed", and stored with
    // its script fields; without it the level has no screen.
    bool storeSpriteScreen = false;
    // Without the drawn scene (block, cube, ground, lights) and the movie characters with their
    // stage's camera, the first level's one camera only clears: the frame path alone, for the
    // player benchmark.
    bool drawnScene = true;
};

// The default resources hold the built-in GUI skin, built in the same runtime over the data
// folder's assemblies; written before they are there, the bundle has none (the writer says so).
bool WriteSampleBundleData(const std::string& dataFolder, const SampleBundleOptions& options = SampleBundleOptions());
