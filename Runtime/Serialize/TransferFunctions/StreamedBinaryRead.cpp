#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"

#include "Runtime/Serialize/PersistentManager.h"

int32_t BinaryReadTransfer::ReadElementCount(size_t minimumElementBytes)
{
    int32_t size = 0;
    TransferBasicData(size);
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
    if (pathID == 0)
    {
        instanceID = 0;
        return;
    }
    PersistentManager* manager = GetPersistentManagerPtr();
    instanceID = manager ? manager->FileAndPathIDToInstanceID(fileID, pathID) : 0;
}
