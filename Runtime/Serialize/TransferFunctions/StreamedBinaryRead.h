#pragma once
// BinaryReadTransfer: takes each field's bytes from a block-cached input stream, optionally in the
// other byte order. Counts from the stream are outside input: a count that cannot fit in the
// bytes left reports the file as corrupted and yields an empty container.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryTransfer.h"

class Object;

class BinaryReadTransfer : public StreamedBinaryTransfer<BinaryReadTransfer, BlockCacheReader>
{
public:
    explicit BinaryReadTransfer(int flags = 0, bool swapEndian = false)
        : StreamedBinaryTransfer(flags, swapEndian)
    {
    }
    BinaryReadTransfer(CacheReaderBase& reader, size_t position, size_t size, int flags = 0, bool swapEndian = false)
        : BinaryReadTransfer(flags, swapEndian)
    {
        SetCacheReader(reader, position, size);
    }

    void SetCacheReader(CacheReaderBase& reader, size_t position, size_t size)
    {
        m_Cache.InitRead(reader, position, size);
    }
    // Ends the read and returns the final position.
    size_t EndReading() { return m_Cache.End(); }
    BlockCacheReader& GetCachedReader() { return m_Cache; }
    bool HasError() const { return m_Cache.HasError(); }

    // The resource images of the file being read (not owned; null where absent).
    void SetResourceImages(ResourceImage* const images[kResourceImageCount])
    {
        for (int i = 0; i < kResourceImageCount; ++i)
            m_ResourceImages[i] = images ? images[i] : nullptr;
    }
    ResourceImage* GetResourceImage(int index) const;
    // Set by a class just before a data field that may stay in a streamed image. With an active
    // image the next array or raw block reads "ri_size" and "ri_offset" in place of its data;
    // without one (also when the file has no such image) it reads the data inline.
    void SetActiveResourceImage(int index);
    ResourceImage* GetActiveResourceImage() const { return m_ActiveResourceImage; }
    // The place of the data that stayed in the image: false when the last field was read inline.
    bool GetResourceImageReference(uint32_t& offset, uint32_t& size, std::string& path) const;

    // The object a clone copies (not owned); see kCloneCopiesPlainScriptFields.
    void SetCloneSource(Object* source) { m_CloneSource = source; }
    Object* GetCloneSource() const { return m_CloneSource; }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsReadingPPtr() { return true; }
    static constexpr bool IsWritingPPtr() { return false; }

    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte = 0;
            m_Cache.Read(byte);
            data = byte != 0;
        }
        else
        {
            m_Cache.Read(data);
            if (m_SwapEndian)
                SwapEndianBytes(data);
        }
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data, int metaFlags = kNoTransferFlags)
    {
        typedef typename Container::value_type Element;
        if (m_ActiveResourceImage)
        {
            ReadResourceImageReference();
            data.clear();
            return;
        }
        int32_t size = ReadElementCount(kIsBlockCopyable<Element> ? sizeof(Element) : 1);
        if constexpr (kIsBlockCopyable<Element>)
        {
            ReadBlockCopyableArray(data, static_cast<size_t>(size));
            if (m_SwapEndian && sizeof(Element) > 1)
            {
                for (Element& element : data)
                    SwapEndianBytes(element);
            }
        }
        else
        {
            data.clear();
            data.resize(size);
            for (Element& element : data)
                Transfer(element, "data");
        }
    }

    template<class Map>
    void TransferSTLStyleMap(Map& data, int metaFlags = kNoTransferFlags)
    {
        typedef typename Map::key_type Key;
        typedef typename Map::mapped_type Value;
        int32_t size = ReadElementCount(1);
        data.clear();
        for (int32_t i = 0; i < size && !HasError(); ++i)
        {
            std::pair<Key, Value> entry;
            Transfer(entry.first, "first");
            Transfer(entry.second, "second");
            data.insert(std::move(entry));
        }
    }

    template<class Set>
    void TransferSTLStyleSet(Set& data, int metaFlags = kNoTransferFlags)
    {
        typedef typename Set::value_type Element;
        int32_t size = ReadElementCount(1);
        data.clear();
        for (int32_t i = 0; i < size && !HasError(); ++i)
        {
            Element element{};
            Transfer(element, "data");
            data.insert(std::move(element));
        }
    }

    void TransferPPtr(int32_t& instanceID)
    {
        int32_t fileID = 0;
        int32_t pathID = 0;
        TransferBasicData(fileID);
        TransferBasicData(pathID);
        if (!NeedsInstanceIDRemapping())
            instanceID = fileID;
        else if (pathID == 0)
            instanceID = 0; // a null reference, which needs no lookup
        else
            RemapReference(fileID, pathID, instanceID);
    }

    // With an active streamed image the block's place is read instead and the size is 0.
    void TransferTypeless(unsigned* byteSize, const char* name, int metaFlags = kNoTransferFlags)
    {
        if (m_ActiveResourceImage)
        {
            ReadResourceImageReference();
            m_SkipTypelessData = true;
            *byteSize = 0;
            return;
        }
        *byteSize = static_cast<unsigned>(ReadElementCount(1));
    }
    // Reads the bytes into data, or skips them when data is null; then aligns.
    void TransferTypelessData(unsigned byteSize, void* data, int metaFlags = kNoTransferFlags)
    {
        if (m_SkipTypelessData)
        {
            m_SkipTypelessData = false;
            return;
        }
        if (data)
            m_Cache.Read(data, byteSize);
        else
            m_Cache.Skip(byteSize);
        Align();
    }

private:
    // The system's copy from the file runs several times slower when the destination lies a few
    // bytes past the source within a 4 KiB period (the processor takes each store for a dependence
    // of the next load), and fastest half a period apart: a large engine array read from the file
    // is placed so, relative to its bytes' position in the file.
    static constexpr size_t kPlacedArrayBytes = 64 * 1024;
    static constexpr size_t kPlacedArrayDistance = 2048;

    // Every element is overwritten, so the array is neither cleared nor zero-filled first where
    // that can be avoided: elements within the cached block are copied straight from it, and an
    // engine array grows without initialising what the read fills.
    template<class Container>
    void ReadBlockCopyableArray(Container& data, size_t size)
    {
        typedef typename Container::value_type Element;
        const size_t bytes = size * sizeof(Element);
        if constexpr (requires(const Element* p) { data.assign(p, p); })
        {
            if (const uint8_t* inBlock = m_Cache.TakeInBlock(bytes, alignof(Element)))
            {
                const Element* first = reinterpret_cast<const Element*>(inBlock);
                AssignElements(data, first, size);
                return;
            }
        }
        if constexpr (requires { data.reserve_placed(size, size_t(0)); })
            if (bytes >= kPlacedArrayBytes)
                data.reserve_placed(size, m_Cache.GetPosition() + kPlacedArrayDistance);
        if constexpr (requires { data.resize_uninitialized(size); })
            data.resize_uninitialized(size);
        else
            data.resize(size);
        if (size > 0)
            m_Cache.Read(&data[0], bytes);
    }

    // A standard string or vector too small for the elements gets a new buffer of exactly their
    // size built and moved in: assigning would go through the general replace path, and a string
    // would double its capacity. Other containers (engine arrays carry a memory label) assign.
    template<class Container, class Element>
    static void AssignElements(Container& data, const Element* first, size_t size)
    {
        if constexpr (kIsStandardBuffer<Container>)
        {
            if (data.capacity() < size)
            {
                data = Container(first, first + size);
                return;
            }
        }
        data.assign(first, first + size);
    }

    template<class Container>
    static constexpr bool kIsStandardBuffer = std::is_same_v<Container, std::basic_string<typename Container::value_type>> ||
                                              std::is_same_v<Container, std::vector<typename Container::value_type>>;

    // A count that is negative or needs more bytes than are left gives 0.
    int32_t ReadElementCount(size_t minimumElementBytes)
    {
        int32_t size = 0;
        TransferBasicData(size);
        // Elements that lie in the locked block lie in the object's range and the file.
        if (size >= 0 && uint64_t(size) * minimumElementBytes <= m_Cache.GetBytesLeftInBlock())
            return size;
        return CheckElementCountBeyondBlock(size, minimumElementBytes);
    }
    int32_t CheckElementCountBeyondBlock(int32_t size, size_t minimumElementBytes);
    void RemapReference(int32_t fileID, int32_t pathID, int32_t& instanceID);
    void ReadResourceImageReference();

    bool m_SkipTypelessData = false;
    bool m_HasResourceImageReference = false;
    ResourceImage* m_ResourceImages[kResourceImageCount] = {};
    ResourceImage* m_ActiveResourceImage = nullptr;
    ResourceImage* m_ReferencedImage = nullptr;
    uint32_t m_ReferenceOffset = 0;
    uint32_t m_ReferenceSize = 0;
    Object* m_CloneSource = nullptr;
};
