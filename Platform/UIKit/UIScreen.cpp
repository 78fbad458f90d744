/*
 * Keeps the main screen's size and scale, and works out the area left beside the status bar from
 * the application's current state.
 */
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIApplication.h"

CGRect UIScreen::GetApplicationFrame() const
{
	UIApplication& application = UIApplication::SharedApplication();
	if (application.statusBarHidden)
		return m_Bounds;
	CGRect bar = application.GetStatusBarFrame();
	// On a 320 by 480 screen, landscape gives x 20 and 300 by 480, while portrait gives y 20 and
	// 320 by 460.
	if (application.statusBarOrientation == 3 || application.statusBarOrientation == 4)
		return CGRectMake(bar.size.width, 0, m_Bounds.size.width - bar.size.width, m_Bounds.size.height);
	return CGRectMake(0, bar.size.height, m_Bounds.size.width, m_Bounds.size.height - bar.size.height);
}

UIScreen& UIScreen::MainScreen()
{
	// Never destroyed: objects torn down at exit still reach it.
	static UIScreen* s_Instance = new UIScreen();
	return *s_Instance;
}

void UIScreen::Configure(float widthPoints, float heightPoints, float scale)
{
	m_Bounds = CGRectMake(0, 0, widthPoints, heightPoints);
	m_Scale = scale;
}
