#pragma once
// Shared by the mesh tests: a registry with the mesh class, a listener that
// records the mesh messages it hears, and a device whose buffers count uploads.
#include <string>
#include <vector>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/VBO.h"

enum
{
    ClassID_MeshListener = 212
};

class MeshListener : public Object
{
    REGISTER_DERIVED_CLASS(MeshListener, Object)
public:
    MeshListener(MemLabelId label, ObjectCreationMode mode) : Object(label, mode), node(this) {}
    static void InitializeClass();
    static void CleanupClass() {}

    ListNode<Object> node;
    std::vector<std::string> heard;
};

class CountingVBO : public VBO
{
public:
    void UpdateVertexData(const VertexBufferData& buffer) override
    {
        ++vertexUploads;
        lastVertices = buffer;
    }
    void UpdateIndexData(const IndexBufferData& buffer) override
    {
        ++indexUploads;
        lastIndices = buffer;
    }
    void DrawVBO(const ChannelAssigns&, uint32_t, uint32_t, int, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                 uint32_t) override {}
    void DrawCustomIndexed(const ChannelAssigns&, const uint16_t*, uint32_t, int, uint32_t, uint32_t, uint32_t,
                           uint32_t, uint32_t, uint32_t) override {}
    bool MapVertexStream(VertexBufferData&) override { return false; }
    void UnmapVertexStream() override {}
    bool IsVertexBufferLost() const override { return lost; }
    int GetRuntimeMemorySize() const override { return 0; }
    void Cleanup() override {}

    int vertexUploads = 0;
    int indexUploads = 0;
    bool lost = false;
    VertexBufferData lastVertices;
    IndexBufferData lastIndices;
};

// Hands out counting buffers and records which were given back.
class CountingDevice : public GfxDeviceGLESCommon
{
public:
    void SetBlendState(const DeviceBlendState*, float) override {}
    bool IsProgrammablePipeline() const override { return true; }
    VBO* CreateVBO() override
    {
        created.push_back(new CountingVBO());
        return created.back();
    }
    void DeleteVBO(VBO* vbo) override
    {
        deleted.push_back(vbo);
        delete vbo;
    }
    std::vector<CountingVBO*> created;
    std::vector<VBO*> deleted;
};

class MeshTest : public GameObjectTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    Mesh& NewMesh(const std::string& name = "Mesh");
    MeshListener& NewListener(Mesh& mesh);
    // A quad of four vertices in the z = 0 plane and two triangles.
    Mesh& NewQuad(uint32_t channels);
};
