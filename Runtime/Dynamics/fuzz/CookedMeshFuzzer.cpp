// Cooked collision meshes from arbitrary bytes: the SDK must refuse what is not a cooked mesh
// and build a shape that rays can hit from whatever it accepts. The first byte picks a convex
// (odd) or triangle mesh. With ORVEX_FUZZ_WRITE_SEED=<folder> set, meshes the cooker makes are
// first written there as seeds.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "External/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "tests/fixtures/FuzzSupport.h"

namespace
{
// Backs the SDK's allocator interface with the C heap; the member functions hide the C functions
// of the same name, which is why realloc and free are called with std::.
class PlainAllocator : public pk::UserAllocator
{
public:
    // Calls the member malloc below, not the C function, so debug requests get the same 16-byte
    // alignment.
    void* mallocDebug(size_t size, const char*, int) override { return malloc(size); }
    // std::aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
    // up: 20 becomes 32, while 16 stays 16.
    void* malloc(size_t size) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override { std::free(memory); }
};

class QuietStream : public pk::OutputStream
{
public:
    void reportError(int, const char*, const char*, int) override {}
    // Has the SDK carry on after a failed assertion, so that an assertion set off by odd input
    // does not by itself end the run.
    pk::AssertResponse reportAssertViolation(const char*, const char*, int) override { return pk::kAssertContinue; }
    void print(const char*) override {}
};

PlainAllocator gAllocator;
QuietStream gStream;

// A cube and a tetrahedron with a point inside, each cooked as a triangle and as a convex mesh.
void WriteSeeds(const std::string& folder)
{
    const float cube[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const uint32_t cubeTriangles[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                           {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    const float tetrahedron[5][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0.3F, 0.3F, 0.3F}};
    // Only vertices 0 to 3 are indexed. Vertex 4 lies inside, since 0.3 + 0.3 + 0.3 = 0.9 is below
    // 2, the sum on the sloping face.
    const uint16_t tetrahedronTriangles[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    pk::TriangleMeshDesc shapes[2];
    shapes[0].numVertices = 8;
    shapes[0].numTriangles = 12;
    shapes[0].points = cube;
    shapes[0].triangles = cubeTriangles;
    shapes[1].numVertices = 5;
    shapes[1].numTriangles = 4;
    // Three 16-bit indices take 3 * 2 = 6 bytes per triangle; the cube has 32-bit indices and
    // keeps the defaults.
    shapes[1].triangleStrideBytes = 6;
    shapes[1].sixteenBitIndices = true;
    shapes[1].points = tetrahedron;
    shapes[1].triangles = tetrahedronTriangles;
    pk::InitCooking(&gAllocator, &gStream);
    for (int shape = 0; shape < 2; ++shape)
        for (uint8_t convex = 0; convex < 2; ++convex)
        {
            MemoryStream stream(nullptr, 0);
            if (!(convex ? pk::CookConvexMesh(shapes[shape], stream) : pk::CookTriangleMesh(shapes[shape], stream)))
                continue;
            std::ofstream out(folder + "/cooked-" + std::to_string(shape) + (convex ? "-convex" : "-triangles"),
                              std::ios::binary);
            // The selector byte that LLVMFuzzerTestOneInput tests: 1 is odd and means convex, 0
            // means triangles. The cooked bytes must follow directly, because the reader starts at
            // data + 1.
            out.put(char(convex));
            out.write(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetWritePosition());
        }
    pk::CloseCooking();
}

pk::Scene& FuzzScene()
{
    // Both statics are made on the first call and kept for later inputs, so each input has to
    // release its own actor and mesh.
    static pk::Sdk* sdk = pk::Sdk::create(pk::kSdkVersion, &gAllocator, &gStream, pk::SdkDesc());
    static pk::Scene* scene = sdk->createScene(pk::SceneDesc());
    return *scene;
}
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    PrepareFuzzSeeds(argc, argv, {ORVEX_FUZZ_SEEDS}, 1024, WriteSeeds);
    return 0;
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
        // The hit is not looked at; the ray is cast from 100 above the origin straight down just
        // to make the SDK query the accepted mesh.
        scene.raycastClosestShape({ { 0, 100, 0 }, { 0, -1, 0 } }, pk::kAllShapes, hit);
        scene.releaseActor(*created);
    }
    // Comes after the actor's release, since the actor's shape uses the mesh, and also runs when
    // createActor returned null.
    scene.getSdk().releaseMesh(*mesh);
    return 0;
}
