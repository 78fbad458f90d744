#include "Runtime/Serialize/TransferFunctions/TypeTreeTransfer.h"

#include "Runtime/BaseClasses/BaseObject.h"

TypeTreeTransfer::TypeTreeTransfer(TypeTree& root, int flags, const void* objectAddress, size_t objectSize)
    : TransferBase(flags), m_Root(root), m_ObjectAddress(static_cast<const uint8_t*>(objectAddress)),
      m_ObjectSize(objectAddress ? objectSize : 0)
{
}

void TypeTreeTransfer::BeginTransfer(const char* name, const char* typeName, const void* fieldAddress, int metaFlags)
{
    if (m_DetachedDepth > 0)
        fieldAddress = nullptr;

    TypeTree* node;
    if (m_Current)
    {
        node = &m_Current->AddChild();
        // Flags pass down from father to child, except the mark that some child aligns: that one
        // describes a node's own subtree and is set from below.
        node->m_MetaFlag = (metaFlags | m_Current->m_MetaFlag) & ~kAnyChildUsesAlignBytesFlag;
    }
    else
    {
        m_Root = TypeTree();
        node = &m_Root;
        node->m_MetaFlag = metaFlags;
    }
    node->m_Type = typeName;
    node->m_Name = name;
    node->m_ByteSize = 0;

    // A skipped node uses up no number: if the second of three sibling leaf fields is skipped,
    // they get 0, -1 and 1.
    if ((node->m_MetaFlag & kIgnoreWithInspectorUndoMask) && (m_Flags & kTypeTreeSkipIgnoredIndexes))
        node->m_Index = -1;
    else
        node->m_Index = m_NextIndex++;

    m_Current = node;

    const uint8_t* field = static_cast<const uint8_t*>(fieldAddress);
    // Only an address inside the object yields an offset. With a 64-byte object at 1000, a field
    // at 1016 gets 16, while one at 1064 keeps -1.
    if (m_ObjectAddress && field && field >= m_ObjectAddress &&
        static_cast<size_t>(field - m_ObjectAddress) < m_ObjectSize)
        node->m_ByteOffset = static_cast<int32_t>(field - m_ObjectAddress);
    node->m_DirectPtr = const_cast<void*>(fieldAddress);
}

void TypeTreeTransfer::EndTransfer()
{
    TypeTree* child = m_Current;
    TypeTree* father = child->m_Father;
    m_Current = father;
    if (!father)
        return;
    // A size of -1 means variable and wins over any sum: children of 4 and 8 bytes give 12, but 4
    // bytes and an array give -1.
    if (child->m_ByteSize == -1 || father->m_ByteSize == -1)
        father->m_ByteSize = -1;
    else
        father->m_ByteSize += child->m_ByteSize;
    if (child->m_MetaFlag & kAnyChildUsesAlignBytesFlag)
        father->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeTransfer::BeginArrayTransfer(const char* name, const char* typeName, const void* sizeAddress,
                                          int metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Current->m_IsArray = 1;
    int32_t size = 0;
    BeginTransfer("size", "SInt32", sizeAddress, kNoTransferFlags);
    TransferBasicData(size);
    EndTransfer();
}

void TypeTreeTransfer::EndArrayTransfer()
{
    // Replaces the sum of the count and one element, and must precede EndTransfer so that the
    // fathers become variable-sized too.
    m_Current->m_ByteSize = -1;
    EndTransfer();
}

void TypeTreeTransfer::SetVersion(int version)
{
    if (m_Current)
        m_Current->m_Version = version;
}

void TypeTreeTransfer::Align()
{
    if (!m_Current || m_Current->m_Children.empty())
        return;
    // Alignment follows the field just visited, so the flag goes on the last closed child.
    m_Current->m_Children.back().m_MetaFlag |= kAlignBytesFlag;
    m_Current->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeTransfer::TransferPPtr(int32_t&)
{
    int32_t fileID = 0;
    int32_t pathID = 0;
    ++m_DetachedDepth;
    Transfer(fileID, "m_FileID", kHideInEditorMask);
    Transfer(pathID, "m_PathID", kHideInEditorMask);
    --m_DetachedDepth;
}

void TypeTreeTransfer::TransferTypeless(unsigned* byteSize, const char* name, int metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", nullptr, metaFlags);
    uint8_t element = 0;
    ++m_DetachedDepth;
    BeginTransfer("data", "UInt8", nullptr, metaFlags);
    TransferBasicData(element);
    EndTransfer();
    --m_DetachedDepth;
    m_RawDataPending = true;
    EndArrayTransfer();
    // Called once the array is closed, so the flag lands on the array node and not on its element.
    Align();
}

void BuildTypeTree(Object& object, TypeTree& root, int flags)
{
    root = TypeTree();
    const Object::RTTI* rtti = Object::ClassIDToRTTI(object.GetClassID());
    TypeTreeTransfer transfer(root, flags, &object, rtti ? static_cast<size_t>(rtti->size) : 0);
    object.TransferVirtual(transfer);
}
