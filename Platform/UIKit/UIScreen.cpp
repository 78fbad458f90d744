#include "Platform/UIKit/UIScreen.h"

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
