/*
 * Copies, extends and searches the tree. Nodes hold their children by value in a list, whose
 * elements keep their addresses as siblings are added, and m_Father is a plain back pointer that
 * must be set whenever a node is placed.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this == &other)
        return *this;
    // Copy the children first: other may be one of this node's descendants.
    TypeTreeList children = other.m_Children;
    // The old children move into the local list and live until return, so other can still be read
    // below even if it was among them.
    m_Children.swap(children);
    for (TypeTree& child : m_Children)
        child.m_Father = this;
    // The result is a root of its own, whatever father either node had.
    m_Father = nullptr;
    m_Type = other.m_Type;
    m_Name = other.m_Name;
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
    m_ByteOffset = other.m_ByteOffset;
    m_DirectPtr = other.m_DirectPtr;
    return *this;
}

TypeTree& TypeTree::AddChild()
{
    m_Children.emplace_back();
    TypeTree& child = m_Children.back();
    child.m_Father = this;
    return child;
}

const TypeTree* TypeTree::FindChild(const char* path) const
{
    const TypeTree* node = this;
    while (true)
    {
        const char* dot = std::strchr(path, '.');
        // Segments are not null-terminated, hence the length: "m_Table.Array" first looks for a
        // name of 7 characters.
        const size_t length = dot ? static_cast<size_t>(dot - path) : std::strlen(path);
        const TypeTree* found = nullptr;
        for (const TypeTree& child : node->m_Children)
        {
            if (child.m_Name.size() == length && std::memcmp(child.m_Name.data(), path, length) == 0)
            {
                found = &child;
                break;
            }
        }
        if (!found || !dot)
            return found;
        node = found;
        path = dot + 1;
    }
}
