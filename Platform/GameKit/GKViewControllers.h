#pragma once
// The service's own full-screen views of achievements and leaderboards. The player closes
// them; the delegate hears of it and dismisses the view.

#include "Platform/UIKit/UIViewController.h"

class GKGameCenterViewController;

class GKGameCenterViewControllerDelegate
{
public:
    virtual ~GKGameCenterViewControllerDelegate() {}
    virtual void ViewControllerDidFinish(GKGameCenterViewController* controller) = 0;
};

class GKGameCenterViewController : public UIViewController
{
public:
    enum Kind { kLeaderboards, kAchievements };
    explicit GKGameCenterViewController(Kind kind) : kind(kind) {}

    const Kind kind;
    GKGameCenterViewControllerDelegate* delegate = nullptr;   // not owned

    // What the player's "Done" does.
    void Finish()
    {
        if (delegate)
            delegate->ViewControllerDidFinish(this);
    }
};
