#pragma once
// A tree of the serialized fields of one object: type name, field name, byte size and flags per
// field, in visit order.

#include <cstdint>
#include <list>
#include <string>

#include "Runtime/Allocator/STLAllocator.h"

class TypeTree
{
public:
    TypeTree() = default;
    TypeTree(const TypeTree& other) { *this = other; }
    TypeTree& operator=(const TypeTree& other);

    // The node at a dotted path of field names below this node, or null.
    const TypeTree* FindChild(const char* path) const;
    TypeTree* FindChild(const char* path)
    {
        return const_cast<TypeTree*>(static_cast<const TypeTree*>(this)->FindChild(path));
    }
    // Appends a child whose father is this node.
    TypeTree& AddChild();

    typedef std::list<TypeTree, stl_allocator<TypeTree, kMemTypeTree>> TypeTreeList;

    TypeTreeList m_Children;
    TypeTree* m_Father = nullptr;
    std::string m_Type;
    std::string m_Name;
    int32_t m_ByteSize = -1;
    int32_t m_Index = -1;
    int32_t m_IsArray = 0;
    int32_t m_Version = 1;
    int32_t m_MetaFlag = 0;
    // Offset of the field in the object the tree was built from, or -1.
    int32_t m_ByteOffset = -1;
    // Address of the field in that object; valid only while it lives.
    void* m_DirectPtr = nullptr;
};
