/*
 * Expands the class and serialization macros for the two test classes and registers both when
 * RegisterTestClassCallbacks is called.
 */
#include "Runtime/Serialize/tests/TransferTestClasses.h"

#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

IMPLEMENT_CLASS(TransferSample)
IMPLEMENT_OBJECT_SERIALIZE(TransferSample)
IMPLEMENT_CLASS(BoolOnly)
IMPLEMENT_OBJECT_SERIALIZE(BoolOnly)

void RegisterTestClassCallbacks()
{
    RegisterClass<TransferSample>();
    RegisterClass<BoolOnly>();
}
