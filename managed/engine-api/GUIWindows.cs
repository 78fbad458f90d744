using System;
using System.Collections;

namespace OrvexEngine
{
    public sealed partial class GUI
    {
        public delegate void WindowFunction(int id);

        // A window remembered between declarations: drawn above the ordinary controls,
        // dragged, focused, and run inside its own clip and layout.
        internal sealed class GUIWindow : IComparable
        {
            public int id;
            public Rect rect;
            public int depth;
            public float opacity = 1;
            public GUIStyle style;
            public GUIControlContent title = new GUIControlContent();
            public WindowFunction func;
            public GUISkin skin;
            public Color color, backgroundColor, contentColor;
            public Matrix4x4 matrix;
            public bool enabled;
            public bool used;
            public bool moved;
            public bool fixedLayoutSize;
            public int hint;

            internal static GUIWindow current;

            public GUIWindow(int id)
            {
                this.id = id;
                hint = ("Window" + id).GetHashCode();
                depth = GUI.CurrentWindowTable().Count;
            }

            public void Do()
            {
                GUIUtility.GetControlID(hint, 2);
                current = this;
                GUIClip.Push(rect);
                GUIStyle.drawKeyboardFocus = GUI.focusedWindowID == id;
                try
                {
                    func(id);
                }
                finally
                {
                    GUIStyle.drawKeyboardFocus = true;
                    GUIClip.Pop(Event.current, (int)Event.current.type);
                    current = null;
                }
            }

            public void LoadState()
            {
                GUI.color = color;
                GUI.backgroundColor = backgroundColor;
                GUI.contentColor = contentColor;
                GUI.matrix = matrix;
                GUI.skin = skin;
                GUI.enabled = enabled;
            }

            public int CompareTo(object other)
            {
                return depth - ((GUIWindow)other).depth;
            }
        }

        internal sealed class GUIWindowTable
        {
            public Hashtable windows = new Hashtable();

            public int Count { get { return windows.Count; } }

            public GUIWindow FindWindow(int windowID)
            {
                GUIWindow window = (GUIWindow)windows[windowID];
                if (window == null)
                    Debug.LogError("Window " + windowID + " not found");
                return window;
            }
        }

        internal sealed class GUIWindowDragState
        {
            public Vector2 grabOffset = new Vector2(0, 0);
            public Rect startRect = new Rect(0, 0, 0, 0);
        }

        static GUIWindowTable s_CurrentWindowTable;
        static Hashtable s_EditorWindowTables;

        internal static GUIWindowTable CurrentWindowTable()
        {
            if (s_CurrentWindowTable == null)
            {
                if (defaultWindowTable == null)
                    defaultWindowTable = new GUIWindowTable();
                s_CurrentWindowTable = defaultWindowTable;
            }
            return s_CurrentWindowTable;
        }

        internal static int CurrentWindowID()
        {
            return GUIWindow.current != null ? GUIWindow.current.id : -1;
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text) { GUIUtility.RequireGUIPass(); return WindowControl(id, clientRect, func, GUIControlContent.Temp(text), s_Skin.window, true); }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image) { GUIUtility.RequireGUIPass(); return WindowControl(id, clientRect, func, GUIControlContent.Temp(image), s_Skin.window, true); }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIControlContent content) { GUIUtility.RequireGUIPass(); return WindowControl(id, clientRect, func, content, s_Skin.window, true); }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style) { GUIUtility.RequireGUIPass(); return WindowControl(id, clientRect, func, GUIControlContent.Temp(text), style, true); }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image, GUIStyle style) { GUIUtility.RequireGUIPass(); return WindowControl(id, clientRect, func, GUIControlContent.Temp(image), style, true); }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIControlContent title, GUIStyle style) { GUIUtility.RequireGUIPass(); return WindowControl(id, clientRect, func, title, style, true); }

        static Rect WindowControl(int id, Rect position, WindowFunction func, GUIControlContent title, GUIStyle style, bool forceRect)
        {
            GUIUtility.RequireGUIPass();
            GUIWindowTable table = CurrentWindowTable();
            GUIWindow window = (GUIWindow)table.windows[id];
            if (window == null)
            {
                window = new GUIWindow(id);
                table.windows[id] = window;
                windowOrderChanged = true;
            }
            if (!window.moved)
                window.rect = position;
            window.moved = false;
            window.opacity = 1;
            window.style = style;
            window.title.text = title.text;
            window.title.image = title.image;
            window.title.tooltip = title.tooltip;
            window.func = func;
            window.fixedLayoutSize = forceRect;
            window.used = true;
            window.enabled = s_Enabled;
            window.color = s_Color;
            window.backgroundColor = s_BackgroundColor;
            window.matrix = matrix;
            window.skin = s_Skin;
            window.contentColor = s_ContentColor;
            return window.rect;
        }

        public static void DragWindow()
        {
            DragWindow(new Rect(0, 0, 10000, 10000));
        }

        public static void DragWindow(Rect position)
        {
            GUIUtility.RequireGUIPass();
            GUIWindow window = GUIWindow.current;
            if (window == null)
            {
                Debug.LogError("Dragging windows is only possible from inside a window function");
                return;
            }
            int id = GUIUtility.GetControlID(2);
            GUIWindowDragState state = (GUIWindowDragState)GUIUtility.StateObjectFor(typeof(GUIWindowDragState), id + 100);
            Event evt = Event.current;
            switch (evt.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(evt.mousePosition) && GUIUtility.mouseCaptureControl == 0)
                    {
                        GUIUtility.mouseCaptureControl = id;
                        evt.Use();
                        state.grabOffset = GUIClip.absoluteMousePosition - (Vector2)window.matrix.TransformPoint(new Vector3(window.rect.x, window.rect.y, 0));
                        state.startRect = window.rect;
                    }
                    break;
                case EventType.MouseDrag:
                    if (GUIUtility.mouseCaptureControl == id)
                    {
                        Vector2 corner = window.matrix.inverse.TransformPoint(GUIClip.absoluteMousePosition - state.grabOffset);
                        window.rect = new Rect(corner.x, corner.y, state.startRect.width, state.startRect.height);
                        window.moved = true;
                        evt.Use();
                    }
                    break;
                case EventType.MouseUp:
                    if (GUIUtility.mouseCaptureControl == id)
                    {
                        GUIUtility.mouseCaptureControl = 0;
                        evt.Use();
                    }
                    break;
            }
        }

        public static void FocusWindow(int windowID)
        {
            GUIUtility.RequireGUIPass();
            focusedWindowID = windowID;
        }

        public static void UnfocusWindow()
        {
            GUIUtility.RequireGUIPass();
            focusedWindowID = -1;
        }

        public static void BringWindowToFront(int windowID)
        {
            GUIUtility.RequireGUIPass();
            GUIWindow window = CurrentWindowTable().FindWindow(windowID);
            if (window == null)
                return;
            int min = 0;
            foreach (GUIWindow other in CurrentWindowTable().windows.Values)
                if (other.depth < min)
                    min = other.depth;
            window.depth = min - 1;
            windowOrderChanged = true;
        }

        public static void BringWindowToBack(int windowID)
        {
            GUIUtility.RequireGUIPass();
            GUIWindow window = CurrentWindowTable().FindWindow(windowID);
            if (window == null)
                return;
            int max = 0;
            foreach (GUIWindow other in CurrentWindowTable().windows.Values)
                if (other.depth > max)
                    max = other.depth;
            window.depth = max + 1;
            windowOrderChanged = true;
        }

        internal static ArrayList SortedWindows()
        {
            ArrayList sorted = new ArrayList(CurrentWindowTable().windows.Values);
            sorted.Sort();
            return sorted;
        }

        internal static GUIWindow WindowUnderMouse()
        {
            foreach (GUIWindow window in SortedWindows())
            {
                matrix = window.matrix;
                if (window.rect.Contains(Event.current.mousePosition))
                    return window;
            }
            return null;
        }

        static void RunWindowWithItsList(GUIWindow window, IDList idList)
        {
            GUIUtility.SelectIDList(idList, window.id, true, false, true);
            window.Do();
        }

        static void BeginWindows(int skinMode, IDList idList, int editorWindowInstanceID)
        {
            GUILayoutUtility.LayoutCache layout = GUILayoutUtility.current;
            GUIAutoLayoutGroup topLevel = layout.topLevel;
            System.Collections.Generic.Stack<GUIAutoLayoutGroup> groups = layout.layoutGroups;
            GUIAutoLayoutGroup windows = layout.windows;
            Matrix4x4 savedMatrix = matrix;
            if (editorWindowInstanceID != 0)
            {
                if (s_EditorWindowTables == null)
                    s_EditorWindowTables = new Hashtable();
                GUIWindowTable table = (GUIWindowTable)s_EditorWindowTables[editorWindowInstanceID];
                if (table == null)
                {
                    table = new GUIWindowTable();
                    s_EditorWindowTables[editorWindowInstanceID] = table;
                }
                s_CurrentWindowTable = table;
            }
            else
            {
                if (defaultWindowTable == null)
                    defaultWindowTable = new GUIWindowTable();
                s_CurrentWindowTable = defaultWindowTable;
            }
            Event evt = Event.current;
            GUIWindow chosen = null;
            switch (evt.type)
            {
                case EventType.Layout:
                    foreach (GUIWindow window in CurrentWindowTable().windows.Values)
                        window.used = false;
                    break;
                case EventType.MouseDown:
                    focusedWindowID = -1;
                    foreach (GUIWindow window in SortedWindows())
                    {
                        matrix = window.matrix;
                        if (window.rect.Contains(evt.mousePosition))
                        {
                            focusedWindowID = window.id;
                            window.depth = -1;
                            chosen = window;
                            break;
                        }
                    }
                    if (chosen != null || windowOrderChanged)
                    {
                        int depth = 0;
                        foreach (GUIWindow window in SortedWindows())
                            window.depth = depth++;
                        windowOrderChanged = false;
                    }
                    break;
                case EventType.MouseUp:
                case EventType.MouseDrag:
                    chosen = GUIUtility.mouseCaptureControl == 0 ? WindowUnderMouse() : (GUIWindow)CurrentWindowTable().windows[focusedWindowID];
                    break;
                case EventType.DragUpdated:
                case EventType.DragPerform:
                case EventType.DragExited:
                    chosen = WindowUnderMouse();
                    break;
                case EventType.Repaint:
                    return;
                default:
                    chosen = (GUIWindow)CurrentWindowTable().windows[focusedWindowID];
                    break;
            }
            if (chosen != null)
            {
                IDList mainList = GUIUtility.currentIDList;
                chosen.LoadState();
                RunWindowWithItsList(chosen, idList);
                GUIUtility.SelectIDList(mainList, GUIUtility.scriptInstanceID, false, false, false);
                GUIUtility.SetDidGUIWindowsEatLastEvent(true);
            }
            matrix = savedMatrix;
            layout.topLevel = topLevel;
            layout.layoutGroups = groups;
            layout.windows = windows;
        }

        internal static void EndWindows(IDList idList)
        {
            GUILayoutUtility.LayoutCache layout = GUILayoutUtility.current;
            GUIAutoLayoutGroup topLevel = layout.topLevel;
            System.Collections.Generic.Stack<GUIAutoLayoutGroup> groups = layout.layoutGroups;
            GUIAutoLayoutGroup windows = layout.windows;
            ResetPassState();
            IDList mainList = GUIUtility.currentIDList;
            Event evt = Event.current;
            if (evt.type == EventType.Repaint)
            {
                ArrayList sorted = SortedWindows();
                for (int i = sorted.Count - 1; i >= 0; i--)
                {
                    GUIWindow window = (GUIWindow)sorted[i];
                    window.LoadState();
                    bool inside = window.rect.Contains(evt.mousePosition);
                    if (!ReferenceEquals(window.style, GUIStyle.none))
                        window.style.Draw(window.rect, window.title, inside, false, window.id == focusedWindowID, false);
                    if (inside)
                        GUIUtility.mouseConsumed = true;
                    RunWindowWithItsList(window, idList);
                }
                GUIUtility.SelectIDList(mainList, GUIUtility.scriptInstanceID, false, false, false);
            }
            else if (evt.type == EventType.Layout)
            {
                Hashtable kept = new Hashtable();
                foreach (GUIWindow window in CurrentWindowTable().windows.Values)
                {
                    if (!window.used)
                        continue;
                    GUIAutoLayoutOption[] options = window.fixedLayoutSize
                        ? new GUIAutoLayoutOption[] { GUIAutoLayout.Width(window.rect.width), GUIAutoLayout.Height(window.rect.height) }
                        : null;
                    GUILayoutUtility.BeginWindow(window.id, window.style, options);
                    window.LoadState();
                    RunWindowWithItsList(window, idList);
                    GUILayoutUtility.Layout();
                    kept[window.id] = window;
                }
                GUIUtility.SelectIDList(mainList, GUIUtility.scriptInstanceID, false, false, false);
                CurrentWindowTable().windows = kept;
            }
            layout.topLevel = topLevel;
            layout.layoutGroups = groups;
            layout.windows = windows;
        }
    }
}
