// Bindings of OrvexEngine.GUI, GUIClip, GUISettings, GUIStyle, GUIUtility and IDList: the
// managed immediate-mode GUI reaches the engine's clip stack, style records, GUI manager
// state and control-ID lists through these.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include <cstring>
#include <new>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoGUIEvent.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// ---------------------------------------------------------------------------
// The current event: the clip stack works on a copy that goes back afterwards.

class EventCopy
{
public:
    // Takes the managed event's fields into the local record. The binding then hands Get() to the
    // clip stack and the destructor does the return trip, so an EventCopy has to be a local that
    // lives across the engine call.
    explicit EventCopy(MonoObject* managedEvent) : m_Managed(managedEvent)
    {
        if (m_Managed)
            CopyEventFields(m_Event, ManagedEventRecord(m_Managed));
    }
    // Runs when the binding's scope ends, after the GUIClip call, so whatever that call changed in
    // the copy reaches the managed event.
    ~EventCopy()
    {
        if (m_Managed)
            CopyEventFields(ManagedEventRecord(m_Managed), m_Event);
    }
    InputEvent& Get() { return m_Event; }

private:
    // Null means the script passed no event. Both copies are then skipped, and the engine works on
    // m_Event as it was constructed.
    MonoObject* m_Managed;
    InputEvent m_Event;
};

// A null string gives an empty text. mono_string_chars points into the managed string itself, and
// mono_string_length counts UTF-16 units and not characters, so one surrogate pair counts as 2.
UTF16String TextOf(MonoString* text)
{
    UTF16String copy;
    if (text != nullptr)
        copy.CopyFrom(UTF16String(reinterpret_cast<const uint16_t*>(mono_string_chars(text)), mono_string_length(text)));
    return copy;
}

// Every GUIStyle binding that draws or measures content builds it here, so a null text is treated
// as empty in measuring just as it is in drawing, and the two agree on the size.
GUIContent ContentOf(MonoString* text, MonoObject* image)
{
    GUIContent content;
    content.text = TextOf(text);
    content.image = ManagedWrapperToObject<Texture>(image);
    return content;
}

// The result can be null, and the callers below test it: getters then answer 0 or false, and
// setters do nothing. A new binding that uses the manager needs the same test.
GUIManager* Manager()
{
    return GetGUIManager();
}

// ---------------------------------------------------------------------------
// OrvexEngine.GUI

void GUI_INTERNAL_CALL_Internal_UpdateColors(const ColorRGBAf* color, const ColorRGBAf* background, const ColorRGBAf* content)
{
    // INTERNAL_CALL_ functions receive their structs by pointer, and these are dereferenced
    // without a test, so the managed side has to pass all three colours by reference.
    UpdateGUIColors(*color, *background, *content);
}

void GUI_Internal_SetEnabled(MonoBoolean enabled) { SetGUIEnabled(enabled != 0); }
int GUI_get_depth() { return Manager() ? Manager()->GetDepth() : 0; }

void GUI_set_depth(int depth)
{
    if (GUIManager* manager = Manager())
        manager->SetDepth(depth);
}

void GUI_InitializeGUIClipTexture() { GUI::InitializeClipTexture(); }
MonoObject* GUI_get_blendMaterial() { return ObjectToManagedWrapper(GUI::GetClipMaterial()); }
MonoObject* GUI_get_blitMaterial() { return ObjectToManagedWrapper(GUI::GetBlitMaterial()); }
// A fixed answer in this player; no setting is consulted.
MonoBoolean GUI_get_usePageScrollbars() { return 1; }
// Does nothing, but it is registered all the same, so that the managed method has a native
// function to bind to.
void GUI_InternalRepaintEditorWindow() {}

// ---------------------------------------------------------------------------
// OrvexEngine.GUIClip

void GUIClip_INTERNAL_CALL_Push(MonoObject* managedEvent, int type, const Rectf* screenRect, const Vector2f* scrollOffset,
    const Vector2f* renderOffset, MonoBoolean resetOffset)
{
    // The copy must be a named local: its destructor writes the event back only after Push has
    // returned. Pop, SetMatrix and Begin follow the same pattern, while End and
    // EndThroughException take no event and so write none back.
    EventCopy event(managedEvent);
    GUIClip::Push(event.Get(), type, *screenRect, *scrollOffset, *renderOffset, resetOffset != 0);
}

void GUIClip_Pop(MonoObject* managedEvent, int type)
{
    EventCopy event(managedEvent);
    GUIClip::Pop(event.Get(), type);
}

MonoBoolean GUIClip_get_enabled() { return ToMonoBool(GUIClip::GetEnabled()); }
// Converts in place: the caller passes its variable by reference and finds the result in it. The
// right side is worked out in full before the assignment, so reading and writing the same point
// does not clash. The two functions below do the same.
void GUIClip_INTERNAL_CALL_Unclip_Vector2_icall(Vector2f* point) { *point = GUIClip::Unclip(*point); }
void GUIClip_INTERNAL_CALL_Unclip_Rect_icall(Rectf* rect) { *rect = GUIClip::Unclip(*rect); }
void GUIClip_INTERNAL_CALL_Clip_Vector2_icall(Vector2f* point) { *point = GUIClip::Clip(*point); }
// The matrix is returned by value, so the managed declaration must return a struct of the same
// size and layout. The same goes for the rectangle of get_visibleRect.
Matrix4x4f GUIClip_GetMatrix() { return GUIClip::GetMatrix(); }

void GUIClip_INTERNAL_CALL_SetMatrix(MonoObject* managedEvent, int type, const Matrix4x4f* matrix)
{
    EventCopy event(managedEvent);
    GUIClip::SetMatrix(event.Get(), type, *matrix);
}

Rectf GUIClip_get_visibleRect() { return GUIClip::GetVisibleRect(); }

void GUIClip_Begin(MonoObject* managedEvent, int type)
{
    EventCopy event(managedEvent);
    GUIClip::Begin(event.Get(), type);
}

void GUIClip_INTERNAL_GetAbsoluteMousePosition(Vector2f* output) { *output = GUIClip::GetAbsoluteMousePosition(); }
void GUIClip_End(int type) { GUIClip::End(type); }
void GUIClip_EndThroughException() { GUIClip::EndThroughException(); }

// A constant, unlike the flash offset further down, which is asked from the GUI manager on each
// call.
float GUISettings_Internal_GetCursorFlashSpeed() { return 2.0F; }

// ---------------------------------------------------------------------------
// OrvexEngine.GUIStyle: a plain wrapper whose first field is its engine record.

GUIStyle* StyleOrRaise(GUIStyle* style)
{
    // Null is what GUIStyle_Cleanup leaves in the wrapper, so a style used after its clean-up ends
    // in a managed exception here. The pointer comes back unchanged, which lets callers chain the
    // engine call onto the check.
    if (style == nullptr)
        RaiseNullException("The GUIStyle's engine record was freed; the style cannot be used any more.");
    return style;
}

// Mirrors a struct that managed code fills and passes by pointer, so field order and types must
// stay equal on both sides. With the 4-byte pointers of this armv7 target, image is at byte 0,
// style at 4 and position at 8.
struct ManagedDrawArguments
{
    MonoObject* image;
    GUIStyle* style;
    Rectf position;
};

// The counterpart for drawing with a selection, under the same layout rule. Here the style comes
// first and the image second, the reverse of ManagedDrawArguments, so the two structs cannot stand
// in for each other.
struct ManagedSelectionArguments
{
    GUIStyle* style;
    MonoObject* image;
    Rectf position;
    int first;
    int last;
    ColorRGBAf cursorColor;
    ColorRGBAf selectionColor;
};

void GUIStyle_Init(MonoObject* self)
{
    // Unlike clean-up, creation has nowhere to put its result without an object, so null raises.
    if (self == nullptr)
        RaiseNullExceptionObject();
    // The wrapper's first field becomes the owner of the record, and GUIStyle_Cleanup is what
    // deletes it. The old value of the field is not looked at, so Init belongs once at the start
    // of a wrapper's life, before any call that needs the record.
    FirstWrapperField<GUIStyle*>(self) = new GUIStyle();
}

void GUIStyle_Cleanup(MonoObject* self)
{
    // A null wrapper is ignored here, where Init would raise: there is nothing to free.
    if (self == nullptr)
        return;
    // A reference to the field itself and not a copy of the pointer. With a plain local, the null
    // assigned below would never reach the managed object.
    GUIStyle*& record = FirstWrapperField<GUIStyle*>(self);
    delete record;
    // Cleared, so that a style used after its clean-up is refused instead of reaching the
    // freed record, and a second clean-up frees nothing.
    record = nullptr;
}

// Field offsets of the managed style, its state records and edge records, found once.
struct ManagedStyleLayout
{
    // The class the offsets were read from. It is null until the first StyleLayout call, so that
    // call does not match and fills the table.
    MonoClass* styleClass = nullptr;
    // Indexed like the name list in StyleLayout and the pointer list in
    // GUIStyle_Internal_ApplyToCache. The three must keep the same order: index 4, for example, is
    // m_OnNormal in each.
    int states[8];
    // Tied in the same way to the edge lists of those two functions: index 2 is the padding in
    // both.
    int edges[4];
    // Each offset is counted in bytes from the start of the managed object, or is -1 when the
    // class has no field of that name.
    int font, imagePosition, alignment, wordWrap, clipping, contentOffset, clipOffset;
    int fixedWidth, fixedHeight, fontSize, fontStyle;
    // These two apply to a state object and the four edge offsets below to an edge object, not to
    // the style that refers to them.
    int stateBackground, stateTextColor;
    int edgeLeft, edgeRight, edgeTop, edgeBottom;
};

int FieldOffset(MonoClass* klass, const char* name)
{
    // For a reference type Mono counts the offset from the start of the object, header included,
    // so ReadField can add it to the object pointer as it is. A name that is not found gives -1,
    // which ReadField takes as a missing field.
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    return field ? (int)mono_field_get_offset(field) : -1;
}

const ManagedStyleLayout& StyleLayout(MonoObject* self)
{
    // One table serves all styles and holds the offsets of one class at a time. The caller gets a
    // reference to it, so a later call with an object of another class changes the values behind
    // that reference.
    static ManagedStyleLayout layout;
    MonoClass* klass = mono_object_get_class(self);
    // Looking fields up by name is slow next to this comparison, which is all that is left to do
    // for further styles of the same class. The match is exact: an object of a different class,
    // even a derived one, has the table filled again.
    if (layout.styleClass == klass)
        return layout;
    layout.styleClass = klass;
    // The names are matched as strings at run time, so renaming a managed field raises no build
    // error here. Its offset becomes -1 and the value reads as zero.
    const char* states[] = { "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused" };
    for (int i = 0; i < 8; i++)
        layout.states[i] = FieldOffset(klass, states[i]);
    // Engine order: border, margin, padding, overflow.
    const char* edges[] = { "m_Border", "m_Margin", "m_Padding", "m_Overflow" };
    for (int i = 0; i < 4; i++)
        layout.edges[i] = FieldOffset(klass, edges[i]);
    layout.font = FieldOffset(klass, "m_Font");
    layout.imagePosition = FieldOffset(klass, "m_ImagePosition");
    layout.alignment = FieldOffset(klass, "m_Alignment");
    layout.wordWrap = FieldOffset(klass, "m_WordWrap");
    layout.clipping = FieldOffset(klass, "m_Clipping");
    layout.contentOffset = FieldOffset(klass, "m_ContentOffset");
    layout.clipOffset = FieldOffset(klass, "m_ClipOffset");
    layout.fixedWidth = FieldOffset(klass, "m_FixedWidth");
    layout.fixedHeight = FieldOffset(klass, "m_FixedHeight");
    layout.fontSize = FieldOffset(klass, "m_FontSize");
    layout.fontStyle = FieldOffset(klass, "m_FontStyle");
    // States and edges are managed objects of their own, so their offsets come from their own
    // classes, which are looked up in the assembly image that holds the style's class.
    MonoClass* stateClass = mono_class_from_name(mono_class_get_image(klass), "OrvexEngine", "GUIStyleStateRecord");
    layout.stateBackground = FieldOffset(stateClass, "m_Background");
    layout.stateTextColor = FieldOffset(stateClass, "m_TextColor");
    MonoClass* edgeClass = mono_class_from_name(mono_class_get_image(klass), "OrvexEngine", "EdgeOffsets");
    layout.edgeLeft = FieldOffset(edgeClass, "m_Left");
    layout.edgeRight = FieldOffset(edgeClass, "m_Right");
    layout.edgeTop = FieldOffset(edgeClass, "m_Top");
    layout.edgeBottom = FieldOffset(edgeClass, "m_Bottom");
    return layout;
}

template<class T>
T ReadField(MonoObject* object, int offset)
{
    // Value-initialised, so a null object or an offset of -1 gives 0, false or a null pointer and
    // not stray bytes. This is what lets the callers chain reads without testing each step.
    T value{};
    // T must be a plain type of exactly the managed field's size, as sizeof(T) bytes are taken
    // from the object. memcpy makes no demand on alignment and keeps clear of the aliasing rules.
    if (object != nullptr && offset >= 0)
        std::memcpy(&value, reinterpret_cast<uint8_t*>(object) + offset, sizeof(T));
    return value;
}

// Takes the ID from the wrapper without looking up the engine object, so the ID is kept even if
// that object is not there. Null gives 0, which stands for no object.
int InstanceIDOfWrapper(MonoObject* wrapper)
{
    return wrapper ? AsWrapper(wrapper)->instanceID : 0;
}

// Copies the managed style's fields into its engine record, in that direction only. Drawing and
// measuring get just the record, so a change to a managed field has no effect on them until this
// has run again.
void GUIStyle_Internal_ApplyToCache(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullExceptionObject();
    GUIStyle* style = StyleOrRaise(FirstWrapperField<GUIStyle*>(self));
    const ManagedStyleLayout& layout = StyleLayout(self);
    // Pointers in the order of ManagedStyleLayout::states, so that one index picks the managed
    // offset and the engine state that belong together.
    GUIStyleState* states[] = { &style->m_Normal, &style->m_Hover, &style->m_Active, &style->m_Focused,
        &style->m_OnNormal, &style->m_OnHover, &style->m_OnActive, &style->m_OnFocused };
    for (int i = 0; i < 8; i++)
    {
        MonoObject* state = ReadField<MonoObject*>(self, layout.states[i]);
        // Two reads chained: the state object from the style, then the background wrapper from the
        // state. If the state is null, the inner read gives null and the ID becomes 0, so the
        // background is cleared.
        states[i]->background.SetInstanceID(InstanceIDOfWrapper(ReadField<MonoObject*>(state, layout.stateBackground)));
        // The null state needs its own case: ReadField would return an all-zero colour, whose
        // alpha of 0 makes text invisible. Opaque black is used instead.
        states[i]->textColor = state ? ReadField<ColorRGBAf>(state, layout.stateTextColor) : ColorRGBAf(0, 0, 0, 1);
    }
    RectOffset* edges[] = { &style->m_Border, &style->m_Margin, &style->m_Padding, &style->m_Overflow };
    for (int i = 0; i < 4; i++)
    {
        // A null edge object needs no test, because the four reads below then give 0 on every
        // side.
        MonoObject* edge = ReadField<MonoObject*>(self, layout.edges[i]);
        edges[i]->left = ReadField<int>(edge, layout.edgeLeft);
        edges[i]->right = ReadField<int>(edge, layout.edgeRight);
        edges[i]->top = ReadField<int>(edge, layout.edgeTop);
        edges[i]->bottom = ReadField<int>(edge, layout.edgeBottom);
    }
    // The font goes over as an instance ID, like the backgrounds. A style without a font stores 0
    // and so drops one that was set earlier.
    style->m_Font.SetInstanceID(InstanceIDOfWrapper(ReadField<MonoObject*>(self, layout.font)));
    // Managed enums are read as 4-byte integers, here and for alignment, clipping and font style.
    // An enum declared on a smaller type would bring its neighbours' bytes along.
    style->m_ImagePosition = ReadField<int>(self, layout.imagePosition);
    style->m_Alignment = ReadField<int>(self, layout.alignment);
    // Read as MonoBoolean, the size a managed bool has in the object. Reading an int would mix in
    // the bytes that follow, and a false could come out as true.
    style->m_WordWrap = ReadField<MonoBoolean>(self, layout.wordWrap) != 0;
    style->m_Clipping = ReadField<int>(self, layout.clipping);
    style->m_ContentOffset = ReadField<Vector2f>(self, layout.contentOffset);
    style->m_ClipOffset = ReadField<Vector2f>(self, layout.clipOffset);
    style->m_FixedWidth = ReadField<float>(self, layout.fixedWidth);
    style->m_FixedHeight = ReadField<float>(self, layout.fixedHeight);
    style->m_FontSize = ReadField<int>(self, layout.fontSize);
    style->m_FontStyle = ReadField<int>(self, layout.fontStyle);
}

void GUIStyle_Internal_Draw(ManagedDrawArguments* arguments, MonoString* text, MonoBoolean isHover, MonoBoolean isActive,
    MonoBoolean on, MonoBoolean hasKeyboardFocus)
{
    // Checked on a line of its own, before ContentOf builds the text, so that a raise finds no
    // content to leak. The selection variant below keeps the same order.
    GUIStyle* style = StyleOrRaise(arguments->style);
    style->Draw(arguments->position, ContentOf(text, arguments->image), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle_Internal_DrawWithTextSelection(ManagedSelectionArguments* arguments, MonoString* text, MonoBoolean isHover,
    MonoBoolean isActive, MonoBoolean on, MonoBoolean hasKeyboardFocus, MonoBoolean asComposition)
{
    GUIStyle* style = StyleOrRaise(arguments->style);
    // The cursor and selection values come from the argument block and the flags from the
    // parameters. The indices stand after asComposition in the engine call, so the order differs
    // from that of the struct.
    style->DrawWithTextSelection(arguments->position, ContentOf(text, arguments->image), isHover, isActive, on,
        hasKeyboardFocus, asComposition, arguments->first, arguments->last, arguments->cursorColor, arguments->selectionColor);
}

void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(GUIStyle* style, const Rectf* position, MonoString* text, MonoObject* image,
    int index, const ColorRGBAf* cursorColor)
{
    // From here on the bindings are given the engine record itself and not the managed wrapper, so
    // the argument is checked directly and no wrapper field is read.
    StyleOrRaise(style)->DrawCursor(*position, ContentOf(text, image), index, *cursorColor);
}

void GUIStyle_Internal_CalcSize(GUIStyle* style, MonoString* text, MonoObject* image, Vector2f* size)
{
    *size = StyleOrRaise(style)->CalcSize(ContentOf(text, image));
}

float GUIStyle_Internal_CalcHeight(GUIStyle* style, MonoString* text, MonoObject* image, float width)
{
    return StyleOrRaise(style)->CalcHeight(ContentOf(text, image), width);
}

void GUIStyle_Internal_CalcMinMaxWidth(GUIStyle* style, MonoString* text, MonoObject* image, float* minWidth, float* maxWidth)
{
    // The two widths are out parameters of the managed method, and dereferencing them lets the
    // engine write straight into the caller's variables.
    StyleOrRaise(style)->CalcMinMaxWidth(ContentOf(text, image), *minWidth, *maxWidth);
}

void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(GUIStyle* style, const Rectf* position, MonoString* text,
    MonoObject* image, int index, Vector2f* output)
{
    *output = StyleOrRaise(style)->GetCursorPixelPosition(*position, ContentOf(text, image), index);
}

int GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(GUIStyle* style, const Rectf* position, MonoString* text,
    MonoObject* image, const Vector2f* point)
{
    // The reverse of GetCursorPixelPosition: a point goes in and an index into the string comes
    // out. Both need the same position rectangle and content to agree with each other.
    return StyleOrRaise(style)->GetCursorStringIndex(*position, ContentOf(text, image), *point);
}

float GUIStyle_Internal_GetLineHeight(GUIStyle* style) { return StyleOrRaise(style)->GetLineHeight(); }
void GUIStyle_SetDefaultFont(MonoObject* font) { GUIStyle::SetDefaultFont(ManagedWrapperToObject<Font>(font)); }
float GUIStyle_Internal_GetCursorFlashOffset() { return Manager() ? Manager()->GetCursorFlashOffset() : 0.0F; }
MonoBoolean GUIStyle_Internal_AnyTouchesOnScreen() { return ToMonoBool(Manager() && Manager()->AnyTouchesOnScreen()); }

// ---------------------------------------------------------------------------
// OrvexEngine.GUIUtility

MonoObject* GUIUtility_GetInGameWindowsIDList()
{
    // The engine list refers to its managed object through a GC handle, because the collector does
    // not see a bare pointer in native memory. A handle of 0 means no managed object has been
    // attached, and the script gets null.
    uint32_t handle = GetInGameWindowsIDList().m_ManagedHandle;
    return handle ? mono_gchandle_get_target(handle) : nullptr;
}

const char* const kBuiltinSkinName = "GameSkin/GameSkin.guiskin";

// Only the first slot is ever filled, and only from the built-in resources: a build without
// the skin leaves it empty.
MonoObject* GUIUtility_Internal_LoadSkin(int slot, MonoReflectionType*)
{
    // Instance IDs are kept instead of pointers, so a skin destroyed in the meantime is noticed
    // when its ID no longer leads to an object. A stored pointer would dangle.
    static int s_Skins[3] = { 0, 0, 0 };
    // Done for whichever slot is asked for, before the slot is looked at. It fills slot 0 on the
    // first call and again once the skin has gone.
    if (Object::IDToPointer(s_Skins[0]) == nullptr)
    {
        Object* skin = GetBuiltinResourceTable().GetResource(ClassID(MonoBehaviour), kBuiltinSkinName);
        // A skin that is not found stores 0, so nothing is remembered as failed and the next call
        // searches again.
        s_Skins[0] = skin ? skin->GetInstanceID() : 0;
    }
    // The range tests come first, so slot 3 is refused before s_Skins[3] could be read past the
    // end. Slot 1 is in range but its ID stays 0, so it returns null as well.
    if (slot < 0 || slot > 2 || s_Skins[slot] == 0)
        return nullptr;
    // The object is first sought among those already in memory. Only if that fails is the ID put
    // into a PPtr, whose conversion to a pointer gives a second way to reach it.
    Object* object = Object::IDToPointer(s_Skins[slot]);
    if (object == nullptr)
    {
        PPtr<Object> loaded;
        loaded.SetInstanceID(s_Skins[slot]);
        object = loaded;
    }
    return object ? ObjectToManagedWrapper(object) : nullptr;
}

// This and the next function are empty but still registered, so managed calls to them bind and
// return at once.
void GUIUtility_Internal_ExitGUI() {}
void GUIUtility_UpdateUndoName() {}

std::string& CopyBuffer()
{
    // The copy buffer is a string inside this process, created on first use and empty until set.
    // Neither the getter nor the setter touches the device's pasteboard, so text copied here does
    // not reach other apps.
    static std::string buffer;
    return buffer;
}

MonoString* GUIUtility_get_systemCopyBuffer() { return CppStringToMonoString(CopyBuffer()); }
// Setting null empties the buffer, and the getter then returns an empty string and not null.
void GUIUtility_set_systemCopyBuffer(MonoString* text) { CopyBuffer() = text ? MonoStringToCpp(text) : std::string(); }

MonoBoolean GUIUtility_get_textFieldInput()
{
    InputManager* input = GetInputManagerPtr();
    // Without an input manager the flag reads as false, and the setter below drops the value.
    return ToMonoBool(input && input->GetTextFieldInput());
}

void GUIUtility_set_textFieldInput(MonoBoolean value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(value != 0);
}

void GUIUtility_SetKeyboardScriptInstanceID(int id)
{
    if (GUIManager* manager = Manager())
        manager->SetKeyboardScriptInstanceID(id);
}

MonoBoolean GUIUtility_CurrentScriptHasKeyboardFocus() { return ToMonoBool(Manager() && Manager()->CurrentScriptHasKeyboardFocus()); }

void GUIUtility_SetHasKeyboardControl(MonoBoolean has, int)
{
    // This can only claim keyboard control: passing false changes nothing and does not give it up.
    // The second argument is ignored.
    if (has && Manager())
        Manager()->SetHasKeyboardControl();
}

int GUIUtility_GetKeyboardDirection() { return Manager() ? Manager()->GetKeyboardDirection() : 0; }

void GUIUtility_SetKeyboardDirection(int direction)
{
    if (GUIManager* manager = Manager())
        manager->SetKeyboardDirection(direction);
}

MonoBoolean GUIUtility_GetMouseUsed() { return ToMonoBool(Manager() && Manager()->GetMouseUsed()); }

void GUIUtility_SetMouseUsed(MonoBoolean used)
{
    if (GUIManager* manager = Manager())
        manager->SetMouseUsed(used != 0);
}

void GUIUtility_SetDidGUIWindowsEatLastEvent(MonoBoolean eaten)
{
    if (GUIManager* manager = Manager())
        manager->SetDidGUIWindowsEatLastEvent(eaten != 0);
}

// ---------------------------------------------------------------------------
// OrvexEngine.IDList: the first argument is the engine list the managed object wraps.

void IDList_ResetIdx(IDList* list)
{
    // Null is reported as a managed exception whose message names the call, so a script that holds
    // on to such a list gets an error it can trace. The other two IDList functions do the same
    // before they touch the list.
    if (list == nullptr)
        RaiseNullException("ResetIDx accessing GUI state from destroyed monobehaviour");
    list->ResetIdx();
}

int IDList_CalculateNextFromHintList(IDList* list, int hint)
{
    if (list == nullptr)
        RaiseNullException("CalculateNextFromHintList accessing GUI state from destroyed monobehaviour");
    return list->CalculateNextFromHintList(hint);
}

void IDList_Internal_SkipToControlID(IDList* list, int id)
{
    if (list == nullptr)
        RaiseNullException("SkipToControlID accessing GUI state from destroyed monobehaviour");
    list->SkipToControlID(id);
}
} // namespace

// Each string is the managed type and method that the native function stands for. Prefixes such as
// INTERNAL_CALL_ belong to the managed name, so renaming either side means changing the string
// too.
void RegisterOrvexEngineGUIBindings()
{
    RegisterBindingFunction("OrvexEngine.GUI::INTERNAL_CALL_Internal_UpdateColors", GUI_INTERNAL_CALL_Internal_UpdateColors);
    RegisterBindingFunction("OrvexEngine.GUI::Internal_SetEnabled", GUI_Internal_SetEnabled);
    RegisterBindingFunction("OrvexEngine.GUI::get_depth", GUI_get_depth);
    RegisterBindingFunction("OrvexEngine.GUI::set_depth", GUI_set_depth);
    RegisterBindingFunction("OrvexEngine.GUI::InitializeGUIClipTexture", GUI_InitializeGUIClipTexture);
    RegisterBindingFunction("OrvexEngine.GUI::get_blendMaterial", GUI_get_blendMaterial);
    RegisterBindingFunction("OrvexEngine.GUI::get_blitMaterial", GUI_get_blitMaterial);
    RegisterBindingFunction("OrvexEngine.GUI::get_usePageScrollbars", GUI_get_usePageScrollbars);
    RegisterBindingFunction("OrvexEngine.GUI::InternalRepaintEditorWindow", GUI_InternalRepaintEditorWindow);
}

void RegisterOrvexEngineGUIClipBindings()
{
    RegisterBindingFunction("OrvexEngine.GUIClip::INTERNAL_CALL_Push", GUIClip_INTERNAL_CALL_Push);
    RegisterBindingFunction("OrvexEngine.GUIClip::Pop", GUIClip_Pop);
    RegisterBindingFunction("OrvexEngine.GUIClip::get_enabled", GUIClip_get_enabled);
    RegisterBindingFunction("OrvexEngine.GUIClip::INTERNAL_CALL_Unclip_Vector2_icall", GUIClip_INTERNAL_CALL_Unclip_Vector2_icall);
    RegisterBindingFunction("OrvexEngine.GUIClip::INTERNAL_CALL_Unclip_Rect_icall", GUIClip_INTERNAL_CALL_Unclip_Rect_icall);
    RegisterBindingFunction("OrvexEngine.GUIClip::INTERNAL_CALL_Clip_Vector2_icall", GUIClip_INTERNAL_CALL_Clip_Vector2_icall);
    RegisterBindingFunction("OrvexEngine.GUIClip::GetMatrix", GUIClip_GetMatrix);
    RegisterBindingFunction("OrvexEngine.GUIClip::INTERNAL_CALL_SetMatrix", GUIClip_INTERNAL_CALL_SetMatrix);
    RegisterBindingFunction("OrvexEngine.GUIClip::get_visibleRect", GUIClip_get_visibleRect);
    RegisterBindingFunction("OrvexEngine.GUIClip::Begin", GUIClip_Begin);
    RegisterBindingFunction("OrvexEngine.GUIClip::INTERNAL_GetAbsoluteMousePosition", GUIClip_INTERNAL_GetAbsoluteMousePosition);
    RegisterBindingFunction("OrvexEngine.GUIClip::End", GUIClip_End);
    RegisterBindingFunction("OrvexEngine.GUIClip::EndThroughException", GUIClip_EndThroughException);
}

void RegisterOrvexEngineGUISettingsBindings()
{
    RegisterBindingFunction("OrvexEngine.GUISettings::Internal_GetCursorFlashSpeed", GUISettings_Internal_GetCursorFlashSpeed);
}

// The first parameter varies: Init, Cleanup and Internal_ApplyToCache take the managed wrapper,
// the two Draw functions an argument block, and the measuring and cursor position functions the
// bare record. A managed declaration has to match the kind its function expects.
void RegisterOrvexEngineGUIStyleBindings()
{
    RegisterBindingFunction("OrvexEngine.GUIStyle::Init", GUIStyle_Init);
    RegisterBindingFunction("OrvexEngine.GUIStyle::Cleanup", GUIStyle_Cleanup);
    RegisterBindingFunction("OrvexEngine.GUIStyle::Internal_ApplyToCache", GUIStyle_Internal_ApplyToCache);
    RegisterBindingFunction("OrvexEngine.GUIStyle::Internal_Draw", GUIStyle_Internal_Draw);
    RegisterBindingFunction("OrvexEngine.GUIStyle::Internal_DrawWithTextSelection", GUIStyle_Internal_DrawWithTextSelection);
    RegisterBindingFunction("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor", GUIStyle_INTERNAL_CALL_Internal_DrawCursor);
    RegisterBindingFunction("OrvexEngine.GUIStyle::Internal_CalcSize", GUIStyle_Internal_CalcSize);
    RegisterBindingFunction("OrvexEngine.GUIStyle::Internal_CalcHeight", GUIStyle_Internal_CalcHeight);
    RegisterBindingFunction("OrvexEngine.GUIStyle::Internal_CalcMinMaxWidth", GUIStyle_Internal_CalcMinMaxWidth);
    RegisterBindingFunction("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition", GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition);
    RegisterBindingFunction("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex", GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex);
    RegisterBindingFunction("OrvexEngine.GUIStyle::Internal_GetLineHeight", GUIStyle_Internal_GetLineHeight);
    RegisterBindingFunction("OrvexEngine.GUIStyle::SetDefaultFont", GUIStyle_SetDefaultFont);
    RegisterBindingFunction("OrvexEngine.GUIStyle::Internal_GetCursorFlashOffset", GUIStyle_Internal_GetCursorFlashOffset);
    RegisterBindingFunction("OrvexEngine.GUIStyle::Internal_AnyTouchesOnScreen", GUIStyle_Internal_AnyTouchesOnScreen);
}

void RegisterOrvexEngineGUIUtilityBindings()
{
    RegisterBindingFunction("OrvexEngine.GUIUtility::GetInGameWindowsIDList", GUIUtility_GetInGameWindowsIDList);
    RegisterBindingFunction("OrvexEngine.GUIUtility::Internal_LoadSkin", GUIUtility_Internal_LoadSkin);
    RegisterBindingFunction("OrvexEngine.GUIUtility::Internal_ExitGUI", GUIUtility_Internal_ExitGUI);
    RegisterBindingFunction("OrvexEngine.GUIUtility::UpdateUndoName", GUIUtility_UpdateUndoName);
    RegisterBindingFunction("OrvexEngine.GUIUtility::get_systemCopyBuffer", GUIUtility_get_systemCopyBuffer);
    RegisterBindingFunction("OrvexEngine.GUIUtility::set_systemCopyBuffer", GUIUtility_set_systemCopyBuffer);
    RegisterBindingFunction("OrvexEngine.GUIUtility::get_textFieldInput", GUIUtility_get_textFieldInput);
    RegisterBindingFunction("OrvexEngine.GUIUtility::set_textFieldInput", GUIUtility_set_textFieldInput);
    RegisterBindingFunction("OrvexEngine.GUIUtility::SetKeyboardScriptInstanceID", GUIUtility_SetKeyboardScriptInstanceID);
    RegisterBindingFunction("OrvexEngine.GUIUtility::CurrentScriptHasKeyboardFocus", GUIUtility_CurrentScriptHasKeyboardFocus);
    RegisterBindingFunction("OrvexEngine.GUIUtility::SetHasKeyboardControl", GUIUtility_SetHasKeyboardControl);
    RegisterBindingFunction("OrvexEngine.GUIUtility::GetKeyboardDirection", GUIUtility_GetKeyboardDirection);
    RegisterBindingFunction("OrvexEngine.GUIUtility::SetKeyboardDirection", GUIUtility_SetKeyboardDirection);
    RegisterBindingFunction("OrvexEngine.GUIUtility::GetMouseUsed", GUIUtility_GetMouseUsed);
    RegisterBindingFunction("OrvexEngine.GUIUtility::SetMouseUsed", GUIUtility_SetMouseUsed);
    RegisterBindingFunction("OrvexEngine.GUIUtility::SetDidGUIWindowsEatLastEvent", GUIUtility_SetDidGUIWindowsEatLastEvent);
}

// All three take the engine list's pointer as their first argument, not the managed IDList object,
// so the managed side must pass its pointer field.
void RegisterOrvexEngineIDListBindings()
{
    RegisterBindingFunction("OrvexEngine.IDList::ResetIdx", IDList_ResetIdx);
    RegisterBindingFunction("OrvexEngine.IDList::CalculateNextFromHintList", IDList_CalculateNextFromHintList);
    RegisterBindingFunction("OrvexEngine.IDList::Internal_SkipToControlID", IDList_Internal_SkipToControlID);
}
