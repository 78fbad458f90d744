#pragma once
// Which authorization kinds the user granted, and the one request that may
// wait for the user's answer.

#include "Runtime/Misc/AsyncOperation.h"

class MonoBehaviour;

enum UserAuthorizationKind
{
    kUserAuthorizationWebCam = 1,
    kUserAuthorizationMicrophone = 2,
    kUserAuthorizationAll = 3,
};

class UserAuthorizationManager
{
public:
    UserAuthorizationManager();

    // A finished operation when a request already waits or nothing is missing;
    // otherwise the pending one. The caller owns one reference.
    AsyncOperation* RequestUserAuthorization(int kinds);
    bool HasUserAuthorization(int kinds) const { return (m_Granted & kinds) == kinds; }
    int GetRequestedKinds() const { return m_Requested; }
    int GetGrantedKinds() const { return m_Granted; }
    // The host's stand-in for the device's saved answers (tests, the launcher).
    void SetGrantedKinds(int kinds) { m_Granted = kinds; }

    // The user's answer; the second flag (remember the answer) is not used.
    void ReplyToRequest(bool accepted, bool remember);
    // The dialog's script component, created hidden on first use; null when nothing waits.
    MonoBehaviour* CreateDialog();
    // Every kind granted, nothing waiting.
    void Reset();

private:
    int m_Granted;
    int m_Requested;
    AsyncOperation* m_PendingOperation;
    int m_DialogInstanceID;
};

UserAuthorizationManager& GetUserAuthorizationManager();
