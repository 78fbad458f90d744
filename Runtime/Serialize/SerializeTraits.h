/*
 * Maps each C++ type, at compile time, to the calls a transfer function receives for it. A
 * transfer function asks the traits of a field's type for its name and hands the value to
 * Transfer, which either passes a basic value back through TransferBasicData or describes a
 * container or class in terms of further visits. Those visits reach the traits of the inner types
 * in turn, so nested types unfold until only basic values remain. The same description serves
 * whichever transfer function is passed in, which keeps their visits in one order.
 */
#pragma once
// How each type takes part in a transfer: its type-tree name and the visits it makes.
// A class type declares GetTypeString() and a Transfer template (DECLARE_SERIALIZE).

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Serialize/SerializationMetaFlags.h"

// The fallback for types without a specialization below: such a type must supply GetTypeString()
// and Transfer itself, or the use fails to compile. It claims that it might hold references,
// because the traits cannot look inside a class; a wrong false would make the remap kind skip real
// references.
template<class T>
struct SerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    static constexpr bool kIsBasicType = false;
    // False only for types that can hold no object reference; the remap kind skips those.
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

// Basic types end the recursion: Transfer hands the value itself to TransferBasicData instead of
// visiting parts. The macro writes full specializations, so a type may be listed once only.
#define ORVEX_BASIC_SERIALIZE_TRAITS(TYPE, NAME)                                              \
    template<>                                                                                \
    struct SerializeTraits<TYPE>                                                              \
    {                                                                                         \
        static const char* GetTypeString() { return NAME; }                                   \
        static constexpr bool kIsBasicType = true;                                            \
        static constexpr bool kMightContainPPtr = false;                                      \
        template<class TransferFunction>                                                      \
        static void Transfer(TYPE& data, TransferFunction& transfer) { transfer.TransferBasicData(data); } \
    };

// In C++ char, int8_t and uint8_t are three distinct types, so each needs its own entry.
ORVEX_BASIC_SERIALIZE_TRAITS(float, "float")
ORVEX_BASIC_SERIALIZE_TRAITS(double, "double")
ORVEX_BASIC_SERIALIZE_TRAITS(int32_t, "SInt32")
ORVEX_BASIC_SERIALIZE_TRAITS(uint32_t, "UInt32")
ORVEX_BASIC_SERIALIZE_TRAITS(int16_t, "SInt16")
ORVEX_BASIC_SERIALIZE_TRAITS(uint16_t, "UInt16")
ORVEX_BASIC_SERIALIZE_TRAITS(int8_t, "SInt8")
ORVEX_BASIC_SERIALIZE_TRAITS(uint8_t, "UInt8")
ORVEX_BASIC_SERIALIZE_TRAITS(char, "char")
ORVEX_BASIC_SERIALIZE_TRAITS(bool, "bool")
ORVEX_BASIC_SERIALIZE_TRAITS(int64_t, "SInt64")
ORVEX_BASIC_SERIALIZE_TRAITS(uint64_t, "UInt64")

#undef ORVEX_BASIC_SERIALIZE_TRAITS

// A string: "string" holding an "Array" of "char", then alignment to 4.
template<>
struct SerializeTraits<std::string>
{
    static const char* GetTypeString() { return "string"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    static void Transfer(std::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferFlags);
        transfer.Align();
    }
};

template<class T, class A>
struct SerializeTraits<std::vector<T, A>>
{
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kIsBasicType = false;
    // The answer comes from the element type and passes through nesting: a vector of vectors of
    // int32_t gives false, while a vector of a class type gives true.
    static constexpr bool kMightContainPPtr = SerializeTraits<T>::kMightContainPPtr;
    template<class TransferFunction>
    static void Transfer(std::vector<T, A>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferFlags);
    }
};

// A declaration is enough to name the type in the specialization below, so this header need not
// include the array's own; code that transfers one needs the full definition.
template<class T>
class dynamic_array;

// The engine's own array serializes as a "vector" like the standard one.
template<class T>
struct SerializeTraits<dynamic_array<T>>
{
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = SerializeTraits<T>::kMightContainPPtr;
    template<class TransferFunction>
    static void Transfer(dynamic_array<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferFlags);
    }
};

template<class First, class Second>
struct SerializeTraits<std::pair<First, Second>>
{
    static const char* GetTypeString() { return "pair"; }
    static constexpr bool kIsBasicType = false;
    // One half that might hold a reference is enough, since skipping the pair would skip that half
    // too.
    static constexpr bool kMightContainPPtr =
        SerializeTraits<First>::kMightContainPPtr || SerializeTraits<Second>::kMightContainPPtr;
    template<class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        // The order of these two visits is the order of the values in the stream, so swapping them
        // would break data already written.
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

template<class Key, class Value, class Compare, class A>
struct SerializeTraits<std::map<Key, Value, Compare, A>>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr =
        SerializeTraits<Key>::kMightContainPPtr || SerializeTraits<Value>::kMightContainPPtr;
    template<class TransferFunction>
    static void Transfer(std::map<Key, Value, Compare, A>& data, TransferFunction& transfer)
    {
        // The keys inside a std::map are const and fix each element's place, so elements cannot be
        // filled in place as in a vector; the transfer function has a separate visit for maps.
        transfer.TransferSTLStyleMap(data, kNoTransferFlags);
    }
};

template<class T, class Compare, class A>
struct SerializeTraits<std::set<T, Compare, A>>
{
    static const char* GetTypeString() { return "set"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = SerializeTraits<T>::kMightContainPPtr;
    template<class TransferFunction>
    static void Transfer(std::set<T, Compare, A>& data, TransferFunction& transfer)
    {
        // Set elements are const in place for the same reason as map keys, hence a visit of their
        // own.
        transfer.TransferSTLStyleSet(data, kNoTransferFlags);
    }
};

// A plain data type with a transfer function of its own.
#define DECLARE_SERIALIZE(TYPE_NAME)                                                          \
public:                                                                                       \
    static const char* GetTypeString() { return #TYPE_NAME; }                                 \
    template<class TransferFunction>                                                          \
    void Transfer(TransferFunction& transfer);
