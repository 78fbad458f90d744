#pragma once
// Edit controls, toolbars and the on-screen keyboard of the host. An edit
// control that becomes first responder brings the keyboard up; the host keyboard
// then posts the keyboard notices with the keyboard's place in the main view's
// points. The launcher's timeline types into it, taps return or dismisses it.

#include <functional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIView.h"

extern const char* const UIKeyboardDidShowNotification;
extern const char* const UIKeyboardWillHideNotification;
extern const char* const UIKeyboardDidChangeFrameNotification;

// The user info of the keyboard notices: the notice's object points to it.
struct UIKeyboardNotificationInfo
{
	CGPoint centerEnd;
	CGRect bounds;
	CGRect frameEnd;
};

class UITextInputView : public UIView
{
public:
	explicit UITextInputView(const CGRect& frame) : UIView(frame) {}

	// A control without text (nil) differs from one with the empty text.
	bool hasText = false;
	std::string text;
	void SetText(const std::string& value) { text = value; hasText = true; }

	int keyboardType = 0;
	int autocorrectionType = 0;
	bool secureTextEntry = false;
	int keyboardAppearance = 0;
	int returnKeyType = 0;
	float fontSize = 17.0f;

	bool BecomeFirstResponder();
	bool ResignFirstResponder();
	bool IsFirstResponder() const;

	// The return key of the host keyboard.
	virtual void PressReturn() {}
};

class UITextField;
class UITextFieldDelegate
{
public:
	virtual ~UITextFieldDelegate() {}
	virtual bool TextFieldShouldReturn(UITextField* field) { return true; }
};

class UITextField : public UITextInputView
{
public:
	explicit UITextField(const CGRect& frame) : UITextInputView(frame) {}
	UITextFieldDelegate* delegate = nullptr;
	std::string placeholder;
	int borderStyle = 0;
	int clearButtonMode = 0;
	void PressReturn() override { if (delegate) delegate->TextFieldShouldReturn(this); }
};

class UITextView : public UITextInputView
{
public:
	explicit UITextView(const CGRect& frame) : UITextInputView(frame) {}
};

struct UIBarButtonItem
{
	enum { kSystemItemDone = 0, kCustomView = -1 };
	int systemItem = kSystemItemDone;
	UIView* customView = nullptr;
	std::function<void()> action;
};

class UIToolbar : public UIView
{
public:
	explicit UIToolbar(const CGRect& frame) : UIView(frame) {}
	std::vector<UIBarButtonItem> items;
	// A person's tap on the toolbar's Done button; false when it has none.
	bool TapDone();
};

// The keyboard of the host: its size per interface orientation and the notices it posts.
class UIKeyboard
{
public:
	static UIKeyboard& Shared();

	UITextInputView* GetFirstResponder() const { return m_FirstResponder; }
	bool IsShown() const { return m_FirstResponder != nullptr; }
	// The keyboard's frame in the main view's points for the application's interface orientation.
	CGRect GetFrame() const;
	CGRect GetHiddenFrame() const;

	// What a person does on the keyboard.
	void Type(const std::string& text);
	void PressReturn();
	void Dismiss();

	// Turns the keyboard with the interface: posts the frame change.
	void PostFrameChange();

	void Reset();

private:
	friend class UITextInputView;
	void Show(UITextInputView* input);
	void Hide(UITextInputView* input);
	void Post(const char* name, const CGRect& frame);

	UITextInputView* m_FirstResponder = nullptr;
};
