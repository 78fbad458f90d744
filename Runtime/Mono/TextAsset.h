#pragma once
// A named text stored in an asset file.

#include <string>

#include "Runtime/BaseClasses/NamedObject.h"

class TextAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(TextAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE(TextAsset)
public:
    TextAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Text the runtime cannot take as UTF-8 keeps only its bytes below 127 unless raw.
    virtual void SetScriptText(const std::string& text, bool raw);
    virtual void SetScriptTextDefault(const std::string& text) { SetScriptText(text, false); }
    virtual std::string GetScriptClassName() const { return std::string(); }

    void AssignScriptText(const std::string& text) { m_Script = text; }
    const std::string& GetScriptText() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }

protected:
    std::string m_Script;
    std::string m_PathName;
};

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kHideInEditorMask);
    transfer.Transfer(m_PathName, "m_PathName", kHideInEditorMask);
}
