// Feeds arbitrary object bytes to the read transfers of the shader, material,
// shader name map and render texture, then wakes each object and uses it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The maximum class ID is set and the four classes are registered before InitializeAllClasses runs
// over them.
void InitializeClasses()
{
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<Shader>();
    RegisterClass<Material>();
    RegisterClass<ScriptMapper>();
    RegisterClass<RenderTexture>();
    Object::InitializeAllClasses();
}

void Read(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(reader, 0, bytes.size(), 0, false);
    object.TransferVirtual(transfer);
    transfer.EndReading();
}

// Waking comes first, as after a real load. The casts then pick the calls for the object's class;
// a Shader matches none of them and is only woken.
void Use(Object& object)
{
    object.AwakeFromLoad(0);
    if (Material* material = ObjectCast<Material>(&object))
    {
        material->GetActualRenderQueue();
        material->GetColor(GetPropertyNameID("_Color"));
    }
    else if (ScriptMapper* mapper = ObjectCast<ScriptMapper>(&object))
        mapper->FindShader(" Glossy");
    else if (RenderTexture* rt = ObjectCast<RenderTexture>(&object))
        rt->GetRuntimeMemorySize();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression runs the class set-up on the first input; later calls find the static
    // already set.
    static bool initialized = (InitializeClasses(), true);
    (void)initialized;
    // The first byte picks the class, so an empty input has nothing to run.
    if (size < 1)
        return 0;
    static const int kClasses[] = {ClassID(Shader), ClassID(Material), ClassID(ScriptMapper), ClassID(RenderTexture)};
    // A first byte of 6 gives 6 % 4 = 2, a ScriptMapper. The bytes after it are the object's data
    // and may be none.
    const int classID = kClasses[data[0] % 4];
    std::vector<uint8_t> bytes(data + 1, data + size);
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    Read(*object, bytes);
    Use(*object);
    DestroyOneObject(object);
    return 0;
}
