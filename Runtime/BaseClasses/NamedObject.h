/*
 * Keeps the name in one string, which GetName exposes and Transfer serializes after the base
 * class's fields.
 */
#pragma once
// The base of the asset classes that carry their own name.

#include <string>

#include "Runtime/BaseClasses/EditorExtension.h"

class NamedObject : public EditorExtension
{
    REGISTER_DERIVED_ABSTRACT_CLASS(NamedObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(NamedObject)
public:
    NamedObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    // The pointer leads into m_Name, so a SetName that changes the text can leave it dangling.
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;

protected:
    std::string m_Name;
};

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
}
