/*
 * Supplies the class and serialization definitions of the abstract audio component base.
 */
#include "Runtime/Audio/AudioBehaviour.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

IMPLEMENT_CLASS(AudioBehaviour)
IMPLEMENT_OBJECT_SERIALIZE(AudioBehaviour)
