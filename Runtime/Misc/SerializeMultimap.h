#pragma once
// Containers keyed by path that may hold several entries per path: stored as a "map".

#include <map>

#include "Runtime/Serialize/SerializeTraits.h"

template<class Key, class Value, class Compare, class A>
struct SerializeTraits<std::multimap<Key, Value, Compare, A>>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr =
        SerializeTraits<Key>::kMightContainPPtr || SerializeTraits<Value>::kMightContainPPtr;
    template<class TransferFunction>
    static void Transfer(std::multimap<Key, Value, Compare, A>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data, kNoTransferFlags);
    }
};
