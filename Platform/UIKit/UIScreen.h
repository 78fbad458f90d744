#pragma once
#include "Platform/CoreGraphics/CGGeometry.h"

// The main screen. On the host its size and scale are settings of the launcher
// (a 320 by 480 point screen at scale 2 unless told otherwise).
class UIScreen
{
public:
	static UIScreen& MainScreen();

	CGRect GetBounds() const { return m_Bounds; }
	float GetScale() const { return m_Scale; }
	// The screen less the status bar, in the screen's (portrait) coordinates.
	CGRect GetApplicationFrame() const;
	void Configure(float widthPoints, float heightPoints, float scale);

private:
	CGRect m_Bounds = CGRectMake(0, 0, 320, 480);
	float m_Scale = 2.0f;
};
