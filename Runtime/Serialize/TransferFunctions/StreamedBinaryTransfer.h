#pragma once
// What the binary read and write kinds share: a block-cached stream, the byte order, and field
// visits that go straight to the field's serialize traits (the binary stream has no names).

#include <cstddef>

#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

template<class Derived, class Cache>
class StreamedBinaryTransfer : public TransferBase
{
public:
    StreamedBinaryTransfer(int flags, bool swapEndian) : TransferBase(flags), m_SwapEndian(swapEndian) {}

    size_t GetPosition() const { return m_Cache.GetPosition(); }
    bool IsSwapEndian() const { return m_SwapEndian; }

    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsTypeTreeTransfer() { return false; }

    template<class T>
    void Transfer(T& data, const char* name, int metaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, static_cast<Derived&>(*this));
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, int metaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, static_cast<Derived&>(*this));
    }

    void Align() { m_Cache.Align(); }

protected:
    Cache m_Cache;
    bool m_SwapEndian;
};
