// Cooked collision meshes from arbitrary bytes: the SDK must refuse what is not a cooked mesh
// and build a shape that rays can hit from whatever it accepts.

#include <cstdint>
#include <cstdlib>

#include "External/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/MemoryStream.h"

namespace
{
class PlainAllocator : public pk::UserAllocator
{
public:
    void* mallocDebug(size_t size, const char*, int) override { return malloc(size); }
    void* malloc(size_t size) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override { std::free(memory); }
};

class QuietStream : public pk::OutputStream
{
public:
    void reportError(int, const char*, const char*, int) override {}
    pk::AssertResponse reportAssertViolation(const char*, const char*, int) override { return pk::kAssertContinue; }
    void print(const char*) override {}
};

PlainAllocator gAllocator;
QuietStream gStream;

pk::Scene& FuzzScene()
{
    static pk::Sdk* sdk = pk::Sdk::create(pk::kSdkVersion, &gAllocator, &gStream, pk::SdkDesc());
    static pk::Scene* scene = sdk->createScene(pk::SceneDesc());
    return *scene;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    pk::Scene& scene = FuzzScene();
    bool convex = data[0] & 1;
    MemoryStream stream(const_cast<uint8_t*>(data + 1), static_cast<uint32_t>(size - 1));
    pk::MeshData* mesh = convex ? scene.getSdk().createConvexMesh(stream) : scene.getSdk().createTriangleMesh(stream);
    if (mesh == nullptr)
        return 0;
    pk::ShapeDesc shape(convex ? pk::kShapeConvex : pk::kShapeMesh);
    shape.meshData = mesh;
    pk::ActorDesc actor;
    actor.shapes.push_back(&shape);
    if (pk::Actor* created = scene.createActor(actor))
    {
        pk::RaycastHit hit;
        scene.raycastClosestShape({ { 0, 100, 0 }, { 0, -1, 0 } }, pk::kAllShapes, hit);
        scene.releaseActor(*created);
    }
    scene.getSdk().releaseMesh(*mesh);
    return 0;
}
