/*
 * Shows the on-screen keyboard with an edit control above it and hands the typed text back. One
 * shared KeyboardDelegate owns a single-line field and a multi-line view, each with a toolbar;
 * Show picks a pair, and the keyboard notifications place, reveal or hide it. The functions in
 * TouchScreenKeyboard drive that delegate, while their records hold only settings. Text and the
 * done flag belong to the delegate, so all records share them.
 */
#include "Classes/Keyboard.h"

#include "Classes/iPhoneView.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

namespace
{
KeyboardDelegate* gDelegate = nullptr;

const int kPlatformKeyboardTypes[] = { 0, 1, 2, 3, 4, 5, 6, 7, 6, 3 };
const float kToolbarHeight = 48.0f;
const float kFieldMargins = 36.0f + 50.0f;

const UIKeyboardNotificationInfo* Info(void* object)
{
    return static_cast<const UIKeyboardNotificationInfo*>(object);
}

float ScreenDPI()
{
    ScreenManagerIPhone* screen = dynamic_cast<ScreenManagerIPhone*>(GetScreenManagerPtr());
    return screen ? screen->GetDPI() : 0.0f;
}

void ApplySettings(UITextInputView& input, const TouchScreenKeyboardData& settings)
{
    input.keyboardType = KeyboardTypeForKind(settings.keyboardType);
    input.autocorrectionType = settings.autocorrection ? 0 : 1;
    input.secureTextEntry = settings.secure;
    input.keyboardAppearance = settings.alert ? 1 : 0;
}
}

// Kinds index a table of ten: 8 gives 6 and 9 gives 3, while -1 or 10 falls back to 0. The limit
// must match the table's length.
int KeyboardTypeForKind(int kind)
{
    return kind >= 0 && kind < 10 ? kPlatformKeyboardTypes[kind] : 0;
}

KeyboardDelegate::KeyboardDelegate()
    : textView(CGRectMake(0, 480, 480, 30))
    , textField(CGRectMake(0, 0, 480, 30))
    , viewToolbar(CGRectMake(0, 160, 320, 64))
    , fieldToolbar(CGRectMake(0, 160, 320, 64))
{
    textView.fontSize = 18;
    textView.hidden = true;
    UIBarButtonItem viewDone;
    viewDone.action = [this] { TextViewDone(); };
    viewToolbar.hidden = true;
    viewToolbar.items = { viewDone };

    textField.delegate = this;
    textField.borderStyle = 3;
    textField.fontSize = 20;
    textField.clearButtonMode = 1;
    UIBarButtonItem fieldItem;
    fieldItem.systemItem = UIBarButtonItem::kCustomView;
    fieldItem.customView = &textField;
    UIBarButtonItem fieldDone;
    fieldDone.action = [this] { TextFieldDone(); };
    fieldToolbar.hidden = true;
    fieldToolbar.items = { fieldItem, fieldDone };
    fieldToolbar.AddSubview(&textField);

    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    center.AddObserver(this, UIKeyboardDidShowNotification, [this](const std::string&, void* object) { KeyboardDidShow(Info(object)); });
    center.AddObserver(this, UIKeyboardWillHideNotification, [this](const std::string&, void*) { KeyboardWillHide(); });
    center.AddObserver(this, "UIKeyboardDidChangeFrameNotification", [this](const std::string&, void* object) { KeyboardDidChangeFrame(Info(object)); });
}

KeyboardDelegate::~KeyboardDelegate()
{
    // Observers go first, because their callbacks capture this object and resigning below may
    // raise a hide notification.
    NSNotificationCenter::DefaultCenter().RemoveObserver(this);
    if (inputView && inputView->IsFirstResponder())
        inputView->ResignFirstResponder();
}

void KeyboardDelegate::Show(const TouchScreenKeyboardData& settings)
{
    // Hide works on the old control and the old multiline value, so it runs before either is
    // replaced.
    if (active)
        Hide();
    multiline = settings.multiline;
    UIView* glView = GetGLView();
    if (multiline)
    {
        textView.SetText(text);
        ApplySettings(textView, settings);
        inputView = &textView;
        toolbar = &viewToolbar;
        if (glView)
        {
            glView->AddSubview(inputView);
            glView->AddSubview(toolbar);
        }
    }
    else
    {
        textField.placeholder = settings.placeholder;
        textField.SetText(text);
        ApplySettings(textField, settings);
        textField.returnKeyType = 0;
        inputView = &textField;
        toolbar = &fieldToolbar;
        if (glView)
            glView->AddSubview(toolbar);
    }
    // Comes after inputView and toolbar are set, since the handlers ignore keyboard notifications
    // while inputView is null.
    inputView->BecomeFirstResponder();
    done = false;
    active = true;
}

void KeyboardDelegate::Hide()
{
    KeyboardWillHide();
    if (inputView)
        inputView->ResignFirstResponder();
    // The single-line field leaves with its toolbar; only the text view was added by itself.
    if (multiline && inputView)
        inputView->RemoveFromSuperview();
    if (toolbar)
        toolbar->RemoveFromSuperview();
    done = true;
}

// Here y is the keyboard's top edge. With y at 264 a multi-line toolbar sits at 216 and the text
// view, 100 high, starts at 116, or at 141 when a density above 300 makes it 75 high. An unknown
// density counts as 0 and gives 100.
void KeyboardDelegate::Layout(float keyboardWidth, float y)
{
    if (multiline)
    {
        toolbar->SetFrame(CGRectMake(0, y - kToolbarHeight, keyboardWidth, kToolbarHeight));
        float height = ScreenDPI() > 300.0f ? 75.0f : 100.0f;
        inputView->SetFrame(CGRectMake(0, y - kToolbarHeight - height, keyboardWidth, height));
        inputView->hidden = false;
        return;
    }
    CGRect screen = UIScreen::MainScreen().GetBounds();
    CGRect application = UIScreen::MainScreen().GetApplicationFrame();
    int orientation = UIDevice::CurrentDevice().GetOrientation();
    // Application size minus screen size, so negative when the application frame is smaller. A
    // difference of -20 puts the bar at 236 instead of 216 for a y of 264.
    float offset = orientation == 1 || orientation == 2 ? application.size.width - screen.size.width
                                                        : application.size.height - screen.size.height;
    toolbar->SetFrame(CGRectMake(0, y - kToolbarHeight - offset, keyboardWidth, kToolbarHeight));
    CGRect field = textField.GetFrame();
    field.size.width = keyboardWidth - kFieldMargins;
    textField.SetFrame(field);
}

void KeyboardDelegate::KeyboardDidShow(const UIKeyboardNotificationInfo* info)
{
    if (info == nullptr || inputView == nullptr)
        return;
    float width = info->bounds.size.width, height = info->bounds.size.height;
    // The top edge follows from the centre: 372 minus half of a height of 216 is 264.
    Layout(width, info->centerEnd.y - height / 2);
    toolbar->hidden = false;
    active = visible = true;
}

void KeyboardDelegate::KeyboardDidChangeFrame(const UIKeyboardNotificationInfo* info)
{
    if (info == nullptr || inputView == nullptr)
        return;
    toolbar->hidden = false;
    active = visible = true;
    // The host posts frames in the main view's coordinates already.
    CGRect frame = info->frameEnd;
    UIView* glView = GetGLView();
    float viewHeight = glView ? glView->GetBounds().size.height : UIScreen::MainScreen().GetBounds().size.height;
    // A frame that starts at or below the view's bottom edge is off screen: in a view 480 high, a
    // y of 480 counts as hidden.
    if (frame.origin.y >= viewHeight)
    {
        active = visible = false;
        toolbar->hidden = true;
        return;
    }
    Layout(frame.size.width, frame.origin.y);
}

// Leaves done alone: a hide notification by itself does not mark the input as finished, only Hide
// does.
void KeyboardDelegate::KeyboardWillHide()
{
    if (inputView == nullptr)
        return;
    toolbar->hidden = true;
    active = visible = false;
}

void KeyboardDelegate::TextFieldDone()
{
    text = textField.text;
    HideKeyboard();
}

void KeyboardDelegate::TextViewDone()
{
    text = textView.text;
    HideKeyboard();
}

bool KeyboardDelegate::TextFieldShouldReturn(UITextField*)
{
    TextFieldDone();
    return true;
}

// Hides the views but leaves visible true, otherwise ShowKeyboardViewsAfterRotation would skip
// bringing them back.
void KeyboardDelegate::HideViewsForRotation()
{
    if (multiline)
        inputView->hidden = true;
    toolbar->hidden = true;
}

void KeyboardDelegate::ShowViewsAfterRotation()
{
    if (multiline)
        inputView->hidden = false;
    toolbar->hidden = false;
    // Giving up and retaking the focus raises the keyboard again, and its notification lays the
    // views out for the new width.
    inputView->ResignFirstResponder();
    inputView->BecomeFirstResponder();
}

void CreateKeyboardDelegate()
{
    if (gDelegate == nullptr)
        gDelegate = new KeyboardDelegate();
}

KeyboardDelegate* GetKeyboardDelegate() { return gDelegate; }

// Creates the delegate if there is none, so done is true afterwards in either case.
// HideKeyboardIfCreated avoids that creation.
void HideKeyboard()
{
    CreateKeyboardDelegate();
    gDelegate->Hide();
}

void HideKeyboardIfCreated()
{
    if (gDelegate)
        HideKeyboard();
}

bool IsKeyboardVisible() { return gDelegate && gDelegate->visible; }

void HideKeyboardViewsForRotation()
{
    if (IsKeyboardVisible())
        gDelegate->HideViewsForRotation();
}

void ShowKeyboardViewsAfterRotation()
{
    if (IsKeyboardVisible())
        gDelegate->ShowViewsAfterRotation();
}

void DestroyKeyboardDelegate()
{
    delete gDelegate;
    gDelegate = nullptr;
}

namespace
{
// Chosen by the record, not by what is on screen. gDelegate must exist, so callers create it
// first.
UITextInputView& EditControlOf(const TouchScreenKeyboardData& record)
{
    return record.multiline ? static_cast<UITextInputView&>(gDelegate->textView) : gDelegate->textField;
}
}

namespace TouchScreenKeyboard
{
// The caller owns the returned record and frees it through Destroy.
TouchScreenKeyboardData* Create(const std::string& text, int keyboardType, bool autocorrection, bool multiline,
                                bool secure, bool alert, const std::string& placeholder)
{
    TouchScreenKeyboardData* record = new TouchScreenKeyboardData();
    record->keyboardType = keyboardType;
    record->placeholder = placeholder;
    record->autocorrection = autocorrection;
    record->multiline = multiline;
    record->secure = secure;
    record->alert = alert;
    CreateKeyboardDelegate();
    // Set before Show, which copies it into the control.
    gDelegate->text = text;
    gDelegate->Show(*record);
    return record;
}

void SetActive(TouchScreenKeyboardData& record, bool active)
{
    CreateKeyboardDelegate();
    if (active)
        gDelegate->Show(record);
    else
        HideKeyboard();
}

bool IsDone() { return gDelegate && gDelegate->done; }

void SetText(TouchScreenKeyboardData& record, const std::string& text)
{
    CreateKeyboardDelegate();
    UITextInputView& input = EditControlOf(record);
    input.SetText(text);
    gDelegate->text = text;
}

std::string GetText(TouchScreenKeyboardData& record)
{
    CreateKeyboardDelegate();
    UITextInputView& input = EditControlOf(record);
    // The stored text is refreshed only when the control reports text; otherwise the last stored
    // value is returned.
    if (input.hasText)
        gDelegate->text = input.text;
    return gDelegate->text;
}

// Frees the settings only; a visible keyboard stays until it is hidden.
void Destroy(TouchScreenKeyboardData* record)
{
    delete record;
}
}
