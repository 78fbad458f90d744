#include "Platform/UIKit/UIScreen.h"

UIScreen& UIScreen::MainScreen()
{
	static UIScreen s_Main;
	return s_Main;
}

void UIScreen::Configure(float widthPoints, float heightPoints, float scale)
{
	m_Bounds = CGRectMake(0, 0, widthPoints, heightPoints);
	m_Scale = scale;
}
