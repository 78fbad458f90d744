using System;
using System.Collections;

namespace OrvexEngine
{
    public sealed partial class GUI
    {
        // What a scroll view keeps between calls, under its control ID.
        internal sealed class GUIScrollState
        {
            public Rect positionRect;
            public Rect shownRect;
            public Vector2 scrollOffset;
            public bool applyPending;
            public bool scrollToPending;
            public Rect scrollToRect;

            public void ScrollTo(Rect position)
            {
                scrollToPending = true;
                scrollToRect = new Rect(position.x, position.y, position.width, position.height);
                Vector2 start = scrollOffset;
                Vector2 offset = start;
                Rect p = shownRect;
                float right = position.x + position.width, bottom = position.y + position.height;
                if (right > p.x + start.x + p.width)
                    offset.x += right - (p.x + start.x + p.width);
                if (p.x + start.x > position.x)
                    offset.x -= p.x + start.x - position.x;
                if (bottom > p.y + start.y + p.height)
                    offset.y += bottom - (p.y + start.y + p.height);
                if (p.y + start.y > position.y)
                    offset.y -= p.y + start.y - position.y;
                scrollOffset = offset;
                applyPending = true;
                scrollToPending = false;
            }
        }

        // Groups.
        public static void BeginGroup(Rect position) { GUIUtility.RequireGUIPass(); BeginGroup(position, GUIControlContent.none, GUIStyle.none); }
        public static void BeginGroup(Rect position, string text) { GUIUtility.RequireGUIPass(); BeginGroup(position, GUIControlContent.Temp(text), GUIStyle.none); }
        public static void BeginGroup(Rect position, Texture image) { GUIUtility.RequireGUIPass(); BeginGroup(position, GUIControlContent.Temp(image), GUIStyle.none); }
        public static void BeginGroup(Rect position, GUIControlContent content) { GUIUtility.RequireGUIPass(); BeginGroup(position, content, GUIStyle.none); }
        public static void BeginGroup(Rect position, GUIStyle style) { GUIUtility.RequireGUIPass(); BeginGroup(position, GUIControlContent.none, style); }
        public static void BeginGroup(Rect position, string text, GUIStyle style) { GUIUtility.RequireGUIPass(); BeginGroup(position, GUIControlContent.Temp(text), style); }
        public static void BeginGroup(Rect position, Texture image, GUIStyle style) { GUIUtility.RequireGUIPass(); BeginGroup(position, GUIControlContent.Temp(image), style); }

        public static void BeginGroup(Rect position, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.GetControlID(beginGroupHash, 2);
            Event evt = Event.current;
            if (!ReferenceEquals(content, GUIControlContent.none) || !ReferenceEquals(style, GUIStyle.none))
            {
                if (evt.type == EventType.Repaint)
                    style.Draw(position, content, id);
                else if (position.Contains(evt.mousePosition))
                    GUIUtility.mouseConsumed = true;
            }
            GUIClip.Push(position, Vector2.zero, Vector2.zero, false);
        }

        public static void EndGroup()
        {
            GUIClip.Pop(Event.current, (int)Event.current.type);
        }

        // Scroll views.
        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
        {
            GUIUtility.RequireGUIPass();
            return BeginScrollView(position, scrollPosition, viewRect, false, false, s_Skin.horizontalScrollbar, s_Skin.verticalScrollbar, s_Skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical)
        {
            GUIUtility.RequireGUIPass();
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical, s_Skin.horizontalScrollbar, s_Skin.verticalScrollbar, s_Skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            GUIUtility.RequireGUIPass();
            return BeginScrollView(position, scrollPosition, viewRect, false, false, horizontalScrollbar, verticalScrollbar, s_Skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            GUIUtility.RequireGUIPass();
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar, null);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar, GUIStyle background)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.GetControlID(scrollviewHash, 2);
            GUIScrollState state = (GUIScrollState)GUIUtility.StateObjectFor(typeof(GUIScrollState), id);
            if (state.applyPending)
            {
                scrollPosition = state.scrollOffset;
                state.applyPending = false;
            }
            state.positionRect = position;
            state.scrollOffset = scrollPosition;
            state.shownRect = new Rect(viewRect.x, viewRect.y,
                position.width - verticalScrollbar.fixedWidth + verticalScrollbar.margin.left,
                position.height - horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top);
            openScrollViews.Push(state);
            Rect clip = position;
            Event evt = Event.current;
            switch (evt.type)
            {
                case EventType.Layout:
                    GUIUtility.GetControlID(sliderHash, 2);
                    GUIUtility.GetControlID(repeatButtonHash, 2);
                    GUIUtility.GetControlID(repeatButtonHash, 2);
                    GUIUtility.GetControlID(sliderHash, 2);
                    GUIUtility.GetControlID(repeatButtonHash, 2);
                    GUIUtility.GetControlID(repeatButtonHash, 2);
                    break;
                case EventType.Used:
                    break;
                default:
                    bool needHorizontal = alwaysShowHorizontal, needVertical = alwaysShowVertical;
                    if (needHorizontal || viewRect.width > clip.width)
                    {
                        clip.height -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                        needHorizontal = true;
                    }
                    if (needVertical || viewRect.height > clip.height)
                    {
                        clip.width -= verticalScrollbar.fixedWidth + verticalScrollbar.margin.left;
                        needVertical = true;
                        if (!needHorizontal && viewRect.width > clip.width)
                        {
                            clip.height -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                            needHorizontal = true;
                        }
                    }
                    if (evt.type == EventType.Repaint && background != null && !ReferenceEquals(background, GUIStyle.none))
                        background.Draw(position, position.Contains(evt.mousePosition), false, needHorizontal && needVertical, false);
                    if (needHorizontal && !ReferenceEquals(horizontalScrollbar, GUIStyle.none))
                        scrollPosition.x = HorizontalScrollbar(new Rect(position.x, position.y + position.height - horizontalScrollbar.fixedHeight, clip.width, horizontalScrollbar.fixedHeight),
                            scrollPosition.x, clip.width, 0, viewRect.width, horizontalScrollbar);
                    else
                    {
                        PlaceholderScrollbarIDs();
                        scrollPosition.x = 0;
                    }
                    if (needVertical && !ReferenceEquals(verticalScrollbar, GUIStyle.none))
                        scrollPosition.y = VerticalScrollbar(new Rect(clip.x + clip.width + verticalScrollbar.margin.left, clip.y, verticalScrollbar.fixedWidth, clip.height),
                            scrollPosition.y, clip.height, 0, viewRect.height, verticalScrollbar);
                    else
                    {
                        PlaceholderScrollbarIDs();
                        scrollPosition.y = 0;
                    }
                    break;
            }
            GUIClip.Push(clip, new Vector2((float)Math.Round(-scrollPosition.x - viewRect.x), (float)Math.Round(-scrollPosition.y - viewRect.y)), Vector2.zero, false);
            return scrollPosition;
        }

        static void PlaceholderScrollbarIDs()
        {
            GUIUtility.GetControlID(sliderHash, 2);
            GUIUtility.GetControlID(repeatButtonHash, 2);
            GUIUtility.GetControlID(repeatButtonHash, 2);
        }

        public static void EndScrollView()
        {
            EndScrollView(true);
        }

        public static void EndScrollView(bool handleScrollWheel)
        {
            GUIScrollState state = (GUIScrollState)openScrollViews.Peek();
            GUIUtility.RequireGUIPass();
            GUIClip.Pop(Event.current, (int)Event.current.type);
            openScrollViews.Pop();
            Event evt = Event.current;
            if (handleScrollWheel && evt.type == EventType.ScrollWheel && state.positionRect.Contains(evt.mousePosition))
            {
                state.scrollOffset.x += evt.delta.x * 20f;
                state.scrollOffset.y += evt.delta.y * 20f;
                state.applyPending = true;
                evt.Use();
            }
        }

        internal static GUIScrollState TopScrollViewState()
        {
            if (openScrollViews.Count == 0)
                return null;
            return (GUIScrollState)openScrollViews.Peek();
        }

        public static void ScrollTo(Rect position)
        {
            GUIScrollState top = TopScrollViewState();
            top.ScrollTo(GUIClip.Unclip(position));
        }
    }
}
