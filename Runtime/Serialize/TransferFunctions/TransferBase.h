#pragma once
// What every transfer kind offers a class transfer function besides the field visits.

#include <type_traits>

#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Serialize/SerializeTraits.h"

class TransferBase
{
public:
    explicit TransferBase(int flags) : m_Flags(flags) {}

    int GetFlags() const { return m_Flags; }
    void SetFlags(int flags) { m_Flags = flags; }
    // References are (file ID, path ID) pairs in the stream.
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kReadWriteFromSerializedFile) != 0; }
    bool IsCloningObject() const { return (m_Flags & kIsCloningObject) != 0; }
    bool IsThreadedSerialization() const { return (m_Flags & kThreadedSerialization) != 0; }

    // Version of the current field; only the type-tree kind records it.
    void SetVersion(int version) {}

protected:
    int m_Flags;
};

// Element types that the binary kinds may copy as one block (bool is read value by value so that
// a stray byte never becomes an invalid bool).
template<class T>
constexpr bool kIsBlockCopyable = SerializeTraits<T>::kIsBasicType && !std::is_same_v<T, bool>;
