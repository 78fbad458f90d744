/*
 * Sets up what the tests of this folder share: registered classes, a persistent manager, a scratch
 * folder, and a round trip of one object through a file. Ensure() has to run before an object is
 * loaded, because LoadThroughFile() depends on the classes and on the manager it creates.
 */
#include "Runtime/Misc/tests/MiscTestObjects.h"

#include <filesystem>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tools/assetwriter/SerializedFileWriter.h"

void RegisterPreloadLevelTestClasses();

void MiscTestEnvironment::Ensure()
{
    static bool ready = false;
    if (ready)
        return;
    // Set before the work starts, so a later call returns at once and nothing is registered twice.
    ready = true;
    RegisterPersistentTestClasses();
    RegisterClass<GameObject>();
    RegisterClass<Transform>();
    RegisterClass<BuildSettings>();
    RegisterClass<PlayerSettings>();
    RegisterClass<QualitySettings>();
    RegisterClass<ResourceManager>();
    RegisterClass<AssetBundle>();
    RegisterClass<PreloadData>();
    RegisterPreloadLevelTestClasses();
    Object::RegisterClassCallbacks(ClassID_Material, [] { TestMaterial::Register("Material"); }, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_Texture2D, [] { TestTexture2D::Register("Texture2D"); }, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_Shader, [] { TestShader::Register("Shader"); }, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_Font, [] { TestFont::Register("Font"); }, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_Mesh, [] { TestMesh::Register("Mesh"); }, nullptr, nullptr);
    // Comes after the registrations above, so that one pass covers all of these classes.
    Object::InitializeAllClasses();
    // The pointer is not kept here. LoadThroughFile() reaches the manager through
    // GetPersistentManager().
    new PathNamePersistentManager(0, 2);
}

const std::string& MiscTestEnvironment::Folder()
{
    // The folder is made on the first call, and later calls return the same path.
    static const std::string folder = MakeTestFolder("misc");
    return folder;
}

std::vector<uint8_t> WriteObjectBytes(Object& object)
{
    std::vector<uint8_t> bytes;
    WriteObjectToByteArray(object, bytes);
    return bytes;
}

Object* LoadThroughFile(Object& object)
{
    // Gives each call a folder of its own, such as object1/mainData and then object2/mainData, so
    // the persistent manager does not meet a path it has already read.
    static int counter = 0;
    // Global managers are only read from a main data file.
    std::string folder = MiscTestEnvironment::Folder() + "/object" + std::to_string(++counter);
    std::filesystem::create_directories(folder);
    std::string path = folder + "/mainData";
    SerializedFileWriter writer;
    // The object is written under file ID 1, and the read below has to ask for the same ID.
    writer.AddObjectData(1, object.GetClassID(), WriteObjectBytes(object));
    if (!writer.WriteToFile(path))
        return nullptr;
    PersistentManager& manager = GetPersistentManager();
    return manager.ReadObject(manager.GetInstanceIDFromPathAndFileID(path, 1));
}

void DestroyObjectForTests(Object* object)
{
    DestroyOneObject(object);
}
