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

template<class T>
T* ScriptFieldAddress(MonoObject* instance, MonoClassField* field)
{
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(instance) + mono_field_get_offset(field));
}
