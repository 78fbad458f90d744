#pragma once
// TypeTreeTransfer: runs a class's transfer function to build the TypeTree of its fields.

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;

class TypeTreeTransfer : public TransferBase
{
public:
    // The object address and size let the nodes record their fields' offsets.
    TypeTreeTransfer(TypeTree& root, int flags, const void* objectAddress = nullptr, size_t objectSize = 0);

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsTypeTreeTransfer() { return true; }
    static constexpr bool IsReadingPPtr() { return false; }
    static constexpr bool IsWritingPPtr() { return false; }

    void BeginTransfer(const char* name, const char* typeName, const void* fieldAddress, int metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, const void* sizeAddress, int metaFlags);
    void EndArrayTransfer();
    void SetVersion(int version);
    void Align();

    template<class T>
    void Transfer(T& data, const char* name, int metaFlags = kNoTransferFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, int metaFlags = kNoTransferFlags)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    template<class T>
    void TransferBasicData(T&) { m_Current->m_ByteSize = sizeof(T); }

    // One element describes them all.
    template<class Container>
    void TransferSTLStyleArray(Container&, int metaFlags = kNoTransferFlags)
    {
        TransferArrayOf<typename Container::value_type>(metaFlags);
    }
    template<class Map>
    void TransferSTLStyleMap(Map&, int metaFlags = kNoTransferFlags)
    {
        TransferArrayOf<std::pair<typename Map::key_type, typename Map::mapped_type>>(metaFlags);
    }
    template<class Set>
    void TransferSTLStyleSet(Set&, int metaFlags = kNoTransferFlags)
    {
        TransferArrayOf<typename Set::value_type>(metaFlags);
    }

    // A node "PPtr<C>" (opened by the caller) with m_FileID and m_PathID.
    void TransferPPtr(int32_t&);

    void TransferTypeless(unsigned* byteSize, const char* name, int metaFlags = kNoTransferFlags);
    void TransferTypelessData(unsigned byteSize, const void* data, int metaFlags = kNoTransferFlags)
    {
        m_RawDataPending = false;
    }

private:
    // Fields of a stand-in value (an array element) have no place in the object.
    template<class T>
    void TransferDetached(T& data, const char* name)
    {
        ++m_DetachedDepth;
        Transfer(data, name);
        --m_DetachedDepth;
    }
    // An "Array" node described by one default element.
    template<class Element>
    void TransferArrayOf(int metaFlags)
    {
        Element element{};
        BeginArrayTransfer("Array", "Array", nullptr, metaFlags);
        TransferDetached(element, "data");
        EndArrayTransfer();
    }

    TypeTree& m_Root;
    TypeTree* m_Current = nullptr;
    const uint8_t* m_ObjectAddress;
    size_t m_ObjectSize;
    int m_NextIndex = 0;
    int m_DetachedDepth = 0;
    bool m_RawDataPending = false;
};

// Replaces root by the tree of the object's class, built from the object's own fields.
void BuildTypeTree(Object& object, TypeTree& root, int flags);
