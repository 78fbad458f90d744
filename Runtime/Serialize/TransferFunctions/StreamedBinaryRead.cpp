/*
 * Out-of-line steps of the binary reader: checking counts that do not fit the locked block,
 * looking up non-null references, and noting where data that stayed in a resource image lies.
 */
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"

int32_t BinaryReadTransfer::CheckElementCountBeyondBlock(int32_t size, size_t minimumElementBytes)
{
    // Dividing the bytes left, rather than multiplying the count, cannot overflow: with 100 bytes
    // left and 8 per element, 12 passes and 13 does not. The minimum must not be zero.
    if (size < 0 || static_cast<size_t>(size) > m_Cache.GetRemainingBytes() / minimumElementBytes)
    {
        if (size != 0)
            m_Cache.SetCorrupted();
        return 0;
    }
    return size;
}

void BinaryReadTransfer::RemapReference(int32_t fileID, int32_t pathID, int32_t& instanceID)
{
    LocalSerializedObjectIdentifier local;
    local.localSerializedFileIndex = fileID;
    local.localIdentifierInFile = pathID;
    PathIDToInstanceID(local, instanceID);
}

ResourceImage* BinaryReadTransfer::GetResourceImage(int index) const
{
    return index >= 0 && index < kResourceImageCount ? m_ResourceImages[index] : nullptr;
}

void BinaryReadTransfer::SetActiveResourceImage(int index)
{
    m_ActiveResourceImage = GetResourceImage(index);
    // Forgets an earlier field's reference, so GetResourceImageReference returns false if the
    // coming field is read inline.
    m_HasResourceImageReference = false;
}

void BinaryReadTransfer::ReadResourceImageReference()
{
    TransferBasicData(m_ReferenceSize);
    TransferBasicData(m_ReferenceOffset);
    m_ReferencedImage = m_ActiveResourceImage;
    // An activation covers one field: the next one reads inline unless an image is set again.
    m_ActiveResourceImage = nullptr;
    m_HasResourceImageReference = true;
}

bool BinaryReadTransfer::GetResourceImageReference(uint32_t& offset, uint32_t& size, std::string& path) const
{
    if (!m_HasResourceImageReference || !m_ReferencedImage)
        return false;
    offset = m_ReferenceOffset;
    size = m_ReferenceSize;
    path = m_ReferencedImage->GetPath();
    return true;
}
