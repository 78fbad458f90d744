/*
 * Registers the class for serialization and builds a run-time copy of a material: a new object is
 * produced, given an instance ID, reset and awakened, and only then receives the source's fields.
 */
#include "Runtime/Shaders/ProceduralMaterial.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include <mutex>

IMPLEMENT_CLASS(ProceduralMaterial)
IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)

namespace
{
// The part's process-wide lock: made at start, never taken in this engine.
[[maybe_unused]] std::mutex s_ProceduralMutex;
}

ProceduralMaterial::ProceduralMaterial(MemLabelId label, ObjectCreationMode mode)
    : Material(label, mode)
{
}

ProceduralMaterial* ProceduralMaterial::CloneForInstance() const
{
    ProceduralMaterial* copy = static_cast<ProceduralMaterial*>(
        ObjectProducer<ProceduralMaterial, false>::Produce(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
    if (copy == nullptr)
        return nullptr;
    Object::AllocateAndAssignInstanceID(copy);
    copy->Reset();
    copy->AwakeFromLoad(4);
    copy->m_SubstancePackage = m_SubstancePackage;
    copy->m_Width = m_Width;
    copy->m_Height = m_Height;
    copy->m_Textures = m_Textures;
    copy->m_Inputs = m_Inputs;
    // Clears bits 1, 3, 5 and 7, then sets 3 and 7 and keeps the rest: 0x23 becomes 0x01, then
    // 0x89.
    copy->m_Flags = (m_Flags & ~0xAAu) | 0x88u;
    return copy;
}
