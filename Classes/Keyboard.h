#pragma once
// The on-screen keyboard of scripts: one delegate owns the edit controls and
// their toolbars, lays them out above the keyboard and keeps the text and the
// done and active states that scripts poll.

#include <string>

#include "Platform/UIKit/UITextInput.h"

struct TouchScreenKeyboardData
{
    int keyboardType = 0;
    std::string placeholder;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

class KeyboardDelegate : public UITextFieldDelegate
{
public:
    KeyboardDelegate();
    ~KeyboardDelegate() override;

    void Show(const TouchScreenKeyboardData& settings);
    void Hide();

    void KeyboardDidShow(const UIKeyboardNotificationInfo* info);
    void KeyboardDidChangeFrame(const UIKeyboardNotificationInfo* info);
    void KeyboardWillHide();
    void TextFieldDone();
    void TextViewDone();
    bool TextFieldShouldReturn(UITextField* field) override;

    void HideViewsForRotation();
    void ShowViewsAfterRotation();

    std::string text;
    UITextView textView;
    UITextField textField;
    UIToolbar viewToolbar;
    UIToolbar fieldToolbar;
    UITextInputView* inputView = nullptr;
    UIToolbar* toolbar = nullptr;
    bool multiline = false;
    bool active = false;
    bool done = false;
    bool visible = false;

private:
    void Layout(float keyboardWidth, float y);
};

void CreateKeyboardDelegate();
// Null before the first keyboard.
KeyboardDelegate* GetKeyboardDelegate();
void HideKeyboard();
void HideKeyboardIfCreated();
bool IsKeyboardVisible();
void HideKeyboardViewsForRotation();
void ShowKeyboardViewsAfterRotation();
// The platform keyboard type for the managed API's kind 0 to 9; 0 for others.
int KeyboardTypeForKind(int kind);
// Test support: the delegate goes, as in a fresh process.
void DestroyKeyboardDelegate();

namespace TouchScreenKeyboard
{
TouchScreenKeyboardData* Create(const std::string& text, int keyboardType, bool autocorrection, bool multiline,
                                bool secure, bool alert, const std::string& placeholder);
void SetActive(TouchScreenKeyboardData& record, bool active);
bool IsDone();
void SetText(TouchScreenKeyboardData& record, const std::string& text);
std::string GetText(TouchScreenKeyboardData& record);
void Destroy(TouchScreenKeyboardData* record);
}
