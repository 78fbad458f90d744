namespace tessmar.events
{
    public delegate void SwfEventHandler(CEvent e);

    public static class EventPhase
    {
        public static int AtOrigin = 2;
        public static int Bubbling = 3;
    }

    public class CEvent
    {
        public SwfEventDispatcher currentObject;
        public SwfEventDispatcher originObject;
        public string type;
        public int phase;
        public bool bubbles;
        public bool cancelable;
        public bool propagationStopped;
        public bool immediateStop;

        public static string frameTick;
        public static string stageResized;
        public static string loadCompleted;
        public static string textEdited;
        public static string stageJoined;
        public static string stageLeft;

        static CEvent()
        {
            frameTick = SwfEventNames.FrameTick;
            stageResized = SwfEventNames.StageResized;
            loadCompleted = SwfEventNames.LoadCompleted;
            textEdited = SwfEventNames.TextEdited;
            stageJoined = SwfEventNames.StageJoined;
            stageLeft = SwfEventNames.StageLeft;
        }

        public CEvent(string type) : this(type, false, false) {}

        public CEvent(string type, bool bubbles, bool cancelable)
        {
            this.type = type;
            this.bubbles = bubbles;
            this.cancelable = cancelable;
        }

        public string Type { get { return type; } }
        public bool Bubbles { get { return bubbles; } }
        public bool PropagationStopped { get { return propagationStopped; } }
        public bool ImmediateStop { get { return immediateStop; } }
    }

    public class SwfFocusEvent : CEvent
    {
        public static string focusLost = SwfEventNames.FocusLost;
        public static string focusGained = SwfEventNames.FocusGained;

        public SwfFocusEvent(string type) : base(type) {}
        public SwfFocusEvent(string type, bool bubbles, bool cancelable) : base(type, bubbles, cancelable) {}
    }

    public class SwfCharacterEvent : CEvent
    {
        public static string characterTyped = SwfEventNames.CharacterTyped;
        public static string characterDeleted = SwfEventNames.CharacterDeleted;

        public string character;

        public SwfCharacterEvent(string type) : base(type) {}
        public SwfCharacterEvent(string type, bool bubbles, bool cancelable) : base(type, bubbles, cancelable) {}
    }

    public class SwfPointerEvent : CEvent
    {
        public static string pointerClick = SwfEventNames.PointerClick;
        public static string pointerDown = SwfEventNames.PointerDown;
        public static string pointerUp = SwfEventNames.PointerUp;
        public static string pointerMove = SwfEventNames.PointerMove;
        public static string pointerOver = SwfEventNames.PointerOver;
        public static string pointerOut = SwfEventNames.PointerOut;

        public float pointerStageX;
        public float pointerStageY;
        public OrvexEngine.Vector3 worldPoint;

        public SwfPointerEvent(string type) : base(type) {}
        public SwfPointerEvent(string type, bool bubbles, bool cancelable) : base(type, bubbles, cancelable) {}
    }

    public class SwfLayoutEvent : CEvent
    {
        public static string layoutChanged = SwfEventNames.LayoutChanged;

        public SwfLayoutEvent() : base(layoutChanged) {}
    }

    public class SwfDataEvent : CEvent
    {
        public static string dataReceived = SwfEventNames.DataReceived;

        public string text;

        public SwfDataEvent(string type) : base(type) {}
        public SwfDataEvent(string type, bool bubbles, bool cancelable) : base(type, bubbles, cancelable) {}
    }

    public class SwfLoadErrorEvent : SwfDataEvent
    {
        public static string loadFailed = SwfEventNames.LoadFailed;

        public int errorCode;

        public SwfLoadErrorEvent(string type) : base(type) {}
        public SwfLoadErrorEvent(string type, bool bubbles, bool cancelable) : base(type, bubbles, cancelable) {}
    }
}
