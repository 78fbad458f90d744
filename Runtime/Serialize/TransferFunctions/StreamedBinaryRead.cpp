#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"

int32_t BinaryReadTransfer::ReadElementCount(size_t minimumElementBytes)
{
    int32_t size = 0;
    TransferBasicData(size);
    // Elements that lie in the locked block lie in the object's range and the file.
    if (size >= 0 && uint64_t(size) * minimumElementBytes <= m_Cache.GetBytesLeftInBlock())
        return size;
    if (size < 0 || static_cast<size_t>(size) > m_Cache.GetRemainingBytes() / minimumElementBytes)
    {
        if (size != 0)
            m_Cache.SetCorrupted();
        return 0;
    }
    return size;
}

void BinaryReadTransfer::TransferPPtr(int32_t& instanceID)
{
    int32_t fileID = 0;
    int32_t pathID = 0;
    TransferBasicData(fileID);
    TransferBasicData(pathID);
    if (!NeedsInstanceIDRemapping())
    {
        instanceID = fileID;
        return;
    }
    LocalSerializedObjectIdentifier local;
    local.localSerializedFileIndex = fileID;
    local.localIdentifierInFile = pathID;
    PathIDToInstanceID(local, instanceID);
}

void BinaryReadTransfer::SetResourceImages(ResourceImage* const images[kResourceImageCount])
{
    for (int i = 0; i < kResourceImageCount; ++i)
        m_ResourceImages[i] = images ? images[i] : nullptr;
}

ResourceImage* BinaryReadTransfer::GetResourceImage(int index) const
{
    return index >= 0 && index < kResourceImageCount ? m_ResourceImages[index] : nullptr;
}

void BinaryReadTransfer::SetActiveResourceImage(int index)
{
    m_ActiveResourceImage = GetResourceImage(index);
    m_HasResourceImageReference = false;
}

void BinaryReadTransfer::ReadResourceImageReference()
{
    TransferBasicData(m_ReferenceSize);
    TransferBasicData(m_ReferenceOffset);
    m_ReferencedImage = m_ActiveResourceImage;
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
