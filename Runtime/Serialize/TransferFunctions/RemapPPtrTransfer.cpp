#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

ReferenceRemapTransfer::ReferenceRemapTransfer(int flags, bool writeBack, GenerateIDFunctor* functor)
    : TransferBase(flags), m_Functor(functor), m_CurrentMetaFlags(0), m_WriteBack(writeBack)
{
    m_MetaFlagStack.reserve(4);
    m_MetaFlagStack.push_back(0);
}

void ReferenceRemapTransfer::PushMetaFlag(int flags)
{
    m_MetaFlagStack.push_back(flags | m_CurrentMetaFlags);
    m_CurrentMetaFlags = m_MetaFlagStack.back();
}

void ReferenceRemapTransfer::PopMetaFlag()
{
    if (m_MetaFlagStack.size() > 1)
        m_MetaFlagStack.pop_back();
    m_CurrentMetaFlags = m_MetaFlagStack.back();
}
