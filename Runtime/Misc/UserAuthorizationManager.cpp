/*
 * Keeps the granted authorization kinds and at most one request waiting for an answer.
 * RequestUserAuthorization records the request, CreateDialog supplies the object that asks the
 * user, and ReplyToRequest settles it and completes the operation. A non-zero m_Requested is what
 * marks a request as waiting, and the pending operation reads its state from there.
 */
#include "Runtime/Misc/UserAuthorizationManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
class PendingAuthorizationOperation : public AsyncOperation
{
public:
    explicit PendingAuthorizationOperation(const UserAuthorizationManager& manager) : m_Manager(manager) {}
    // Done means answered, not accepted: a refusal also clears the requested kinds, so callers
    // check HasUserAuthorization afterwards.
    bool IsDone() override { return m_Manager.GetRequestedKinds() == 0; }
    float GetProgress() override { return 0.0f; }

private:
    const UserAuthorizationManager& m_Manager;
};

// Nothing to wait for.
class UserAuthorizationManagerErrorOperation : public AsyncOperation
{
public:
    bool IsDone() override { return true; }
    float GetProgress() override { return 0.0f; }
};

UserAuthorizationManager gUserAuthorizationManager;
}

// All kinds start as granted, so a request for them finishes at once unless SetGrantedKinds has
// narrowed the set.
UserAuthorizationManager::UserAuthorizationManager()
    : m_Granted(kUserAuthorizationAll)
    , m_Requested(0)
    , m_PendingOperation(nullptr)
    , m_DialogInstanceID(0)
{
}

UserAuthorizationManager& GetUserAuthorizationManager()
{
    return gUserAuthorizationManager;
}

AsyncOperation* UserAuthorizationManager::RequestUserAuthorization(int kinds)
{
    if (m_Requested != 0)
    {
        WriteLogEntry("A RequestUserAuthorization is already pending.", 0, __FILE__, __LINE__, kError, 0, 0);
        return new UserAuthorizationManagerErrorOperation();
    }
    // All asked kinds must be granted: with 1 granted, asking for 3 gives 1 & 3 = 1 and has to
    // wait. Asking for 0 always ends here, so a waiting request is never zero.
    if (HasUserAuthorization(kinds))
        return new UserAuthorizationManagerErrorOperation();
    m_Requested = kinds;
    m_PendingOperation = new PendingAuthorizationOperation(*this);
    // A second reference, for the manager itself, so the operation survives until the reply even
    // if the caller releases its own.
    m_PendingOperation->Retain();
    return m_PendingOperation;
}

void UserAuthorizationManager::ReplyToRequest(bool accepted, bool)
{
    if (accepted)
        m_Granted |= m_Requested;
    m_Requested = 0;
    if (Object* dialog = m_DialogInstanceID ? Object::IDToPointer(m_DialogInstanceID) : nullptr)
        DestroyObjectWithComponents(dialog);
    m_DialogInstanceID = 0;
    if (AsyncOperation* operation = m_PendingOperation)
    {
        // The member and m_Requested are cleared before the completion runs, so a callback finds
        // the operation done and can start a new request without it being overwritten here.
        m_PendingOperation = nullptr;
        operation->InvokeCompletion();
        operation->Release();
    }
}

MonoBehaviour* UserAuthorizationManager::CreateDialog()
{
    if (m_Requested == 0)
        return nullptr;
    // Held by ID rather than by pointer, so a dialog destroyed elsewhere is noticed and made anew.
    GameObject* dialog = m_DialogInstanceID ? dynamic_cast<GameObject*>(Object::IDToPointer(m_DialogInstanceID)) : nullptr;
    if (dialog == nullptr)
    {
        dialog = &CreateGameObjectWithComponents("", "Transform", "UserAuthorizationDialog", nullptr);
        m_DialogInstanceID = dialog->GetInstanceID();
        dialog->SetHideFlags(1);
    }
    return static_cast<MonoBehaviour*>(dialog->QueryComponentByClassID(114));
}

void UserAuthorizationManager::Reset()
{
    m_Granted = kUserAuthorizationAll;
    if (AsyncOperation* operation = m_PendingOperation)
    {
        m_PendingOperation = nullptr;
        // Released without InvokeCompletion, unlike in ReplyToRequest; a caller polling IsDone
        // still sees it finish, as m_Requested becomes 0.
        operation->Release();
    }
    m_Requested = 0;
}
