using System;
using System.Collections.Generic;
using System.Globalization;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
    public enum EventType
    {
        MouseDown = 0,
        MouseUp = 1,
        MouseMove = 2,
        MouseDrag = 3,
        KeyDown = 4,
        KeyUp = 5,
        ScrollWheel = 6,
        Repaint = 7,
        Layout = 8,
        DragUpdated = 9,
        DragPerform = 10,
        Ignore = 11,
        Used = 12,
        ValidateCommand = 13,
        ExecuteCommand = 14,
        DragExited = 15,
    }

    [Flags]
    public enum EventModifiers
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 4,
        Command = 8,
        Numeric = 16,
        CapsLock = 32,
        FunctionKey = 64,
    }

    // The engine copies its event record over these fields, so their order and sizes
    // are the engine's (the command name is a pointer to an engine string).
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Event
    {
        int m_Type;
        Vector2 m_MousePosition;
        Vector2 m_Delta;
        int m_Button;
        int m_Modifiers;
        float m_Pressure;
        int m_ClickCount;
        char m_Character;
        ushort m_KeyCode;
        IntPtr m_CommandName;

        static Event s_Current;
        static Dictionary<string, int> s_KeyNames;

        public Event()
        {
        }

        public EventType rawType { get { return (EventType)m_Type; } }

        public EventType type
        {
            get
            {
                if (this != s_Current)
                    return (EventType)m_Type;
                if (!GUI.enabled)
                {
                    if (m_Type == 7 || m_Type == 8 || m_Type == 12)
                        return (EventType)m_Type;
                    return EventType.Ignore;
                }
                if (GUIClip.enabled)
                    return (EventType)m_Type;
                if (m_Type == 0 || m_Type == 1 || m_Type == 9 || m_Type == 10)
                    return EventType.Ignore;
                return (EventType)m_Type;
            }
            set { m_Type = (int)value; }
        }

        public EventType GetTypeForControl(int controlID)
        {
            int capture = GUIUtility.mouseCaptureControl;
            if (capture == 0)
                return type;
            if (m_Type <= 3)
            {
                if (!GUI.enabled)
                    return EventType.Ignore;
                if (GUIClip.enabled || capture == controlID)
                    return (EventType)m_Type;
                return EventType.Ignore;
            }
            if (m_Type <= 6)
            {
                if (!GUI.enabled)
                    return EventType.Ignore;
                if (GUIClip.enabled || capture == controlID || GUIUtility.keyboardControl == controlID)
                    return (EventType)m_Type;
                return EventType.Ignore;
            }
            return (EventType)m_Type;
        }

        public Vector2 mousePosition { get { return m_MousePosition; } set { m_MousePosition = value; } }
        public Vector2 delta { get { return m_Delta; } set { m_Delta = value; } }
        public EventModifiers modifiers { get { return (EventModifiers)m_Modifiers; } set { m_Modifiers = (int)value; } }
        public char character { get { return m_Character; } set { m_Character = value; } }
        public KeyCode keyCode { get { return (KeyCode)m_KeyCode; } set { m_KeyCode = (ushort)value; } }
        public bool shift { get { return (m_Modifiers & 1) != 0; } }

        public static Event current { get { return s_Current; } set { s_Current = value; } }

        public void Use() { m_Type = 12; }

        public bool isKey
        {
            get
            {
                EventType t = type;
                return t == EventType.KeyDown || t == EventType.KeyUp;
            }
        }

        public bool isMouse
        {
            get
            {
                int t = (int)type;
                return t >= 0 && t <= 3;
            }
        }

        // Key names by table entry: each entry's character, key code and what it does to the
        // function-key bit (1 sets it, -1 clears it, 0 leaves it).
        static readonly string[] s_KeyNameTexts = {
            "[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]",
            "[.]", "[/]", "[-]", "[+]", "[=]", "[equals]", "[enter]",
            "up", "down", "left", "right", "insert", "home", "end", "pgdn", "page up", "pageup", "page down",
            "backspace", "delete", "tab",
            "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13", "f14", "f15",
            "[esc]", "return", "space",
        };

        static void KeyTableEntry(int entry, out char character, out int keyCode, out int functionBit)
        {
            character = (char)0;
            functionBit = 0;
            if (entry <= 9)
            {
                character = (char)('0' + entry);
                keyCode = 256 + entry;
                return;
            }
            switch (entry)
            {
                case 10: character = '.'; keyCode = 266; return;
                case 11: character = '/'; keyCode = 267; return;
                case 12: character = '-'; keyCode = 269; return;
                case 13: character = '+'; keyCode = 270; return;
                case 14: case 15: character = '='; keyCode = 272; return;
                case 16: character = '\n'; keyCode = 271; return;
                case 17: keyCode = 273; functionBit = 1; return;
                case 18: keyCode = 274; functionBit = 1; return;
                case 19: keyCode = 276; functionBit = 1; return;
                case 20: keyCode = 275; functionBit = 1; return;
                case 21: keyCode = 277; functionBit = 1; return;
                case 22: keyCode = 278; functionBit = 1; return;
                case 23: keyCode = 279; functionBit = 1; return;
                case 24: keyCode = 281; functionBit = 1; return;
                case 25: case 26: keyCode = 280; functionBit = 1; return;
                case 27: keyCode = 281; functionBit = 1; return;
                case 28: keyCode = 8; functionBit = 1; return;
                case 29: keyCode = 127; functionBit = 1; return;
                case 30: keyCode = 9; return;
                case 46: keyCode = 27; return;
                case 47: character = '\n'; keyCode = 13; functionBit = -1; return;
                case 48: character = ' '; keyCode = 32; functionBit = -1; return;
            }
            // Function keys f1 to f15.
            keyCode = 282 + (entry - 31);
            functionBit = 1;
        }

        public static Event KeyEventFromString(string key)
        {
            Event evt = new Event();
            evt.m_Type = 4;
            if (key == null || key.Length == 0)
                return evt;
            int start = 0;
            bool prefix = true;
            while (prefix && start < key.Length)
            {
                switch (key[start])
                {
                    case '&': evt.m_Modifiers |= 4; start++; break;
                    case '^': evt.m_Modifiers |= 2; start++; break;
                    case '%': evt.m_Modifiers |= 8; start++; break;
                    case '#': evt.m_Modifiers |= 1; start++; break;
                    default: prefix = false; break;
                }
            }
            string name = key.Substring(start, key.Length - start).ToLower(CultureInfo.CurrentCulture);
            if (s_KeyNames == null)
            {
                s_KeyNames = new Dictionary<string, int>(s_KeyNameTexts.Length);
                for (int i = 0; i < s_KeyNameTexts.Length; i++)
                    s_KeyNames[s_KeyNameTexts[i]] = i;
            }
            int entry;
            if (s_KeyNames.TryGetValue(name, out entry))
            {
                char character;
                int code;
                int functionBit;
                KeyTableEntry(entry, out character, out code, out functionBit);
                evt.m_Character = character;
                evt.m_KeyCode = (ushort)code;
                if (functionBit > 0)
                    evt.m_Modifiers |= 64;
                else if (functionBit < 0)
                    evt.m_Modifiers &= ~64;
                return evt;
            }
            if (name.Length == 1)
            {
                evt.m_Character = name[0];
                evt.m_KeyCode = (ushort)name[0];
                if (evt.m_Modifiers != 0)
                    evt.m_Character = (char)0;
                return evt;
            }
            evt.m_KeyCode = KeyCodeFromName(name);
            return evt;
        }

        // A name or number that is no key code, or does not fit the 16-bit field, logs and gives 0.
        static ushort KeyCodeFromName(string name)
        {
            long code = -1;
            try
            {
                code = (long)(int)(KeyCode)Enum.Parse(typeof(KeyCode), name, true);
            }
            catch (ArgumentException) { }
            catch (OverflowException) { }
            if (code < 0 || code > ushort.MaxValue)
            {
                Debug.LogError("Unable to find key name that matches '" + name + "'");
                return 0;
            }
            return (ushort)code;
        }

        public override int GetHashCode()
        {
            int h = 1;
            if (isKey)
                h = (int)m_KeyCode;
            else if (isMouse)
                h = m_MousePosition.GetHashCode();
            return (h * 37) | m_Modifiers;
        }

        public override bool Equals(object obj)
        {
            if (obj == null)
                return false;
            if (ReferenceEquals(this, obj))
                return true;
            if (obj.GetType() != GetType())
                return false;
            Event other = (Event)obj;
            if (type != other.type || m_Modifiers != other.m_Modifiers)
                return false;
            if (isKey)
                return m_KeyCode == other.m_KeyCode && m_Modifiers == other.m_Modifiers;
            if (isMouse)
                return m_MousePosition == other.m_MousePosition;
            return false;
        }

        public override string ToString()
        {
            if (isKey)
            {
                if (m_Character == 0)
                    return String.Format("Event:{0}   Character:\\0   Modifiers:{1}   KeyCode:{2}", type, modifiers, keyCode);
                return "Event:" + type + "   Character:" + (int)m_Character + "   Modifiers:" + modifiers + "   KeyCode:" + keyCode;
            }
            if (isMouse)
                return String.Format("Event: {0}   Position: {1} Modifiers: {2}", type, m_MousePosition, modifiers);
            return "Event: " + type;
        }
    }
}
