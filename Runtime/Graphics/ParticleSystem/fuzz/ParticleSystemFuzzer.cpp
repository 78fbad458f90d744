// Reads outside bytes as the stored form of a particle system (all fifteen modules) and of its
// renderer, then runs what a loaded system runs: the checks, play with prewarm, frames of the
// update, the render data and every quad writer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemGeometry.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Stored maxima up to this many particles are kept; more would only measure the allocator.
const int kFuzzMaxParticles = 2000;

// The cast is sound because Produce is asked for the class ID of T itself. T has to be among the
// classes registered in Initialize, and the caller owns the result until it is attached to a game
// object.
template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault));
}

// Runs once per process. All registrations come before InitializeAllClasses, which works on the
// set of registered classes.
void Initialize()
{
    // The empty hook drops log messages, so malformed input does not flood the output on each run.
    SetLogEntryHook([](const char*, int, const char*, int, int, int, int) {});
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<GameObject>();
    RegisterClass<Component>();
    RegisterClass<Transform>();
    RegisterClass<EditorExtension>();
    RegisterClass<NamedObject>();
    RegisterClass<TimeManager>();
    RegisterClass<Mesh>();
    RegisterClass<Material>();
    RegisterClassWithCallbacks<Renderer>();
    RegisterClass<ParticleSystemRenderer>();
    RegisterClassWithCallbacks<ParticleSystem>();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    Object::CallInitializeClasses();
    InitializeMessageHandlers();
}

// Returns false only when the offset lies past the end; an offset equal to the size goes on with
// zero bytes to read. The object is never destroyed here, so the caller still has to release it
// after a failure.
template<class T>
bool Read(T& object, const std::vector<uint8_t>& bytes, size_t offset)
{
    if (offset > bytes.size())
        return false;
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(reader, offset, bytes.size() - offset, 0);
    object.TransferVirtual(transfer);
    transfer.EndReading();
    // The references read are not objects of this process.
    object.SetGameObjectInternal(nullptr);
    // Stored numbers can be anything, so the check has to follow the transfer and come before
    // other code uses the fields.
    object.CheckConsistency();
    return true;
}

void WriteEveryMode(ParticleSystem& system)
{
    const ParticleArrays& particles = system.GetParticles();
    const size_t count = particles.GetParticleCount();
    if (count == 0)
        return;
    std::vector<ColorRGBA32> colors(count);
    std::vector<float> sizes(count), frames(count);
    system.ComputeRenderData(particles, colors.data(), sizes.data(), frames.data());
    ParticleRenderData data{colors.data(), sizes.data(), frames.data()};
    ParticleRenderRecord record;
    // A tile count of zero or below becomes 1, so the record handed to the writers has at least
    // one tile each way.
    record.tilesX = system.GetTilesX() > 0 ? system.GetTilesX() : 1;
    record.tilesY = system.GetTilesY() > 0 ? system.GetTilesY() : 1;
    // Four corners per particle for the job's range 0 to count. One buffer serves all four modes,
    // each pass writing over the last.
    std::vector<ParticleVertex> vertices(count * 4);
    for (int mode = 0; mode < 4; ++mode)
    {
        record.renderMode = mode;
        ParticleQuadJob job{&record, &particles, &data, 0, count, vertices.data()};
        WriteQuadsForMode(&job);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression makes the static's initializer call Initialize on the first input only.
    static bool initialized = (Initialize(), true);
    (void)initialized;
    std::vector<uint8_t> bytes(data, data + size);
    // The first byte picks a start of 0 to 15 and stays part of the data: 35 gives offset 3. With
    // two bytes starting with 5, the offset 5 exceeds the size and Read refuses.
    const size_t offset = size > 0 ? data[0] % 16 : 0;

    ParticleSystemRenderer* renderer = NewObject<ParticleSystemRenderer>();
    Read(*renderer, bytes, offset);
    DestroyOneObject(renderer);

    GameObject& go = CreateGameObjectWithComponents("Fuzz", "Transform", nullptr);
    ParticleSystem* system = NewObject<ParticleSystem>();
    if (Read(*system, bytes, offset))
    {
        InitialModule& initial = system->GetInitialModule();
        // Capped before AwakeFromLoad and Play, so that no particle is emitted under the larger
        // stored limit.
        if (initial.maxNumParticles > kFuzzMaxParticles)
            initial.maxNumParticles = kFuzzMaxParticles;
        // Sub-emitter and plane references of the bytes name nothing here.
        go.AddComponentInternal(system);
        system->AwakeFromLoad(0);
        system->Play(true);
        for (int frame = 0; frame < 4; ++frame)
            ParticleSystem::UpdateAllWithJobs(ParticleSystem::GetUpdateList(), 0.05F, false);
        system->Simulate(0.5F);
        WriteEveryMode(*system);
    }
    else
    {
        // A system that failed to read was never attached, so destroying the game object would not
        // reach it.
        DestroyOneObject(system);
    }
    DestroyObjectWithComponents(&go);
    // The list outlives this call; emptying it keeps one input's systems out of the next input's
    // updates.
    ParticleSystem::GetUpdateList().clear();
    return 0;
}
