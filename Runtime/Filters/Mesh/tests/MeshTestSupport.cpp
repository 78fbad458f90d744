/*
 * Sets up what the mesh tests share: it registers the mesh classes and the listener class, and
 * builds small meshes for the fixture. A listener joins a mesh through AddUser, and Hear then
 * appends the name of each message it gets to its list, in order of arrival.
 */
#include "Runtime/Filters/Mesh/tests/MeshTestSupport.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NamedObject.h"

ORVEX_REGISTER_TEST_CLASS(EditorExtension)
ORVEX_REGISTER_TEST_CLASS(NamedObject)
ORVEX_REGISTER_TEST_CLASS(Mesh)
namespace
{
// The value is of no interest; initialising this constant is what puts the registration in place
// before the tests run.
const int kListener = AddTestClassRegistration(&RegisterClassWithCallbacks<MeshListener>);

void Hear(Object* receiver, int messageID, MessageData&)
{
    static_cast<MeshListener*>(receiver)->heard.push_back(GetMessageHandler().GetMessageName(messageID));
}
}

IMPLEMENT_CLASS(MeshListener)

void MeshListener::InitializeClass()
{
    // Messages outside these three have no handler here and leave no entry in heard.
    for (const MessageIdentifier* message : {&kOnDidModifyMesh, &kOnDidModifyMeshBounds, &kOnDidModifyMeshDelete})
        RegisterMessageHandler(ClassID(MeshListener), *message, Hear, 0);
}

void MeshTest::SetUp()
{
    GameObjectTest::SetUp();
}

void MeshTest::TearDown()
{
    GameObjectTest::TearDown();
}

Mesh& MeshTest::NewMesh(const std::string& name)
{
    Mesh* mesh = NewTestObject<Mesh>();
    mesh->SetName(name.c_str());
    return *mesh;
}

MeshListener& MeshTest::NewListener(Mesh& mesh)
{
    MeshListener* listener = NewTestObject<MeshListener>();
    mesh.AddUser(listener->node);
    return *listener;
}

Mesh& MeshTest::NewQuad(uint32_t channels)
{
    Mesh& mesh = NewMesh("Quad");
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    mesh.SetVertices(positions, 4);
    if (channels & kVertexChannelMaskNormal)
    {
        const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        mesh.SetNormals(normals, 4);
    }
    if (channels & kVertexChannelMaskTexCoord0)
    {
        const Vector2f uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        mesh.SetUv(0, uv, 4);
    }
    // Both triangles share the edge from 1 to 2 and wind the same way.
    const int32_t triangles[6] = {0, 2, 1, 2, 3, 1};
    mesh.SetTriangles(triangles, 6, 0, false);
    return mesh;
}
