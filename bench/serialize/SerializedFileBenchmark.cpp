// Loading every object of a large serialized file against reading the same bytes from disk
// raw, for two files: many small objects, and a few hundred large ones (byte arrays the size of
// a texture's or a mesh's data). Each iteration loads the file and then reads it raw, so both
// meet the same machine state. It then destroys the loaded objects and, as their reference,
// erases the same instance IDs from a std::unordered_map that holds them (filled untimed); the
// destroy is timed per object over its first and its last tenth too, so that a map whose
// look-ups slow down as entries are erased shows. A second benchmark destroys the small objects
// once in creation order and once shuffled, as a level's objects go (their allocations then
// come back in no order). Prints the medians of the ratios at the end;
// an error or warning the engine logs fails the program.
//   build/bench/serialize/orvex_serialize_bench [--objects=N] [--large-objects=N]
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tools/assetwriter/SerializedFileWriter.h"

#include <benchmark/benchmark.h>

#include "bench/MedianReporter.h"
#include "bench/SmokeRun.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

enum
{
    ClassID_BenchObject = 210,
    ClassID_BenchBlob = 211,
};

class BenchObject : public EditorExtension
{
    REGISTER_DERIVED_CLASS(BenchObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(BenchObject)
public:
    BenchObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int32_t m_Index = 0;
    float m_Weight = 0;
    bool m_Enabled = false;
    std::string m_Name;
    std::vector<int32_t> m_Values;
    PPtr<Object> m_Other;
};

template<class TransferFunction>
void BenchObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Index);
    TRANSFER(m_Weight);
    TRANSFER(m_Enabled);
    transfer.Align();
    TRANSFER(m_Name);
    TRANSFER(m_Values);
    TRANSFER(m_Other);
}

IMPLEMENT_CLASS(BenchObject)
IMPLEMENT_OBJECT_SERIALIZE(BenchObject)

class BenchBlob : public EditorExtension
{
    REGISTER_DERIVED_CLASS(BenchBlob, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(BenchBlob)
public:
    BenchBlob(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    std::vector<uint8_t> m_Bytes;
};

template<class TransferFunction>
void BenchBlob::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Bytes);
}

IMPLEMENT_CLASS(BenchBlob)
IMPLEMENT_OBJECT_SERIALIZE(BenchBlob)

namespace
{
    const size_t kBlobBytes = 200 * 1024;

    struct BenchFile
    {
        size_t objectCount;
        std::string path;
        size_t size = 0;
    };
    BenchFile gSmall = {400000};
    BenchFile gLarge = {300};

    // Each object's copy of the prototype's bytes carries its index at indexOffset.
    void WriteFile(BenchFile& file, int classID, std::vector<uint8_t> bytes, size_t indexOffset)
    {
        SerializedFileWriter writer;
        for (size_t i = 0; i < file.objectCount; ++i)
        {
            int32_t index = int32_t(i);
            std::memcpy(bytes.data() + indexOffset, &index, sizeof(index));
            writer.AddObjectData(LocalIdentifierInFileType(i + 1), classID, bytes);
        }
        char name[] = "/tmp/orvexbenchXXXXXX";
        int fd = mkstemp(name);
        close(fd);
        file.path = name;
        writer.WriteToFile(file.path);
        FILE* f = std::fopen(file.path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        file.size = size_t(std::ftell(f));
        std::fclose(f);
    }

    std::vector<uint8_t> PrototypeBytes(int classID)
    {
        Object* prototype = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (classID == ClassID_BenchObject)
        {
            BenchObject& object = *static_cast<BenchObject*>(prototype);
            object.m_Name = "bench object name";
            object.m_Values = {1, 2, 3, 4, 5, 6, 7, 8};
        }
        else
        {
            BenchBlob& blob = *static_cast<BenchBlob*>(prototype);
            blob.m_Bytes.resize(kBlobBytes);
            for (size_t i = 0; i < blob.m_Bytes.size(); ++i)
                blob.m_Bytes[i] = uint8_t(i * 31);
        }
        std::vector<uint8_t> bytes;
        WriteObjectToByteArray(*prototype, bytes, kReadWriteFromSerializedFile);
        DestroyOneObject(prototype);
        return bytes;
    }

    using Clock = std::chrono::steady_clock;

    double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

    void LoadFile(const BenchFile& bench, int& nextInstanceID, std::vector<Object*>& loaded)
    {
        SerializedFile file;
        file.InitializeRead(bench.path, nullptr, 7168, 64, 0);
        for (const SerializedFile::ObjectInfo& info : file.GetObjects())
        {
            Object* object = nullptr;
            file.ReadObject(info.pathID, nextInstanceID += 2, kCreateObjectDefault, true, object);
            loaded.push_back(object);
        }
    }

    size_t ReadRaw(const BenchFile& bench, std::vector<uint8_t>& buffer)
    {
        FILE* file = std::fopen(bench.path.c_str(), "rb");
        size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(got);
        benchmark::ClobberMemory();
        return got;
    }

    struct DestroyTimes
    {
        Clock::duration all{}, firstTenth{}, lastTenth{};
    };

    void DestroyEvery(std::vector<Object*>& loaded, DestroyTimes& times)
    {
        const size_t tenth = loaded.size() / 10;
        const Clock::time_point start = Clock::now();
        Clock::time_point firstTenthEnd = start, lastTenthStart = start;
        for (size_t i = 0; i < loaded.size(); ++i)
        {
            if (i == tenth)
                firstTenthEnd = Clock::now();
            if (i == loaded.size() - tenth)
                lastTenthStart = Clock::now();
            DestroyOneObject(loaded[i]);
        }
        const Clock::time_point end = Clock::now();
        times.all += end - start;
        times.firstTenth += firstTenthEnd - start;
        times.lastTenth += end - lastTenthStart;
        loaded.clear();
    }

    // Loads are untimed: each destroy starts from a fresh load, in turns of both orders.
    void DestroyInAndOutOfOrder(benchmark::State& state, const BenchFile* bench)
    {
        std::vector<Object*> loaded;
        loaded.reserve(bench->objectCount);
        int nextInstanceID = 2;
        std::mt19937 random(20261225);
        DestroyTimes inOrder, shuffled;
        for (auto _ : state)
        {
            LoadFile(*bench, nextInstanceID, loaded);
            DestroyEvery(loaded, inOrder);
            LoadFile(*bench, nextInstanceID, loaded);
            std::shuffle(loaded.begin(), loaded.end(), random);
            const Clock::duration before = shuffled.all;
            DestroyEvery(loaded, shuffled);
            state.SetIterationTime(Seconds(shuffled.all - before));
        }
        const double objects = double(bench->objectCount) * double(state.iterations());
        state.counters["destroy_in_order_ns"] = Seconds(inOrder.all) * 1e9 / objects;
        state.counters["destroy_shuffled_ns"] = Seconds(shuffled.all) * 1e9 / objects;
        state.counters["shuffled_destroy_ratio"] = Seconds(shuffled.all) / Seconds(inOrder.all);
    }

    void LoadEveryObject(benchmark::State& state, const BenchFile* bench)
    {
        std::vector<Object*> loaded;
        loaded.reserve(bench->objectCount);
        std::vector<uint8_t> buffer(bench->size);
        std::unordered_map<int32_t, Object*> plain;
        std::vector<int32_t> keys;
        int nextInstanceID = 2;
        Clock::duration load{}, raw{}, erase{};
        DestroyTimes destroy;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            LoadFile(*bench, nextInstanceID, loaded);
            const Clock::time_point loadEnd = Clock::now();
            if (ReadRaw(*bench, buffer) != bench->size || loaded.size() != bench->objectCount)
            {
                state.SkipWithError("the file could not be read or did not load every object");
                break;
            }
            const Clock::time_point rawEnd = Clock::now();
            load += loadEnd - start;
            raw += rawEnd - loadEnd;
            state.SetIterationTime(Seconds(loadEnd - start));

            keys.clear();
            for (Object* object : loaded)
            {
                keys.push_back(object->GetInstanceID());
                plain.emplace(object->GetInstanceID(), object);
            }
            DestroyEvery(loaded, destroy);
            const Clock::time_point eraseStart = Clock::now();
            for (int32_t key : keys)
                plain.erase(key);
            erase += Clock::now() - eraseStart;
        }
        const double iterations = double(state.iterations());
        const double objects = double(bench->objectCount) * iterations;
        const double tenth = double(bench->objectCount / 10) * iterations;
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench->size));
        state.counters["objects"] = double(bench->objectCount);
        state.counters["load_ratio"] = Seconds(load) / Seconds(raw);
        state.counters["destroy_ns"] = Seconds(destroy.all) * 1e9 / objects;
        state.counters["erase_ns"] = Seconds(erase) * 1e9 / objects;
        state.counters["destroy_ratio"] = Seconds(destroy.all) / Seconds(erase);
        if (tenth > 0)
        {
            state.counters["destroy_first_tenth_ns"] = Seconds(destroy.firstTenth) * 1e9 / tenth;
            state.counters["destroy_last_tenth_ns"] = Seconds(destroy.lastTenth) * 1e9 / tenth;
        }
    }

}

int main(int argc, char** argv)
{
    WatchEngineLog();
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--objects=", 10) == 0)
            gSmall.objectCount = std::strtoul(argv[i] + 10, nullptr, 10);
        if (std::strncmp(argv[i], "--large-objects=", 16) == 0)
            gLarge.objectCount = std::strtoul(argv[i] + 16, nullptr, 10);
    }

    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<BenchObject>();
    RegisterClass<BenchBlob>();
    Object::InitializeAllClasses();
    WriteFile(gSmall, ClassID_BenchObject, PrototypeBytes(ClassID_BenchObject), 0);   // m_Index
    WriteFile(gLarge, ClassID_BenchBlob, PrototypeBytes(ClassID_BenchBlob), 8);       // within m_Bytes
    std::printf("small objects: %zu, %.1f MB; large objects: %zu of %zu KB, %.1f MB\n", gSmall.objectCount,
                gSmall.size / 1048576.0, gLarge.objectCount, kBlobBytes / 1024, gLarge.size / 1048576.0);

    const struct
    {
        const char* name;
        const BenchFile* file;
    } cases[] = {{"Small", &gSmall}, {"Large", &gLarge}};
    for (const auto& c : cases)
        benchmark::RegisterBenchmark((std::string("LoadEveryObject/") + c.name).c_str(), LoadEveryObject, c.file)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(RepetitionsOr1(5))->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("DestroyInAndOutOfOrder/Small", DestroyInAndOutOfOrder, &gSmall)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(RepetitionsOr1(5))->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool failed = reporter.Failed();
    if (!failed)
        for (const auto& c : cases)
        {
            const std::string name = std::string("LoadEveryObject/") + c.name;
            if (reporter.Median(name, "load_ratio") < 0)
                continue; // not run (filtered out)
            std::printf("ratio load every object / read raw, %s objects: %.2f\n", c.name, reporter.Median(name, "load_ratio"));
            std::printf("ratio destroy every object / erase from a std::unordered_map, %s objects: %.2f "
                        "(%.0f ns against %.0f ns an object; %.0f ns in the first tenth, %.0f ns in the last)\n",
                        c.name, reporter.Median(name, "destroy_ratio"), reporter.Median(name, "destroy_ns"),
                        reporter.Median(name, "erase_ns"), reporter.Median(name, "destroy_first_tenth_ns"),
                        reporter.Median(name, "destroy_last_tenth_ns"));
        }
    if (!failed && reporter.Median("DestroyInAndOutOfOrder/Small", "shuffled_destroy_ratio") >= 0)
        std::printf("ratio destroy every object shuffled / in creation order, Small objects: %.2f "
                    "(%.0f ns against %.0f ns an object)\n",
                    reporter.Median("DestroyInAndOutOfOrder/Small", "shuffled_destroy_ratio"),
                    reporter.Median("DestroyInAndOutOfOrder/Small", "destroy_shuffled_ns"),
                    reporter.Median("DestroyInAndOutOfOrder/Small", "destroy_in_order_ns"));
    std::remove(gSmall.path.c_str());
    std::remove(gLarge.path.c_str());
    benchmark::Shutdown();
    return failed ? 1 : 0;
}
