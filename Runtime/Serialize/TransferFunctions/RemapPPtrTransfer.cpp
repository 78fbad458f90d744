/*
 * Keeps the meta flags of nested fields as a stack: a push saves the current flags and adds the
 * new ones, so inner fields inherit the outer flags, and a pop restores what was saved.
 */
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

ReferenceRemapTransfer::ReferenceRemapTransfer(int flags, bool writeBack, GenerateIDFunctor* functor)
    : TransferBase(flags), m_Functor(functor), m_MetaFlagDepth(0), m_CurrentMetaFlags(0), m_WriteBack(writeBack)
{
}

void ReferenceRemapTransfer::PushMetaFlag(int flags)
{
    if (m_MetaFlagDepth < kInlineMetaFlagLevels)
        m_SavedMetaFlags[m_MetaFlagDepth] = m_CurrentMetaFlags;
    else
        m_DeeperSavedMetaFlags.push_back(m_CurrentMetaFlags);
    m_MetaFlagDepth++;
    m_CurrentMetaFlags |= flags;
}

void ReferenceRemapTransfer::PopMetaFlag()
{
    // A pop without a push keeps the outermost level (no flags).
    if (m_MetaFlagDepth == 0)
        return;
    m_MetaFlagDepth--;
    // After the decrement the depth equals the index its push used: 0 to 15 lie in the array, 16
    // and up at the vector's end.
    if (m_MetaFlagDepth < kInlineMetaFlagLevels)
        m_CurrentMetaFlags = m_SavedMetaFlags[m_MetaFlagDepth];
    else
    {
        m_CurrentMetaFlags = m_DeeperSavedMetaFlags.back();
        m_DeeperSavedMetaFlags.pop_back();
    }
}
