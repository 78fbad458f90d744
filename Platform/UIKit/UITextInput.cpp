/*
 * Links edit controls to a single shared keyboard. A control becomes or resigns first responder by
 * calling Show or Hide, and the keyboard's one pointer to it decides whether the keyboard counts
 * as shown and where typed text goes. Each change is posted with a frame computed from the screen
 * and the status bar orientation at that moment.
 */
#include "Platform/UIKit/UITextInput.h"

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"

const char* const UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";

namespace
{
// The phone keyboard's height in points, standing and lying.
const float kPortraitKeyboardHeight = 216.0f;
const float kLandscapeKeyboardHeight = 162.0f;

bool IsLandscape(int orientation)
{
	return orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight;
}

CGSize InterfaceSize()
{
	CGRect screen = UIScreen::MainScreen().GetBounds();
	CGSize size = screen.size;
	// The screen's bounds stay portrait, so a landscape interface swaps them: 320 by 480 becomes
	// 480 by 320.
	if (IsLandscape(UIApplication::SharedApplication().statusBarOrientation))
		size = { screen.size.height, screen.size.width };
	return size;
}
}

bool UITextInputView::BecomeFirstResponder()
{
	UIKeyboard::Shared().Show(this);
	return true;
}

bool UITextInputView::ResignFirstResponder()
{
	UIKeyboard::Shared().Hide(this);
	return true;
}

bool UITextInputView::IsFirstResponder() const
{
	return UIKeyboard::Shared().GetFirstResponder() == this;
}

bool UIToolbar::TapDone()
{
	for (UIBarButtonItem& item : items)
		if (item.systemItem == UIBarButtonItem::kSystemItemDone && item.action)
		{
			item.action();
			return true;
		}
	return false;
}

UIKeyboard& UIKeyboard::Shared()
{
	static UIKeyboard* s_Keyboard = new UIKeyboard();
	return *s_Keyboard;
}

CGRect UIKeyboard::GetFrame() const
{
	CGSize view = InterfaceSize();
	float height = IsLandscape(UIApplication::SharedApplication().statusBarOrientation) ? kLandscapeKeyboardHeight : kPortraitKeyboardHeight;
	// Sits on the bottom edge: on a 320 by 480 screen y is 480 - 216 = 264 upright and 320 - 162 =
	// 158 in landscape.
	return CGRectMake(0, view.height - height, view.width, height);
}

CGRect UIKeyboard::GetHiddenFrame() const
{
	CGRect frame = GetFrame();
	frame.origin.y = InterfaceSize().height;
	return frame;
}

void UIKeyboard::Post(const char* name, const CGRect& frame)
{
	// Lives on the stack, so observers must copy what they need and not keep the pointer.
	UIKeyboardNotificationInfo info;
	info.frameEnd = frame;
	info.bounds = CGRectMake(0, 0, frame.size.width, frame.size.height);
	info.centerEnd = CGPointMake(frame.origin.x + frame.size.width * 0.5f, frame.origin.y + frame.size.height * 0.5f);
	NSNotificationCenter::DefaultCenter().PostNotification(name, &info);
}

void UIKeyboard::Show(UITextInputView* input)
{
	// The old control is hidden first, so its hide notices come before the new one's show notices.
	if (m_FirstResponder && m_FirstResponder != input)
		Hide(m_FirstResponder);
	m_FirstResponder = input;
	Post(UIKeyboardDidShowNotification, GetFrame());
	Post(UIKeyboardDidChangeFrameNotification, GetFrame());
}

void UIKeyboard::Hide(UITextInputView* input)
{
	if (m_FirstResponder != input)
		return;
	// Posted while the control is still first responder; the frame change below comes after it has
	// been let go.
	Post(UIKeyboardWillHideNotification, GetHiddenFrame());
	m_FirstResponder = nullptr;
	Post(UIKeyboardDidChangeFrameNotification, GetHiddenFrame());
}

void UIKeyboard::Type(const std::string& text)
{
	// Replaces the whole text rather than adding to it.
	if (m_FirstResponder)
		m_FirstResponder->SetText(text);
}

void UIKeyboard::PressReturn()
{
	if (m_FirstResponder)
		m_FirstResponder->PressReturn();
}

void UIKeyboard::Dismiss()
{
	if (m_FirstResponder)
		Hide(m_FirstResponder);
}

void UIKeyboard::PostFrameChange()
{
	// GetFrame reads the status bar orientation, so that must be updated before this call.
	if (m_FirstResponder)
		Post(UIKeyboardDidChangeFrameNotification, GetFrame());
}

void UIKeyboard::Reset()
{
	// Forgets the control without posting any notice.
	m_FirstResponder = nullptr;
}
