#pragma once
// Class registration, object bytes and file loading shared by the tests of this folder.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/tests/PersistentTestSupport.h"

// Stand-ins under the class IDs and names of the built-in resource classes:
// named objects and nothing more.
template<int kClassID>
class BuiltinStandIn : public NamedObject
{
public:
    BuiltinStandIn(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    int GetClassIDVirtual() const override { return kClassID; }
    static int GetClassIDStatic() { return kClassID; }
    static Object* Produce(MemLabelId label, ObjectCreationMode mode)
    {
        return ObjectProducer<BuiltinStandIn, false>::Produce(label, mode, __FILE__, __LINE__);
    }
    static void Register(const char* name)
    {
        if (!Object::IsClassRegistered(ClassID(NamedObject)))
            NamedObject::RegisterClass();
        Object::RegisterClass(kClassID, ClassID(NamedObject), name, sizeof(BuiltinStandIn), &Produce, false);
    }
};

typedef BuiltinStandIn<ClassID_Material> TestMaterial;
typedef BuiltinStandIn<ClassID_Texture2D> TestTexture2D;
typedef BuiltinStandIn<ClassID_Shader> TestShader;
typedef BuiltinStandIn<ClassID_Font> TestFont;
typedef BuiltinStandIn<ClassID_Mesh> TestMesh;

struct MiscTestEnvironment
{
    // Registers the classes and creates the process's persistent manager once.
    static void Ensure();
    static const std::string& Folder();
};

std::vector<uint8_t> WriteObjectBytes(Object& object);

// Writes the object alone into a new serialized file and reads it back
// through the persistent manager, as start-up loads a manager.
Object* LoadThroughFile(Object& object);

void DestroyObjectForTests(Object* object);
