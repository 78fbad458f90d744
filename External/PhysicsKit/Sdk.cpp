/*
 * Creates and tears down the one SDK object of a physics kit on top of Bullet, checks descriptors
 * before use, and cooks meshes into a stream and loads them back. Sdk::create keeps the user
 * allocator in a file-wide pointer and routes Bullet's allocations through it until Sdk::release;
 * in between, the Sdk object owns the scenes, meshes and skeletons. Cook and Sdk::LoadMesh are two
 * halves of one format: the second reads words in the order the first stores them, so a change to
 * one needs the same change to the other. Cooking needs no Sdk and reports to a stream of its own.
 */
#include "External/PhysicsKit/PhysicsKit.h"

#include <cmath>
#include <cstring>

#include <LinearMath/btAlignedAllocator.h>

namespace pk
{
namespace
{
// Sdk::create sets this before it installs Bullet's hooks and Sdk::release clears it after
// removing them, because the hooks call through it without a check.
UserAllocator* gAllocator = nullptr;
Sdk* gSdk = nullptr;
OutputStream* gCookingStream = nullptr;

void* KitAlignedAlloc(size_t size, int alignment)
{
    // The user allocator hands out 16-byte aligned blocks, all Bullet asks for.
    return gAllocator->malloc(size);
}

void KitAlignedFree(void* memory)
{
    if (memory)
        gAllocator->free(memory);
}

bool Finite(float v) { return std::isfinite(v); }
bool Finite(const Vec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
// Only finiteness is tested: a rotation whose length is not one still passes.
bool Finite(const Pose& p) { return Finite(p.p) && Finite(p.q.x) && Finite(p.q.y) && Finite(p.q.z) && Finite(p.q.w); }

// Stored as the first and again as the last word of a cooked mesh.
const uint32_t kMeshMagic = 0x484D4B50;   // "PKMH"
const uint32_t kMeshVersion = 1;
// Bounds vertices and triangles alike, so three indices per triangle come to at most 3145728 and
// the count still fits in 32 bits.
const uint32_t kMaxCookedElements = 1u << 20;

void CookingError(const char* message)
{
    if (gCookingStream)
        gCookingStream->reportError(kErrorInvalidParameter, message, __FILE__, __LINE__);
}

// Gathers the triangles as 32-bit indices whatever their width in the descriptor. It returns false
// at the first index past the vertices, and the list then holds only the part read so far.
bool ReadTriangles(const TriangleMeshDesc& desc, std::vector<uint32_t>& indices)
{
    indices.clear();
    const uint8_t* base = static_cast<const uint8_t*>(desc.triangles);
    for (uint32_t t = 0; t < desc.numTriangles; t++)
    {
        // Widening before the multiplication keeps a large triangle number times the stride from
        // wrapping at 32 bits on a 64-bit build.
        const uint8_t* triangle = base + size_t(t) * desc.triangleStrideBytes;
        for (int corner = 0; corner < 3; corner++)
        {
            uint32_t index;
            if (desc.sixteenBitIndices)
            {
                // memcpy is used since a caller's stride may put an index at an address not
                // aligned for its type.
                uint16_t small;
                std::memcpy(&small, triangle + corner * 2, 2);
                index = small;
            }
            else
                std::memcpy(&index, triangle + corner * 4, 4);
            if (index >= desc.numVertices)
                return false;
            indices.push_back(index);
        }
    }
    return true;
}

// Layout: magic, version, kind (1 for convex), vertex count, triangle count, three floats per
// vertex, three indices per triangle, magic again. Four vertices and two triangles make 5 + 12 + 6
// + 1 = 24 words, or 96 bytes.
bool Cook(const TriangleMeshDesc& desc, Stream& stream, bool convex)
{
    // A convex mesh may come as bare points, so triangles are required only for the other kind.
    if (desc.points == nullptr || desc.numVertices == 0 || desc.numVertices > kMaxCookedElements
        || desc.numTriangles > kMaxCookedElements || (!convex && (desc.triangles == nullptr || desc.numTriangles == 0)))
    {
        CookingError("cooking: invalid mesh descriptor");
        return false;
    }
    std::vector<uint32_t> indices;
    // Indices are checked before the first word is stored, so a bad triangle leaves the stream
    // untouched.
    if (desc.triangles && !ReadTriangles(desc, indices))
    {
        CookingError("cooking: a triangle refers to a vertex that does not exist");
        return false;
    }
    stream.storeDword(kMeshMagic).storeDword(kMeshVersion).storeDword(convex ? 1 : 0);
    stream.storeDword(desc.numVertices).storeDword(static_cast<uint32_t>(indices.size() / 3));
    const uint8_t* points = static_cast<const uint8_t*>(desc.points);
    for (uint32_t i = 0; i < desc.numVertices; i++)
    {
        float xyz[3];
        std::memcpy(xyz, points + size_t(i) * desc.pointStrideBytes, sizeof(xyz));
        if (!Finite(xyz[0]) || !Finite(xyz[1]) || !Finite(xyz[2]))
        {
            CookingError("cooking: a vertex is not finite");
            // The header and any earlier vertices are already in the stream here, so after a false
            // result its content is no mesh and has no closing word.
            return false;
        }
        stream.storeFloat(xyz[0]).storeFloat(xyz[1]).storeFloat(xyz[2]);
    }
    for (uint32_t index : indices)
        stream.storeDword(index);
    // A stream that ends early reads zeros: the closing word tells it from a whole mesh.
    stream.storeDword(kMeshMagic);
    return true;
}
}

// Moving to a pair puts patch and point back before their first element. The calls nest:
// goNextPatch needs a goNextPair that returned true, and goNextPoint a goNextPatch that did, since
// both index with the outer position unchecked.
bool ContactStreamIterator::goNextPair()
{
    m_Patch = -1;
    m_Point = -1;
    return ++m_Pair < static_cast<int>(m_Stream.size());
}

bool ContactStreamIterator::goNextPatch()
{
    m_Point = -1;
    return ++m_Patch < static_cast<int>(m_Stream[m_Pair].patches.size());
}

bool ContactStreamIterator::goNextPoint()
{
    return ++m_Point < static_cast<int>(m_Stream[m_Pair].patches[m_Patch].points.size());
}

bool ShapeDesc::isValid() const
{
    // Groups stop at 31 because ray queries select them by the bits of a 32-bit mask.
    if (!Finite(localPose) || group > 31 || type > kShapeTypeLast || materialIndex == 0xFFFF)
        return false;
    // Exactly -1 is the one negative skin width let through; -0.5 is refused.
    if (skinWidth != -1.0f && skinWidth < 0.0f)
        return false;
    switch (type)
    {
    case kShapeBox:
        return Finite(dimensions) && dimensions.x >= 0 && dimensions.y >= 0 && dimensions.z >= 0;
    case kShapeSphere:
        return Finite(radius) && radius >= 0;
    case kShapeCapsule:
        return Finite(radius) && Finite(height) && radius >= 0 && height >= 0;
    case kShapeConvex:
    case kShapeMesh:
        // The mesh must have been cooked for the same kind of shape: a convex shape takes only
        // convex data and a mesh shape only the other.
        return meshData != nullptr && meshData->convex == (type == kShapeConvex);
    default:
        return false;
    }
}

bool BodyDesc::isValid() const
{
    if (!Finite(massLocalPose) || !Finite(linearVelocity) || !Finite(angularVelocity) || !Finite(massSpaceInertia))
        return false;
    if (mass < 0 || linearDamping < 0 || angularDamping < 0 || wakeUpCounter < 0 || solverIterationCount < 1
        || solverIterationCount > 255)
        return false;
    return massSpaceInertia.x >= 0 && massSpaceInertia.y >= 0 && massSpaceInertia.z >= 0;
}

bool ActorDesc::isValid() const
{
    if (!Finite(globalPose) || density < 0)
        return false;
    if (body && !body->isValid())
        return false;
    // An actor without a body is static and needs at least one shape, while one with a body may
    // start with none.
    if (!body && shapes.empty())
        return false;
    for (const ShapeDesc* shape : shapes)
        if (shape == nullptr || !shape->isValid())
            return false;
    return true;
}

// One side may be null, which leaves a joint between a single actor and the world. Both null, the
// same actor twice, or actors of two scenes are refused.
bool RevoluteJointDesc::isValid() const
{
    if (actor[0] == actor[1] || (actor[0] == nullptr && actor[1] == nullptr))
        return false;
    if (actor[0] && actor[1] && &actor[0]->getScene() != &actor[1]->getScene())
        return false;
    for (int side = 0; side < 2; side++)
    {
        // Two actors that are both static are refused, as neither could move.
        if (actor[side] && !actor[side]->isDynamic() && actor[1 - side] && !actor[1 - side]->isDynamic())
            return false;
        if (!Finite(localNormal[side]) || !Finite(localAxis[side]) || !Finite(localAnchor[side]))
            return false;
    }
    // A NaN limit fails these comparisons too, so it is refused without a separate test.
    return maxForce > 0 && maxTorque > 0;
}

bool CapsuleControllerDesc::isValid() const
{
    return slopeLimit >= 0 && skinWidth >= 0 && stepOffset >= 0 && radius > 0 && height > 0;
}

// Returns null, with the error code set and the reason reported where the caller gave a place for
// them, unless this is the only live SDK and the version matches.
Sdk* Sdk::create(uint32_t version, UserAllocator* allocator, OutputStream* stream, const SdkDesc& desc, int* errorCode)
{
    if (errorCode)
        *errorCode = 0;
    if (version != kSdkVersion || allocator == nullptr || gSdk != nullptr || desc.words[0] == 0)
    {
        if (stream)
            stream->reportError(kErrorInvalidParameter, "the SDK cannot be created with these arguments", __FILE__, __LINE__);
        if (errorCode)
            *errorCode = kErrorInvalidParameter;
        return nullptr;
    }
    // The pointer must be in place before the hooks, whose first allocation goes through it.
    gAllocator = allocator;
    btAlignedAllocSetCustomAligned(KitAlignedAlloc, KitAlignedFree);
    gSdk = new Sdk(allocator, stream);
    return gSdk;
}

Sdk::Sdk(UserAllocator* allocator, OutputStream* stream) : m_Allocator(allocator), m_Stream(stream)
{
    // Every slot starts at zero, so a parameter without a default below reads as 0. The sleep
    // thresholds are squared speeds: 0.15 becomes 0.0225.
    for (float& value : m_Parameters)
        value = 0.0f;
    m_Parameters[kParamSkinWidth] = 0.025f;
    m_Parameters[kParamSleepLinVelSquared] = 0.15f * 0.15f;
    m_Parameters[kParamSleepAngVelSquared] = 0.14f * 0.14f;
    m_Parameters[kParamBounceThreshold] = -2.0f;
    m_Parameters[kParamMaxAngularVelocity] = 7.0f;
    m_Parameters[kParamVisualizationScale] = 0.0f;
}

Sdk::~Sdk()
{
    // Scenes go before meshes, because their shapes may still use mesh data. releaseScene takes
    // each one off the list, which is what ends the loop.
    while (!m_Scenes.empty())
        releaseScene(*m_Scenes.back());
    m_Skeletons.clear();
    m_Meshes.clear();
}

void Sdk::release()
{
    // Deleting comes first: Bullet's memory in the scenes has to go back through the hooks and the
    // allocator, which are cleared only afterwards.
    delete this;
    gSdk = nullptr;
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    gAllocator = nullptr;
}

void Sdk::Error(int code, const char* message, const char* file, int line) const
{
    if (m_Stream)
        m_Stream->reportError(code, message, file, line);
}

bool Sdk::setParameter(int parameter, float value)
{
    // Slot 0 is refused here and reads as 0 in getParameter, so valid numbers run from 1 to
    // kParamCount - 1.
    if (parameter <= 0 || parameter >= kParamCount || !Finite(value))
    {
        Error(kErrorInvalidParameter, "setParameter: unknown parameter or value not finite", __FILE__, __LINE__);
        return false;
    }
    m_Parameters[parameter] = value;
    return true;
}

float Sdk::getParameter(int parameter) const
{
    return parameter > 0 && parameter < kParamCount ? m_Parameters[parameter] : 0.0f;
}

MaterialDesc Sdk::getDefaultMaterialDesc() const
{
    return MaterialDesc();
}

Scene* Sdk::createScene(const SceneDesc& desc)
{
    if (!Finite(desc.gravity))
    {
        Error(kErrorInvalidParameter, "createScene: invalid scene descriptor", __FILE__, __LINE__);
        return nullptr;
    }
    Scene* scene = new Scene(*this, desc);
    m_Scenes.push_back(scene);
    return scene;
}

// Takes the scene off the list before deleting it; a scene that is not on the list is left alone.
void Sdk::releaseScene(Scene& scene)
{
    for (size_t i = 0; i < m_Scenes.size(); i++)
    {
        if (m_Scenes[i] == &scene)
        {
            m_Scenes.erase(m_Scenes.begin() + i);
            delete &scene;
            return;
        }
    }
}

// Copies points and triangles, so the caller's arrays are not needed afterwards. The indices are
// read as 32-bit, and on a bad one the half-built skeleton is freed by its unique_ptr.
CCDSkeleton* Sdk::createCCDSkeleton(const SimpleTriangleMesh& mesh)
{
    if (mesh.points == nullptr || mesh.triangles == nullptr || mesh.numVertices == 0 || mesh.numTriangles == 0)
    {
        Error(kErrorInvalidParameter, "createCCDSkeleton: empty mesh", __FILE__, __LINE__);
        return nullptr;
    }
    auto skeleton = std::make_unique<CCDSkeleton>();
    const uint8_t* points = static_cast<const uint8_t*>(mesh.points);
    // The bounds start inside out, so the first point replaces both corners.
    btVector3 low(kMaxFloat, kMaxFloat, kMaxFloat), high(-kMaxFloat, -kMaxFloat, -kMaxFloat);
    for (uint32_t i = 0; i < mesh.numVertices; i++)
    {
        float xyz[3];
        std::memcpy(xyz, points + size_t(i) * mesh.pointStrideBytes, sizeof(xyz));
        btVector3 point(xyz[0], xyz[1], xyz[2]);
        skeleton->points.push_back(point);
        low.setMin(point);
        high.setMax(point);
    }
    const uint8_t* triangles = static_cast<const uint8_t*>(mesh.triangles);
    for (uint32_t t = 0; t < mesh.numTriangles; t++)
    {
        uint32_t corners[3];
        std::memcpy(corners, triangles + size_t(t) * mesh.triangleStrideBytes, sizeof(corners));
        for (uint32_t corner : corners)
        {
            if (corner >= mesh.numVertices)
            {
                Error(kErrorInvalidParameter, "createCCDSkeleton: a triangle refers to a missing vertex", __FILE__, __LINE__);
                return nullptr;
            }
            skeleton->triangles.push_back(corner);
        }
    }
    // Half the box's smallest side becomes the inner radius: a mesh 2 by 4 by 6 has half sides 1,
    // 2 and 3 and gets 1.
    btVector3 half = (high - low) * 0.5f;
    skeleton->innerRadius = std::min(half.x(), std::min(half.y(), half.z()));
    m_Skeletons.push_back(std::move(skeleton));
    return m_Skeletons.back().get();
}

void Sdk::releaseCCDSkeleton(CCDSkeleton& skeleton)
{
    for (size_t i = 0; i < m_Skeletons.size(); i++)
        if (m_Skeletons[i].get() == &skeleton)
        {
            m_Skeletons.erase(m_Skeletons.begin() + i);
            return;
        }
}

MeshData* Sdk::createTriangleMesh(const Stream& stream)
{
    return LoadMesh(stream, false);
}

MeshData* Sdk::createConvexMesh(const Stream& stream)
{
    return LoadMesh(stream, true);
}

// Reads what Cook stored and checks it again, since the stream may hold anything. The mesh joins
// m_Meshes only after the closing word matched, so a failed load leaves nothing behind.
MeshData* Sdk::LoadMesh(const Stream& stream, bool convex)
{
    uint32_t magic = stream.readDword();
    uint32_t version = stream.readDword();
    uint32_t kind = stream.readDword();
    uint32_t vertexCount = stream.readDword();
    uint32_t triangleCount = stream.readDword();
    if (magic != kMeshMagic || version != kMeshVersion || kind != (convex ? 1u : 0u) || vertexCount == 0
        || vertexCount > kMaxCookedElements || triangleCount > kMaxCookedElements || (!convex && triangleCount == 0))
    {
        Error(kErrorInvalidParameter, "the stream does not hold a cooked mesh of this kind", __FILE__, __LINE__);
        return nullptr;
    }
    auto mesh = std::make_unique<MeshData>();
    mesh->convex = convex;
    // The reservation is capped because the count is not yet backed by data; a longer mesh grows
    // as its vertices arrive.
    mesh->vertices.reserve(std::min<uint32_t>(vertexCount, 65536));
    for (uint32_t i = 0; i < vertexCount; i++)
    {
        float x = stream.readFloat(), y = stream.readFloat(), z = stream.readFloat();
        if (!Finite(x) || !Finite(y) || !Finite(z))
        {
            Error(kErrorInvalidParameter, "a cooked mesh vertex is not finite", __FILE__, __LINE__);
            return nullptr;
        }
        mesh->vertices.emplace_back(x, y, z);
    }
    for (uint32_t i = 0; i < triangleCount * 3; i++)
    {
        uint32_t index = stream.readDword();
        if (index >= vertexCount)
        {
            Error(kErrorInvalidParameter, "a cooked mesh triangle refers to a missing vertex", __FILE__, __LINE__);
            return nullptr;
        }
        mesh->indices.push_back(static_cast<int>(index));
    }
    // Zeros from a stream that ran out pass as finite vertices and as index 0, so this word is
    // what catches a short stream.
    if (stream.readDword() != kMeshMagic)
    {
        Error(kErrorInvalidParameter, "the cooked mesh ends early", __FILE__, __LINE__);
        return nullptr;
    }
    m_Meshes.push_back(std::move(mesh));
    return m_Meshes.back().get();
}

void Sdk::releaseMesh(MeshData& mesh)
{
    // Shapes hold the mesh by pointer, so it stays while its use count is above zero.
    if (mesh.references > 0)
    {
        Error(kErrorInvalidOperation, "releaseMesh: the mesh is still used by shapes", __FILE__, __LINE__);
        return;
    }
    for (size_t i = 0; i < m_Meshes.size(); i++)
        if (m_Meshes[i].get() == &mesh)
        {
            m_Meshes.erase(m_Meshes.begin() + i);
            return;
        }
}

bool InitCooking(UserAllocator* allocator, OutputStream* stream)
{
    // Only the target for messages is kept; cooking without this call works but reports nothing.
    gCookingStream = stream;
    return true;
}

void CloseCooking()
{
    gCookingStream = nullptr;
}

bool CookTriangleMesh(const TriangleMeshDesc& desc, Stream& stream)
{
    return Cook(desc, stream, false);
}

bool CookConvexMesh(const TriangleMeshDesc& desc, Stream& stream)
{
    return Cook(desc, stream, true);
}
}
