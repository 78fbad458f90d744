#pragma once
// Stream types of script fields whose type-tree names differ from the engine's own.

#include <cstdint>
#include <cstring>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Serialize/SerializeTraits.h"

// A script int: the type tree calls it "int", not "SInt32".
struct ScriptInt32
{
    int32_t value;
};

template<>
struct SerializeTraits<ScriptInt32>
{
    static const char* GetTypeString() { return "int"; }
    static constexpr bool kIsBasicType = true;
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    static void Transfer(ScriptInt32& data, TransferFunction& transfer) { transfer.TransferBasicData(data.value); }
};

// LayerMask: one 32-bit mask under "BitField".
struct ScriptBitField
{
    uint32_t m_Bits;

    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Bits, "m_Bits"); }
};

// Fields are addressed by the offset that the class layout gives them; the walks keep the
// offset of every field they visit, since asking the runtime sets up the class each time.
template<class T>
T* ScriptFieldAddress(MonoObject* instance, int offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(instance) + offset);
}

// A reference field's value and its store; the store tells the collector of the new reference.
inline MonoObject* ReadScriptReferenceField(MonoObject* instance, int offset)
{
    return *ScriptFieldAddress<MonoObject*>(instance, offset);
}

inline void StoreScriptReferenceField(MonoObject* instance, int offset, MonoObject* value)
{
    mono_gc_wbarrier_set_field(instance, ScriptFieldAddress<MonoObject*>(instance, offset), value);
}
