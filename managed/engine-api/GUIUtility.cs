using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
    // Unwinds a GUI callback quietly: the pass ends as if the callback had returned.
    public sealed class ExitGUIException : Exception
    {
        public ExitGUIException()
        {
        }
    }

    // An exception of the GUI with the plain exception's result code.
    public sealed class LeaveGUIException : Exception
    {
        public LeaveGUIException()
        {
            HResult = unchecked((int)0x80131500);
        }
    }

    // What a per-control state object hears when its control gains or loses keyboard focus.
    internal interface IKeyboardFocusHandler
    {
        void OnFocusGained();
        void OnFocusLost();
    }

    // The managed handle of an engine control-ID list (one per script and one for the in-game
    // windows): IDs from hints, the tab order of a key-down pass and per-control state objects.
    // The engine writes the list's address into the first field.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class IDList
    {
        internal IntPtr nativeList;
        internal List<object> tabOrder;

        static Hashtable stateObjects = new Hashtable();
        internal static Hashtable focusRequests = new Hashtable();
        internal static object pendingFocusKey = null;

        // A focus request recorded for a named control.
        internal sealed class FocusRecord
        {
            public int windowID;
            public int controlID;
            public int instanceID;

            public FocusRecord(int controlID)
            {
                this.controlID = controlID;
                instanceID = GUIUtility.scriptInstanceID;
                windowID = GUI.CurrentWindowID();
            }

            public void ReapplyFocus()
            {
                GUIUtility.AssignKeyboardFocus(controlID);
                GUI.focusedWindowID = windowID;
                GUIUtility.SetKeyboardScriptInstanceID(instanceID);
            }
        }

        public IDList()
        {
            tabOrder = new List<object>();
        }

        internal int NextControlID(int hint, int focusType)
        {
            return NextControlID(hint, focusType, GUIUtility.noRect);
        }

        internal int NextControlID(int hint, int focusType, Rect position)
        {
            Event evt = Event.current;
            if (evt.type == EventType.Used)
                return -1;
            int id = CalculateNextFromHintList(nativeList, hint);
            if (pendingFocusKey != null)
            {
                focusRequests[pendingFocusKey] = new FocusRecord(id);
                pendingFocusKey = null;
            }
            if (evt.type == EventType.Layout || evt.rawType != EventType.KeyDown || !GUI.enabled)
                return id;
            if (GUIUtility.AcceptsKeyboardFocus(focusType))
            {
                tabOrder.Add(id);
                GUIUtility.AdvanceTabSearch(id);
            }
            if (position != GUIUtility.noRect)
            {
                if (id == GUIUtility.keyboardControl)
                    GUIUtility.focusScrollView = GUI.TopScrollViewState();
                GUIUtility.controlRects[id] = position;
            }
            return id;
        }

        internal void BeginPass(bool resetTabOrder)
        {
            if (nativeList == IntPtr.Zero)
                Debug.LogError("No IDList");
            if (tabOrder == null)
                Debug.LogError("No tab order.");
            ResetIdx(nativeList);
            if (resetTabOrder && tabOrder != null)
                tabOrder.Clear();
        }

        internal void SkipToControlID(int id)
        {
            Internal_SkipToControlID(nativeList, id);
        }

        internal object StateObjectFor(Type t, int controlID)
        {
            object o = stateObjects[controlID];
            if (o == null || o.GetType() != t)
            {
                o = Activator.CreateInstance(t);
                stateObjects[controlID] = o;
            }
            return o;
        }

        internal object FindStateObject(Type t, int controlID)
        {
            object o = stateObjects[controlID];
            return o != null && t.IsInstanceOfType(o) ? o : null;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ResetIdx(IntPtr list);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int CalculateNextFromHintList(IntPtr list, int hint);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SkipToControlID(IntPtr list, int id);
    }

    // The shared interaction state of the immediate-mode GUI and the entry points that the
    // engine calls by name around every script's GUI callback.
    public sealed class GUIUtility
    {
        internal static readonly Rect noRect = new Rect(0, 0, 1, 1);
        internal static Hashtable controlRects = new Hashtable();
        internal static object focusScrollView;

        internal static int skinIndex;
        internal static int scriptInstanceIDField;
        static IDList pendingIDList;
        static int autoLayoutOn;
        internal static bool inGUIPass;
        internal static IDList currentIDList;
        internal static Vector2 screenOffset;

        static int s_MouseCaptureControl;
        static int s_KeyboardControl;

        // Tab search: 0 idle, 1 before the focused control, 2 at it, 3 past it.
        internal static int tabSearchState;
        internal static int tabFirst, tabPrevious, tabNext, tabLast;

        public static int mouseCaptureControl
        {
            get { return s_MouseCaptureControl; }
            set { s_MouseCaptureControl = value; }
        }

        public static int keyboardControl
        {
            get { return s_KeyboardControl; }
            set { TakeKeyboardControl(value); }
        }

        public static bool mouseCaptured { get { return s_MouseCaptureControl != 0; } }
        public static int focusedControlID { get { return s_KeyboardControl; } }
        public static int scriptInstanceID { get { return scriptInstanceIDField; } }

        public static bool mouseConsumed
        {
            get { return GetMouseUsed(); }
            set { SetMouseUsed(value); }
        }

        internal static void TakeKeyboardControl(int id)
        {
            AssignKeyboardFocus(id);
        }

        // Engine entry points (found by name).
        static void Internal_SetKeyboardControl(int id)
        {
            s_KeyboardControl = id;
        }

        static int Internal_GetKeyboardControl()
        {
            return s_KeyboardControl;
        }

        public static int GetControlID(int hint, int focus) { return currentIDList.NextControlID(hint, focus); }
        public static int GetControlID(int focus) { return GetControlID(0, focus); }
        public static int GetControlID(GUIControlContent contents, int focus) { return GetControlID(contents.hash, focus); }
        public static int GetControlID(int focus, Rect position) { return GetControlID(0, focus, position); }
        public static int GetControlID(int hint, int focus, Rect position) { return currentIDList.NextControlID(hint, focus, position); }
        public static int GetControlID(GUIControlContent contents, int focus, Rect position) { return GetControlID(contents.hash, focus, position); }

        public static object StateObjectFor(Type t, int controlID) { return currentIDList.StateObjectFor(t, controlID); }
        public static object ExistingStateObject(Type t, int controlID) { return currentIDList.FindStateObject(t, controlID); }
        public static void SkipToControlID(int id) { currentIDList.SkipToControlID(id); }

        static void SetBeginGUIArguments(Event evt, int skinIndex, int instanceID, int autoLayoutOn, IDList idList)
        {
            Event.current = evt;
            GUIUtility.skinIndex = skinIndex;
            scriptInstanceIDField = instanceID;
            GUIUtility.autoLayoutOn = autoLayoutOn;
            pendingIDList = idList;
        }

        static void BeginGUI()
        {
            inGUIPass = true;
            GUI.skin = null;
            // Only the windows' resets within a pass carry the previous tooltip on: a pass
            // starts without one, so a control no longer drawn stops giving its tooltip.
            GUI.previousTooltip = "";
            GUI.ResetPassState();
            GUIClip.Begin(Event.current, (int)Event.current.type);
            SelectIDList(pendingIDList, scriptInstanceIDField, false, Event.current.type == EventType.Layout, true);
            if (autoLayoutOn != 0)
                GUILayoutUtility.Begin(scriptInstanceIDField);
            GUI.changed = false;
        }

        static void EndGUI(bool runLayout, bool endWindows, IDList idList)
        {
            try
            {
                currentIDList = idList;
                if (runLayout && Event.current.type == EventType.Layout)
                    GUILayoutUtility.Layout();
                if (endWindows)
                    GUI.EndWindows(GetInGameWindowsIDList());
                SelectIDList(idList, scriptInstanceIDField, false, false, true);
                GUIClip.End((int)Event.current.type);
            }
            finally
            {
                Event.current = null;
                Internal_ExitGUI();
                inGUIPass = false;
                currentIDList = null;
            }
        }

        static bool EndGUIFromException(object exception)
        {
            Exception e = exception as Exception;
            if (e == null)
                return false;
            if (!(e is ExitGUIException) && !(e.InnerException is ExitGUIException))
                return false;
            try
            {
                GUIClip.EndThroughException();
            }
            finally
            {
                Internal_ExitGUI();
                inGUIPass = false;
                currentIDList = null;
            }
            return true;
        }

        // The ID list and layout cache of a script or window become current; a new pass resets the list.
        internal static void SelectIDList(IDList idList, int id, bool isWindow, bool isLayout, bool begin)
        {
            currentIDList = idList;
            if (isWindow)
                GUILayoutUtility.SelectLayoutCache(id, true);
            else
                GUILayoutUtility.SelectLayoutCache(id, false);
            if (begin && currentIDList != null)
                currentIDList.BeginPass(isLayout);
        }

        // The engine's tab-key search over every script's controls.
        static void BeginTabControlSearch()
        {
            ResetKeyboardNavigation();
        }

        static void EndTabControlSearch(int direction)
        {
            MoveKeyboardFocus(direction);
            tabSearchState = 0;
        }

        internal static void RequireGUIPass()
        {
            if (!inGUIPass)
                throw new ArgumentException("You can only call GUI functions from inside OnGUI.");
        }

        public static void AbortGUIPass()
        {
            throw new ExitGUIException();
        }

        internal static GUISkin SkinForCurrentMode()
        {
            return BuiltinSkinByMode(skinIndex);
        }

        internal static GUISkin BuiltinSkinByMode(int skin)
        {
            return Internal_LoadSkin(skin, typeof(GUISkin)) as GUISkin;
        }

        internal static void AssignKeyboardFocus(int id)
        {
            IKeyboardFocusHandler lost = FindFocusHandler(s_KeyboardControl);
            if (lost != null)
                lost.OnFocusLost();
            s_KeyboardControl = id;
            SetKeyboardScriptInstanceID(scriptInstanceIDField);
            IKeyboardFocusHandler gained = FindFocusHandler(id);
            if (gained != null)
                gained.OnFocusGained();
        }

        static IKeyboardFocusHandler FindFocusHandler(int id)
        {
            if (currentIDList == null || id == 0)
                return null;
            return currentIDList.FindStateObject(typeof(IKeyboardFocusHandler), id) as IKeyboardFocusHandler;
        }

        public static void StepKeyboardFocus(bool forward)
        {
            int before = s_KeyboardControl;
            NextFocusInTabOrder(before, forward, true);
            if (s_KeyboardControl != before && controlRects[s_KeyboardControl] != null && focusScrollView != null)
                ((GUI.GUIScrollState)focusScrollView).ScrollTo((Rect)controlRects[s_KeyboardControl]);
        }

        public static void ProcessTabKey()
        {
            Event evt = Event.current;
            if (evt.type != EventType.KeyDown || evt.keyCode != KeyCode.Tab)
                return;
            int index = currentIDList.tabOrder.IndexOf(s_KeyboardControl);
            if (index >= 0)
                NextFocusInTabOrder((int)currentIDList.tabOrder[index], !evt.shift, false);
        }

        internal static void NextFocusInTabOrder(int id, bool forward, bool leaveScript)
        {
            List<object> list = currentIDList.tabOrder;
            int n = list.Count;
            int i = list.IndexOf(id);
            if (i < 0)
                i = n;
            if (id == -1)
                i = forward ? -1 : n;
            int j = forward ? i + 1 : i - 1;
            if (j >= n)
            {
                if (leaveScript)
                    SetKeyboardDirection(1);
                else if (n > 0)
                    AssignKeyboardFocus((int)list[0]);
            }
            else if (j < 0)
            {
                if (leaveScript)
                    SetKeyboardDirection(-1);
                else if (n > 0)
                    AssignKeyboardFocus((int)list[n - 1]);
            }
            else
                AssignKeyboardFocus((int)list[j]);
        }

        internal static bool AcceptsKeyboardFocus(int focusType)
        {
            return focusType != 0 && focusType != 2;
        }

        public static void ForgetControlRects()
        {
            controlRects.Clear();
            focusScrollView = null;
        }

        internal static void AdvanceTabSearch(int id)
        {
            if (tabSearchState == 0)
                return;
            if (tabSearchState == 1)
            {
                if (tabFirst == 0)
                    tabFirst = id;
                if (id == s_KeyboardControl)
                    tabSearchState = 2;
                else
                    tabPrevious = id;
            }
            else if (tabSearchState == 2)
            {
                tabNext = id;
                tabSearchState = 3;
            }
            // Every focusable control may be the last one: backward focus wraps to it.
            tabLast = id;
        }

        public static void ResetKeyboardNavigation()
        {
            tabFirst = tabPrevious = tabNext = tabLast = 0;
            tabSearchState = 1;
        }

        public static void MoveKeyboardFocus(int direction)
        {
            if (tabSearchState == 0)
            {
                Debug.LogError(String.Format("Keyboard focus moved ({0}) before the navigation was reset", direction));
                return;
            }
            if (direction == 1)
            {
                if (tabSearchState == 1 || tabSearchState == 2)
                    Internal_SetKeyboardControl(tabFirst);
                else if (tabSearchState == 3)
                    Internal_SetKeyboardControl(tabNext);
                else
                    Debug.Log("Unexpected keyboard navigation state " + tabSearchState);
            }
            else if (direction == -1)
            {
                if (tabSearchState == 1)
                    Internal_SetKeyboardControl(tabLast);
                else if (tabSearchState == 2 || tabSearchState == 3)
                    Internal_SetKeyboardControl(tabPrevious != 0 ? tabPrevious : tabLast);
                else
                    Debug.Log("Unexpected keyboard navigation state " + tabSearchState);
            }
        }

        public static void NameNextControl(string name)
        {
            IDList.pendingFocusKey = name;
        }

        public static void FocusNamedControl(string name)
        {
            IDList.FocusRecord record = IDList.focusRequests[name] as IDList.FocusRecord;
            if (record != null && record.controlID != s_KeyboardControl)
                record.ReapplyFocus();
        }

        public static string FocusedControlName()
        {
            if (s_KeyboardControl < 0)
                return "";
            foreach (DictionaryEntry entry in IDList.focusRequests)
            {
                IDList.FocusRecord record = (IDList.FocusRecord)entry.Value;
                if (record.controlID == s_KeyboardControl)
                    return entry.Key as string ?? "";
            }
            return "";
        }

        public static Vector2 GuiPointToScreen(Vector2 guiPoint)
        {
            return GUIClip.Unclip(guiPoint) + screenOffset;
        }

        public static Vector2 ScreenPointToGui(Vector2 screenPoint)
        {
            return GUIClip.Clip(screenPoint) - screenOffset;
        }

        public static void RotateGuiAboutPoint(float angle, Vector2 pivotPoint)
        {
            Matrix4x4 m = GUI.matrix;
            GUI.matrix = Matrix4x4.identity;
            Vector2 p = GUIClip.Unclip(pivotPoint);
            Matrix4x4 rotate = Matrix4x4.TRS(p, Quaternion.FromEulerDegrees(0, 0, angle), Vector3.one) * Matrix4x4.TRS(-p, Quaternion.identity, Vector3.one);
            GUI.matrix = rotate * m;
        }

        public static void ScaleGuiAboutPoint(Vector2 scale, Vector2 pivotPoint)
        {
            Matrix4x4 m = GUI.matrix;
            Vector2 p = GUIClip.Unclip(pivotPoint);
            Matrix4x4 scaled = Matrix4x4.TRS(p, Quaternion.identity, new Vector3(scale.x, scale.y, 1)) * Matrix4x4.TRS(-p, Quaternion.identity, Vector3.one);
            GUI.matrix = scaled * m;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern IDList GetInGameWindowsIDList();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern object Internal_LoadSkin(int skinNo, Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_ExitGUI();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void UpdateUndoName();

        public static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern bool textFieldInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetKeyboardScriptInstanceID(int id);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool CurrentScriptHasKeyboardFocus();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetHasKeyboardControl(bool hasKeyboardControl, int id);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetKeyboardDirection();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetKeyboardDirection(int direction);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool GetMouseUsed();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetMouseUsed(bool used);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetDidGUIWindowsEatLastEvent(bool value);
    }
}
