using System;

namespace OrvexEngine
{
    // Where a slider's thumb was grabbed, kept between events under the slider's control ID.
    internal sealed class SliderDragState
    {
        public float grabMousePos;
        public float grabValue;
        public bool grabbing;

        public SliderDragState()
        {
        }
    }

    // The behaviour of one slider or scrollbar call: dragging the thumb, paging on the
    // trough with timed repetition, and drawing.
    internal struct SliderHandler
    {
        readonly Rect trackRect;
        readonly float inputValue;
        readonly float visibleSize;
        readonly float fromValue;
        readonly float toValue;
        readonly GUIStyle trackStyle;
        readonly GUIStyle thumbStyle;
        readonly bool isHorizontal;
        readonly int id;
        Rect thumbBoundsCache;
        bool thumbBoundsCached;

        public SliderHandler(Rect trackRect, float inputValue, float visibleSize, float fromValue, float toValue, GUIStyle trackStyle, GUIStyle thumbStyle, bool isHorizontal, int id)
        {
            this.trackRect = trackRect;
            this.inputValue = inputValue;
            this.visibleSize = visibleSize;
            this.fromValue = fromValue;
            this.toValue = toValue;
            this.trackStyle = trackStyle;
            this.thumbStyle = thumbStyle;
            this.isHorizontal = isHorizontal;
            this.id = id;
            thumbBoundsCache = new Rect(0, 0, 0, 0);
            thumbBoundsCached = false;
        }

        internal static DateTime Now()
        {
            return DateTime.Now;
        }

        public float Process()
        {
            if (trackStyle == null || thumbStyle == null)
                return inputValue;
            switch (Event.current.GetTypeForControl(id))
            {
                case EventType.MouseDown: return HandlePress();
                case EventType.MouseDrag: return HandleDrag();
                case EventType.MouseUp: return HandleRelease();
                case EventType.Repaint: return HandleRepaint();
            }
            return inputValue;
        }

        float HandlePress()
        {
            Event evt = Event.current;
            if (!trackRect.Contains(evt.mousePosition) || fromValue == toValue)
                return inputValue;
            GUI.troughClickSide = 0;
            GUIUtility.mouseCaptureControl = id;
            evt.Use();
            if (ThumbGrabRect().Contains(evt.mousePosition))
            {
                BeginGrab(ClampedValue());
                return inputValue;
            }
            GUI.changed = true;
            if (CanPage())
            {
                DragState().grabbing = false;
                GUI.nextRepeatTime = Now().AddMilliseconds(250);
                GUI.troughClickSide = MouseSideOfThumb();
                return PageStepValue();
            }
            float value = ValueUnderMouse();
            BeginGrab(value);
            return ClampToRange(value);
        }

        float HandleDrag()
        {
            if (GUIUtility.mouseCaptureControl != id)
                return inputValue;
            SliderDragState state = DragState();
            if (!state.grabbing)
                return inputValue;
            GUI.changed = true;
            Event.current.Use();
            return ClampToRange(state.grabValue + (MouseAlongTrack() - state.grabMousePos) / PixelsPerUnit());
        }

        float HandleRelease()
        {
            if (GUIUtility.mouseCaptureControl == id)
            {
                Event.current.Use();
                GUIUtility.mouseCaptureControl = 0;
            }
            return inputValue;
        }

        float HandleRepaint()
        {
            trackStyle.Draw(trackRect, GUIControlContent.none, id);
            thumbStyle.Draw(ThumbBounds(), GUIControlContent.none, id);
            Event evt = Event.current;
            if (GUIUtility.mouseCaptureControl != id || !trackRect.Contains(evt.mousePosition) || fromValue == toValue)
                return inputValue;
            if (ThumbBounds().Contains(evt.mousePosition))
            {
                if (GUI.troughClickSide != 0)
                    GUIUtility.mouseCaptureControl = 0;
                return inputValue;
            }
            GUI.InternalRepaintEditorWindow();
            if (Now() < GUI.nextRepeatTime)
                return inputValue;
            if (MouseSideOfThumb() != GUI.troughClickSide)
                return inputValue;
            GUI.nextRepeatTime = Now().AddMilliseconds(30);
            if (CanPage())
            {
                DragState().grabbing = false;
                GUI.changed = true;
                return PageStepValue();
            }
            return ClampedValue();
        }

        SliderDragState DragState()
        {
            return (SliderDragState)GUIUtility.StateObjectFor(typeof(SliderDragState), id);
        }

        void BeginGrab(float value)
        {
            SliderDragState state = DragState();
            state.grabMousePos = MouseAlongTrack();
            state.grabValue = value;
            state.grabbing = true;
        }

        bool CanPage()
        {
            return visibleSize != 0 && GUI.usePageScrollbars;
        }

        float PageStepValue()
        {
            float sign = toValue < fromValue ? -1 : 1;
            float value = MouseAlongTrack() > ThumbFarEdge()
                ? inputValue + visibleSize * sign * 0.9f
                : inputValue - visibleSize * sign * 0.9f;
            return ClampToRange(value);
        }

        float ThumbExtent()
        {
            if (isHorizontal)
                return thumbStyle.fixedWidth != 0 ? thumbStyle.fixedWidth : thumbStyle.padding.horizontal;
            return thumbStyle.fixedHeight != 0 ? thumbStyle.fixedHeight : thumbStyle.padding.vertical;
        }

        float PixelsPerUnit()
        {
            EdgeOffsets p = trackStyle.padding;
            if (isHorizontal)
                return (trackRect.width - p.left - p.right - ThumbExtent()) / (toValue - fromValue);
            return (trackRect.height - p.top - p.bottom - ThumbExtent()) / (toValue - fromValue);
        }

        float LowerLimit() { return Math.Min(fromValue, toValue); }
        float UpperLimit() { return Math.Max(fromValue, toValue) - visibleSize; }
        float ClampToRange(float value) { return Mathf.Clamp(value, LowerLimit(), UpperLimit()); }
        float ClampedValue() { return ClampToRange(inputValue); }

        float MouseAlongTrack()
        {
            Vector2 mouse = Event.current.mousePosition;
            return isHorizontal ? mouse.x - trackRect.x : mouse.y - trackRect.y;
        }

        Rect ThumbBounds()
        {
            if (thumbBoundsCached)
                return thumbBoundsCache;
            EdgeOffsets p = trackStyle.padding;
            float v = PixelsPerUnit();
            float c = ClampedValue();
            Rect r;
            if (isHorizontal)
            {
                float y = trackRect.y + p.top, height = trackRect.height - p.top - p.bottom;
                if (fromValue < toValue)
                    r = new Rect((c - fromValue) * v + trackRect.x + p.left, y, visibleSize * v + ThumbExtent(), height);
                else
                    r = new Rect((c + visibleSize - fromValue) * v + trackRect.x + p.left, y, visibleSize * -v + ThumbExtent(), height);
            }
            else
            {
                float x = trackRect.x + p.left, width = trackRect.width - p.left - p.right;
                if (fromValue < toValue)
                    r = new Rect(x, (c - fromValue) * v + trackRect.y + p.top, width, visibleSize * v + ThumbExtent());
                else
                    r = new Rect(x, (c + visibleSize - fromValue) * v + trackRect.y + p.top, width, visibleSize * -v + ThumbExtent());
            }
            thumbBoundsCache = r;
            thumbBoundsCached = true;
            return r;
        }

        Rect ThumbGrabRect()
        {
            Rect r = ThumbBounds();
            if (r.width < 12)
            {
                r.x -= (12 - r.width) / 2;
                r.width = 12;
            }
            if (r.height < 12)
            {
                r.y -= (12 - r.height) / 2;
                r.height = 12;
            }
            return r;
        }

        float ThumbFarEdge()
        {
            Rect r = ThumbBounds();
            return isHorizontal ? r.x + r.width - trackRect.x : r.y + r.height - trackRect.y;
        }

        float ValueUnderMouse()
        {
            Rect r = ThumbBounds();
            float half = isHorizontal ? r.width * 0.5f : r.height * 0.5f;
            return (MouseAlongTrack() - half) / PixelsPerUnit() + fromValue - visibleSize * 0.5f;
        }

        int MouseSideOfThumb()
        {
            Vector2 mouse = Event.current.mousePosition;
            Rect r = ThumbBounds();
            return (isHorizontal ? mouse.x > r.x : mouse.y > r.y) ? 1 : -1;
        }
    }
}
