using OrvexEngine;
using tessmar.events;

namespace tessmar.display
{
    public static class StageInputFlags
    {
        public static int Pointer;
        public static int Text;

        static StageInputFlags()
        {
            Pointer = 1;
            Text = 2;
        }
    }

    // The top of a display tree: pointer position, focus, stage size and input bits.
    public class DisplayStage : DisplayContainer
    {
        public DisplayObject pointerTarget;
        public MonoBehaviour owner;
        DisplayObject focusObject;
        public Vector2 pointerPosition;
        public Vector2 screenSize;
        public Vector2 stageSize;
        public bool maskingEnabled;
        public int inputFlags;

        // Ticks under way (a set-up must not put back a stage in the middle of one).
        internal int ticking;

        public DisplayStage() { SetNewStageState(); }

        internal override void ResetToNew()
        {
            base.ResetToNew();
            pointerTarget = null;
            owner = null;
            focusObject = null;
            pointerPosition = default(Vector2);
            maskingEnabled = false;
            inputFlags = 0;
            SetNewStageState();
        }

        void SetNewStageState()
        {
            stage = this;
            screenSize = SwfScreen.Size();
            stageSize = screenSize;
            SwfScreen.EnsureResourceCache();
        }

        public override void Tick(CEvent e)
        {
            ++ticking;
            try
            {
                base.Tick(e);
            }
            finally
            {
                --ticking;
            }
        }

        public float stagePixelWidth
        {
            get { return stageSize.x; }
            set { stageSize.x = value; }
        }

        public float stagePixelHeight
        {
            get { return stageSize.y; }
            set { stageSize.y = value; }
        }

        // The object losing focus hears of it before the field changes.
        public DisplayObject focus
        {
            get { return focusObject; }
            set
            {
                if (value == focusObject)
                    return;
                if (focusObject != null)
                    focusObject.DispatchEvent(new SwfFocusEvent(SwfFocusEvent.focusLost, true, false));
                focusObject = value;
                if (focusObject != null)
                    focusObject.DispatchEvent(new SwfFocusEvent(SwfFocusEvent.focusGained, true, false));
            }
        }

        public void DispatchHere(CEvent e) { Dispatch(e); }
    }
}
