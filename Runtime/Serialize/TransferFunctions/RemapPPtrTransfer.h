/*
 * Transfer hands a value to its SerializeTraits with this object as the argument, and a reference
 * met on the way ends in TransferPPtr. Types whose traits rule out references are dropped at
 * compile time, and raw data calls do nothing. Meta flags pushed on the way down reach the functor
 * together with the instance ID, and the write-back flag decides whether its answer is kept.
 */
#pragma once
// ReferenceRemapTransfer: visits every object reference of an object, hands it to a functor and,
// when told to write back, stores the functor's answer in the reference.

#include <cstdint>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

class GenerateIDFunctor
{
public:
    virtual int GenerateInstanceID(int instanceID, int metaFlags) = 0;

protected:
    // Protected and not virtual, so a functor cannot be deleted through this base; the transfer
    // only borrows the pointer.
    ~GenerateIDFunctor() = default;
};

class ReferenceRemapTransfer : public TransferBase
{
public:
    ReferenceRemapTransfer(int flags, bool writeBack, GenerateIDFunctor* functor);

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return true; }
    static constexpr bool IsTypeTreeTransfer() { return false; }
    bool IsReadingPPtr() const { return m_WriteBack; }
    static constexpr bool IsWritingPPtr() { return true; }

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }

    void PushMetaFlag(int flags);
    void PopMetaFlag();
    int GetCurrentMetaFlags() const { return m_CurrentMetaFlags; }

    template<class T>
    void Transfer(T& data, const char* name, int metaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::kMightContainPPtr)
        {
            // Zero flags skip both the push and the pop, so the two stay paired and the field sees
            // the enclosing flags unchanged.
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, int metaFlags = kNoTransferFlags)
    {
        Transfer(data, name, metaFlags);
    }

    template<class T>
    void TransferBasicData(T&) {}

    template<class Container>
    void TransferSTLStyleArray(Container& data, int metaFlags = kNoTransferFlags)
    {
        typedef typename Container::value_type Element;
        if constexpr (SerializeTraits<Element>::kMightContainPPtr)
        {
            for (Element& element : data)
                Transfer(element, "data");
        }
    }

    template<class Map>
    void TransferSTLStyleMap(Map& data, int metaFlags = kNoTransferFlags)
    {
        typedef typename Map::key_type Key;
        // A changed key must find its new place, so written-back maps are rebuilt.
        Map remapped;
        for (auto& entry : data)
        {
            // Map keys are const, so a copy is remapped, while the value is changed in place and
            // then moved. If two keys of a unique-key map get the same new ID, emplace keeps the
            // first entry and drops the later one.
            Key key = entry.first;
            Transfer(key, "first");
            Transfer(entry.second, "second");
            if (m_WriteBack)
                remapped.emplace(key, std::move(entry.second));
        }
        if (m_WriteBack)
            data.swap(remapped);
    }

    template<class Set>
    void TransferSTLStyleSet(Set& data, int metaFlags = kNoTransferFlags)
    {
        typedef typename Set::value_type Element;
        if constexpr (SerializeTraits<Element>::kMightContainPPtr)
        {
            Set remapped;
            for (const Element& element : data)
            {
                // Set elements are const too. Copies that become equal merge in a set of unique
                // elements: {5, 8} with both mapped to 3 ends as {3}.
                Element copy = element;
                Transfer(copy, "data");
                remapped.insert(copy);
            }
            if (m_WriteBack)
                data.swap(remapped);
        }
    }

    void TransferPPtr(int32_t& instanceID)
    {
        // The functor is not checked for null, so it must be set before a reference is visited. It
        // is called without write-back as well, which lets it see the references while the object
        // keeps its own.
        int32_t result = m_Functor->GenerateInstanceID(instanceID, m_CurrentMetaFlags);
        if (m_WriteBack)
            instanceID = result;
    }

    void Align() {}
    void TransferTypeless(unsigned* byteSize, const char* name, int metaFlags = kNoTransferFlags) {}
    void TransferTypelessData(unsigned byteSize, void* data, int metaFlags = kNoTransferFlags) {}

private:
    // The enclosing levels' flags, restored at each pop. The first levels sit in the transfer
    // itself: one is set up for every object copy, and most never nest deeply.
    static const int kInlineMetaFlagLevels = 16;

    GenerateIDFunctor* m_Functor;
    // Only entries below the current depth hold saved flags; the rest are uninitialised.
    int m_SavedMetaFlags[kInlineMetaFlagLevels];
    std::vector<int, stl_allocator<int, kMemSerializationTemp>> m_DeeperSavedMetaFlags;
    int m_MetaFlagDepth;
    int m_CurrentMetaFlags;
    bool m_WriteBack;
};
