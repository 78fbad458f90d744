// Loading every object of a large serialized file against two references, for two files: many
// small objects, and a few hundred large ones (byte arrays the size of a texture's or a mesh's
// data). The first reference does the load's work plainly: it reads the file's bytes, builds the
// same objects with the C library's allocator (not the engine's replaced operator new), fills the
// same fields from the bytes and inserts each into a std::unordered_map by its ID. The second
// reads the bytes raw into a buffer placed where the system's copy runs fastest, the memory
// bandwidth's limit. Each iteration loads the file and then runs
// both references, so all meet the same machine state. It then destroys the loaded objects and, as
// their reference, erases the same instance IDs from a std::unordered_map that holds them (filled
// untimed); the destroy is timed per object over its first and its last tenth too, so that a map
// whose look-ups slow down as entries are erased shows. The small objects are destroyed in
// creation order and shuffled (as a level's objects go, their allocations then coming back in no
// order) by two paths, each timed for both orders: DestroyOneObject called for one object after
// another, as a script or component destroys one; and the engine's destroy of a list of objects
// (DeleteObjectsInternal given the objects with their instance IDs under the object-creation lock,
// as the unloading of unused assets calls it), which destroys them in address order, its sort
// timed with it, both orders of it in every iteration. Between the loads and the destroys, the
// small file's load and as many plain allocations through the engine's operator new, each timed
// alone and beside the other's live blocks, so that the two's sharing of one heap shows. Prints
// the medians of the ratios at the end; an error or warning the engine logs fails the program.
//   build/bench/serialize/orvex_serialize_bench [--objects=N] [--large-objects=N]
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "tools/assetwriter/SerializedFileWriter.h"

#include <benchmark/benchmark.h>

#include "bench/MedianReporter.h"
#include "bench/SmokeRun.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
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

// Its bytes in the engine's array, as an audio clip keeps its data: an array that grows without
// zero-filling what the read then overwrites (texture and vertex data are read the same way).
class BenchBlob : public EditorExtension
{
    REGISTER_DERIVED_CLASS(BenchBlob, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(BenchBlob)
public:
    BenchBlob(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    dynamic_array<uint8_t> m_Bytes;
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

    // The raw reads' buffer, its first byte half a 4 KiB period past the file's: the system's copy
    // runs fastest so, and up to three times slower where the buffer lies a few bytes past the
    // file's bytes within the period, which a buffer placed by chance does in some processes.
    class RawBuffer
    {
    public:
        explicit RawBuffer(size_t size) : m_Storage(size + 4096), m_Size(size)
        {
            m_Offset = (2048 - reinterpret_cast<uintptr_t>(m_Storage.data())) & 4095;
        }
        uint8_t* data() { return m_Storage.data() + m_Offset; }
        size_t size() const { return m_Size; }

    private:
        std::vector<uint8_t> m_Storage;
        size_t m_Size;
        size_t m_Offset;
    };

    size_t ReadRaw(const BenchFile& bench, RawBuffer& buffer)
    {
        FILE* file = std::fopen(bench.path.c_str(), "rb");
        size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(got);
        benchmark::ClobberMemory();
        return got;
    }

    // The C library's allocator for the plain reference's objects, fields and map.
    template<class T>
    struct MallocAllocator
    {
        using value_type = T;
        MallocAllocator() = default;
        template<class U>
        MallocAllocator(const MallocAllocator<U>&) {}
        T* allocate(size_t n)
        {
            if (void* p = std::malloc(n * sizeof(T)))
                return static_cast<T*>(p);
            throw std::bad_alloc();
        }
        void deallocate(T* p, size_t) { std::free(p); }
        bool operator==(const MallocAllocator&) const { return true; }
        bool operator!=(const MallocAllocator&) const { return false; }
    };

    // The fields of BenchObject or BenchBlob, read from an object's bytes as the load reads them.
    struct PlainObject
    {
        int32_t id = 0;
        int32_t index = 0;
        float weight = 0;
        bool enabled = false;
        std::basic_string<char, std::char_traits<char>, MallocAllocator<char>> name;
        std::vector<int32_t, MallocAllocator<int32_t>> values;
        int32_t otherFileID = 0, otherPathID = 0;
        std::vector<uint8_t, MallocAllocator<uint8_t>> bytes;
    };

    using PlainMap = std::unordered_map<int32_t, PlainObject*, std::hash<int32_t>, std::equal_to<int32_t>,
                                        MallocAllocator<std::pair<const int32_t, PlainObject*>>>;

    class PlainReader
    {
    public:
        PlainReader(const uint8_t* bytes, size_t size) : m_At(bytes), m_End(bytes + size) {}
        template<class T>
        bool Read(T& value)
        {
            if (size_t(m_End - m_At) < sizeof(T))
                return false;
            std::memcpy(&value, m_At, sizeof(T));
            m_At += sizeof(T);
            return true;
        }
        bool ReadBool(bool& value)
        {
            uint8_t byte = 0;
            const bool read = Read(byte);
            value = byte != 0;
            return read;
        }
        template<class Container>
        bool ReadArray(Container& data)
        {
            using Element = typename Container::value_type;
            int32_t count = 0;
            if (!Read(count) || count < 0 || size_t(m_End - m_At) / sizeof(Element) < size_t(count))
                return false;
            if constexpr (sizeof(Element) == 1)
                data.assign(m_At, m_At + count);
            else
            {
                data.resize(size_t(count));
                std::memcpy(data.data(), m_At, size_t(count) * sizeof(Element));
            }
            m_At += size_t(count) * sizeof(Element);
            return Align();
        }
        bool Align()
        {
            const size_t padding = (4 - (reinterpret_cast<uintptr_t>(m_At) - m_Base) % 4) % 4;
            if (size_t(m_End - m_At) < padding)
                return false;
            m_At += padding;
            return true;
        }
        bool AtEnd() const { return m_At == m_End; }
        void SetBase(const uint8_t* base) { m_Base = reinterpret_cast<uintptr_t>(base); }

    private:
        const uint8_t* m_At;
        const uint8_t* m_End;
        uintptr_t m_Base = 0;
    };

    bool ReadPlainFields(int classID, PlainReader& reader, PlainObject& object)
    {
        if (classID == ClassID_BenchBlob)
            return reader.ReadArray(object.bytes) && reader.AtEnd();
        return reader.Read(object.index) && reader.Read(object.weight) && reader.ReadBool(object.enabled) &&
               reader.Align() && reader.ReadArray(object.name) && reader.ReadArray(object.values) &&
               reader.Read(object.otherFileID) && reader.Read(object.otherPathID) && reader.AtEnd();
    }

    struct PlainPlace
    {
        size_t byteStart;
        uint32_t byteSize;
        int classID;
    };

    // Where each object's bytes lie, from the file's object table (read untimed, once).
    std::vector<PlainPlace> PlainPlaces(const BenchFile& bench)
    {
        SerializedFile file;
        file.InitializeRead(bench.path, nullptr, 7168, 64, 0);
        std::vector<PlainPlace> places;
        for (const SerializedFile::ObjectInfo& info : file.GetObjects())
            places.push_back({info.byteStart, info.byteSize, info.classID});
        return places;
    }

    // False when an object's bytes do not hold the fields the load reads.
    bool BuildPlainly(const BenchFile& bench, const std::vector<PlainPlace>& places, RawBuffer& buffer,
                      int& nextID, PlainMap& plain)
    {
        if (ReadRaw(bench, buffer) != bench.size)
            return false;
        for (const PlainPlace& place : places)
        {
            if (place.byteStart > buffer.size() || buffer.size() - place.byteStart < place.byteSize)
                return false;
            PlainReader reader(buffer.data() + place.byteStart, place.byteSize);
            reader.SetBase(buffer.data() + place.byteStart);
            PlainObject* object = new (std::malloc(sizeof(PlainObject))) PlainObject();
            object->id = nextID += 2;
            const bool read = ReadPlainFields(place.classID, reader, *object);
            plain.emplace(object->id, object);
            if (!read)
                return false;
        }
        return true;
    }

    void FreePlainly(PlainMap& plain)
    {
        for (auto& entry : plain)
        {
            entry.second->~PlainObject();
            std::free(entry.second);
        }
        plain.clear();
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

    // The engine's destroy of a list of objects.
    Clock::duration DestroyList(std::vector<ObjectAndID>& listed)
    {
        const Clock::time_point start = Clock::now();
        LockObjectCreation();
        DeleteObjectsInternal(listed);
        UnlockObjectCreation();
        return Clock::now() - start;
    }

    // One object after another. Loads are untimed: each destroy starts from a fresh load. The
    // in-order runs come first, and the shuffled one last of all: once such a shuffled destroy has
    // scattered the freed blocks, later loads take them back in no order, and a destroy in
    // creation order then walks memory as scattered as a shuffled one (so does every later
    // allocation: run after it, the load beside plain allocations compares blocks freed in order
    // with scattered ones rather than a shared heap with an unshared one).
    void DestroyOneByOneTimed(benchmark::State& state, const BenchFile* bench, bool shuffle)
    {
        std::vector<Object*> loaded;
        loaded.reserve(bench->objectCount);
        int nextInstanceID = 2;
        std::mt19937 random(20261225);
        DestroyTimes times;
        for (auto _ : state)
        {
            LoadFile(*bench, nextInstanceID, loaded);
            const Clock::duration before = times.all;
            if (shuffle)
                std::shuffle(loaded.begin(), loaded.end(), random);
            DestroyEvery(loaded, times);
            state.SetIterationTime(Seconds(times.all - before));
        }
        state.counters["destroy_ns"] = Seconds(times.all) * 1e9 / (double(bench->objectCount) * double(state.iterations()));
    }

    void DestroyInCreationOrder(benchmark::State& state, const BenchFile* bench) { DestroyOneByOneTimed(state, bench, false); }
    void DestroyShuffled(benchmark::State& state, const BenchFile* bench) { DestroyOneByOneTimed(state, bench, true); }

    // The list path in both orders, one after the other in every iteration, so that both meet the
    // same machine state: it deletes in address order whatever the list's, so a shuffled list
    // leaves the freed blocks as ordered as an ordered one does and the next load is unaffected.
    void DestroyListBothOrders(benchmark::State& state, const BenchFile* bench)
    {
        std::vector<Object*> loaded;
        loaded.reserve(bench->objectCount);
        std::vector<ObjectAndID> listed;
        listed.reserve(bench->objectCount);
        int nextInstanceID = 2;
        std::mt19937 random(20261225);
        Clock::duration inOrder{}, shuffled{};
        for (auto _ : state)
        {
            Clock::duration round{};
            for (bool shuffle : {false, true})
            {
                LoadFile(*bench, nextInstanceID, loaded);
                listed.clear();
                for (Object* object : loaded)
                    listed.push_back({object, object->GetInstanceID()});
                loaded.clear();
                if (shuffle)
                    std::shuffle(listed.begin(), listed.end(), random);
                const Clock::duration taken = DestroyList(listed);
                (shuffle ? shuffled : inOrder) += taken;
                round += taken;
            }
            state.SetIterationTime(Seconds(round));
        }
        const double objects = double(bench->objectCount) * double(state.iterations());
        state.counters["in_order_ns"] = Seconds(inOrder) * 1e9 / objects;
        state.counters["shuffled_ns"] = Seconds(shuffled) * 1e9 / objects;
        state.counters["ratio"] = Seconds(shuffled) / Seconds(inOrder);
    }

    void LoadEveryObject(benchmark::State& state, const BenchFile* bench)
    {
        std::vector<Object*> loaded;
        loaded.reserve(bench->objectCount);
        RawBuffer buffer(bench->size);
        std::unordered_map<int32_t, Object*> plain;
        std::vector<int32_t> keys;
        const std::vector<PlainPlace> places = PlainPlaces(*bench);
        PlainMap built;
        int nextInstanceID = 2, nextPlainID = 2;
        Clock::duration load{}, raw{}, construct{}, erase{};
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
            if (!BuildPlainly(*bench, places, buffer, nextPlainID, built) || built.size() != bench->objectCount)
            {
                state.SkipWithError("the plain reference could not read the objects' fields from the file's bytes");
                break;
            }
            const Clock::time_point constructEnd = Clock::now();
            FreePlainly(built);
            load += loadEnd - start;
            raw += rawEnd - loadEnd;
            construct += constructEnd - rawEnd;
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
        state.counters["load_construct_ratio"] = Seconds(load) / Seconds(construct);
        state.counters["load_ns"] = Seconds(load) * 1e9 / objects;
        state.counters["construct_ns"] = Seconds(construct) * 1e9 / objects;
        state.counters["destroy_ns"] = Seconds(destroy.all) * 1e9 / objects;
        state.counters["erase_ns"] = Seconds(erase) * 1e9 / objects;
        state.counters["destroy_ratio"] = Seconds(destroy.all) / Seconds(erase);
        if (tenth > 0)
        {
            state.counters["destroy_first_tenth_ns"] = Seconds(destroy.firstTenth) * 1e9 / tenth;
            state.counters["destroy_last_tenth_ns"] = Seconds(destroy.lastTenth) * 1e9 / tenth;
        }
    }

    // A plain object of the program, not of the object system: it and its fields come from the
    // engine's replaced operator new, as every script's and component's own allocations do.
    struct ProgramObject
    {
        std::string name = "a program object's name";
        std::vector<int32_t> values = std::vector<int32_t>(8);
    };

    Clock::duration BuildProgramObjects(std::vector<ProgramObject*>& built, size_t count)
    {
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < count; ++i)
            built.push_back(new ProgramObject());
        return Clock::now() - start;
    }

    void FreeProgramObjects(std::vector<ProgramObject*>& built)
    {
        for (ProgramObject* object : built)
            delete object;
        built.clear();
    }

    void DestroyLoaded(std::vector<Object*>& loaded)
    {
        for (Object* object : loaded)
            DestroyOneObject(object);
        loaded.clear();
    }

    // A load and as many plain allocations of the program, each alone and each beside the other's
    // live blocks. Every timed build or load comes right after the same build or load was freed,
    // alone as beside, so that both take blocks as recently touched: the free lists hand out the
    // blocks freed last first, so a build timed right after a load would take colder blocks than
    // one timed right after its own free, and measure that instead of the sharing.
    void LoadBesidePlainAllocations(benchmark::State& state, const BenchFile* bench)
    {
        std::vector<Object*> loaded;
        loaded.reserve(bench->objectCount);
        std::vector<ProgramObject*> built;
        built.reserve(bench->objectCount);
        int nextInstanceID = 2;
        Clock::duration loadAlone{}, plainAlone{}, loadBeside{}, plainBeside{};
        const auto timedLoad = [&] {
            const Clock::time_point start = Clock::now();
            LoadFile(*bench, nextInstanceID, loaded);
            return Clock::now() - start;
        };
        const auto rebuildPlain = [&] {
            BuildProgramObjects(built, bench->objectCount);
            FreeProgramObjects(built);
            return BuildProgramObjects(built, bench->objectCount);
        };
        for (auto _ : state)
        {
            plainAlone += rebuildPlain();
            FreeProgramObjects(built);
            LoadFile(*bench, nextInstanceID, loaded);
            DestroyLoaded(loaded);
            loadAlone += timedLoad();
            if (loaded.size() != bench->objectCount)
            {
                state.SkipWithError("the file did not load every object");
                break;
            }
            plainBeside += rebuildPlain();
            DestroyLoaded(loaded);
            const Clock::duration beside = timedLoad();
            loadBeside += beside;
            state.SetIterationTime(Seconds(beside));
            DestroyLoaded(loaded);
            FreeProgramObjects(built);
        }
        const double objects = double(bench->objectCount) * double(state.iterations());
        state.counters["load_alone_ns"] = Seconds(loadAlone) * 1e9 / objects;
        state.counters["load_beside_ns"] = Seconds(loadBeside) * 1e9 / objects;
        state.counters["plain_alone_ns"] = Seconds(plainAlone) * 1e9 / objects;
        state.counters["plain_beside_ns"] = Seconds(plainBeside) * 1e9 / objects;
        state.counters["load_beside_ratio"] = Seconds(loadBeside) / Seconds(loadAlone);
        state.counters["plain_beside_ratio"] = Seconds(plainBeside) / Seconds(plainAlone);
    }

}

int main(int argc, char** argv)
{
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
    benchmark::RegisterBenchmark("LoadBesidePlainAllocations/Small", LoadBesidePlainAllocations, &gSmall)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(RepetitionsOr1(5))->ReportAggregatesOnly(true);
    // In this order, after the load beside plain allocations: see DestroyOneByOneTimed.
    const struct
    {
        const char* name;
        void (*run)(benchmark::State&, const BenchFile*);
    } destroys[] = {{"DestroyInCreationOrder/Small", DestroyInCreationOrder},
                    {"DestroyListBothOrders/Small", DestroyListBothOrders},
                    {"DestroyShuffled/Small", DestroyShuffled}};
    for (const auto& d : destroys)
        benchmark::RegisterBenchmark(d.name, d.run, &gSmall)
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
            std::printf("ratio load every object / build the same objects plainly, %s objects: %.2f (%.0f ns against "
                        "%.0f ns an object); ratio load every object / read raw: %.2f\n",
                        c.name, reporter.Median(name, "load_construct_ratio"), reporter.Median(name, "load_ns"),
                        reporter.Median(name, "construct_ns"), reporter.Median(name, "load_ratio"));
            std::printf("ratio destroy every object / erase from a std::unordered_map, %s objects: %.2f "
                        "(%.0f ns against %.0f ns an object; %.0f ns in the first tenth, %.0f ns in the last)\n",
                        c.name, reporter.Median(name, "destroy_ratio"), reporter.Median(name, "destroy_ns"),
                        reporter.Median(name, "erase_ns"), reporter.Median(name, "destroy_first_tenth_ns"),
                        reporter.Median(name, "destroy_last_tenth_ns"));
        }
    const double inOrderNs = reporter.Median("DestroyInCreationOrder/Small", "destroy_ns");
    const double shuffledNs = reporter.Median("DestroyShuffled/Small", "destroy_ns");
    const double listRatio = reporter.Median("DestroyListBothOrders/Small", "ratio");
    if (!failed && listRatio > 0)
        std::printf("ratio destroy a list of every object shuffled / in creation order, Small objects: %.2f "
                    "(%.0f ns against %.0f ns an object)\n",
                    listRatio, reporter.Median("DestroyListBothOrders/Small", "shuffled_ns"),
                    reporter.Median("DestroyListBothOrders/Small", "in_order_ns"));
    if (!failed && inOrderNs > 0 && shuffledNs >= 0)
        std::printf("ratio destroy every object one by one shuffled / in creation order, Small objects: %.2f "
                    "(%.0f ns against %.0f ns an object)\n",
                    shuffledNs / inOrderNs, shuffledNs, inOrderNs);
    const double loadBeside = reporter.Median("LoadBesidePlainAllocations/Small", "load_beside_ratio");
    if (!failed && loadBeside > 0)
        std::printf("ratio load beside live plain allocations / load alone, Small objects: %.2f (%.0f ns against %.0f ns "
                    "an object); ratio plain allocations beside a live load / alone: %.2f (%.0f ns against %.0f ns)\n",
                    loadBeside, reporter.Median("LoadBesidePlainAllocations/Small", "load_beside_ns"),
                    reporter.Median("LoadBesidePlainAllocations/Small", "load_alone_ns"),
                    reporter.Median("LoadBesidePlainAllocations/Small", "plain_beside_ratio"),
                    reporter.Median("LoadBesidePlainAllocations/Small", "plain_beside_ns"),
                    reporter.Median("LoadBesidePlainAllocations/Small", "plain_alone_ns"));
    std::remove(gSmall.path.c_str());
    std::remove(gLarge.path.c_str());
    benchmark::Shutdown();
    return failed ? 1 : 0;
}
