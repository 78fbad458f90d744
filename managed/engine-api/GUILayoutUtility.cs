using System;
using System.Collections;
using System.Collections.Generic;

namespace OrvexEngine
{
    public sealed class GUIAutoLayoutOption
    {
        internal enum Kind
        {
            fixedWidth = 0, fixedHeight = 1, minWidth = 2, maxWidth = 3, minHeight = 4, maxHeight = 5,
            stretchWidth = 6, stretchHeight = 7, spacing = 13,
        }

        internal Kind type;
        internal object value;

        internal GUIAutoLayoutOption(Kind type, object value)
        {
            this.type = type;
            this.value = value;
        }
    }

    // One element of the automatic layout: measured on the layout event, placed after
    // OnGUI, handed back to its control on the later events of the pass.
    internal class GUIAutoLayoutEntry
    {
        public float minWidth, maxWidth, minHeight, maxHeight;
        public Rect rect = new Rect(0, 0, 0, 0);
        public int stretchWidth, stretchHeight;
        GUIStyle m_Style;

        internal static Rect kDummyRect = new Rect(0, 0, 1, 1);
        protected static int indent = 0;

        public GUIAutoLayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            this.style = style;
        }

        public GUIAutoLayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            this.style = style;
            ApplyOptions(options);
        }

        public GUIStyle style
        {
            get { return m_Style; }
            set { m_Style = value; ApplyStyle(value); }
        }

        public virtual EdgeOffsets margin { get { return style.margin; } }

        public virtual void CalcWidth() {}
        public virtual void CalcHeight() {}

        public virtual void PlaceHorizontally(float x, float width)
        {
            rect.x = x;
            rect.width = width;
        }

        public virtual void PlaceVertically(float y, float height)
        {
            rect.y = y;
            rect.height = height;
        }

        protected virtual void ApplyStyle(GUIStyle style)
        {
            stretchWidth = style.fixedWidth == 0 && style.stretchWidth ? 1 : 0;
            stretchHeight = style.fixedHeight == 0 && style.stretchHeight ? 1 : 0;
            m_Style = style;
        }

        public virtual void ApplyOptions(GUIAutoLayoutOption[] options)
        {
            if (options == null)
                return;
            foreach (GUIAutoLayoutOption option in options)
            {
                switch (option.type)
                {
                    case GUIAutoLayoutOption.Kind.fixedWidth:
                        minWidth = maxWidth = (float)option.value;
                        stretchWidth = 0;
                        break;
                    case GUIAutoLayoutOption.Kind.fixedHeight:
                        minHeight = maxHeight = (float)option.value;
                        stretchHeight = 0;
                        break;
                    case GUIAutoLayoutOption.Kind.minWidth:
                        minWidth = (float)option.value;
                        if (maxWidth < minWidth)
                            maxWidth = minWidth;
                        break;
                    case GUIAutoLayoutOption.Kind.maxWidth:
                        maxWidth = (float)option.value;
                        if (minWidth > maxWidth)
                            minWidth = maxWidth;
                        stretchWidth = 0;
                        break;
                    case GUIAutoLayoutOption.Kind.minHeight:
                        minHeight = (float)option.value;
                        if (maxHeight < minHeight)
                            maxHeight = minHeight;
                        break;
                    case GUIAutoLayoutOption.Kind.maxHeight:
                        maxHeight = (float)option.value;
                        if (minHeight > maxHeight)
                            minHeight = maxHeight;
                        stretchHeight = 0;
                        break;
                    case GUIAutoLayoutOption.Kind.stretchWidth:
                        stretchWidth = (int)option.value;
                        break;
                    case GUIAutoLayoutOption.Kind.stretchHeight:
                        stretchHeight = (int)option.value;
                        break;
                }
            }
            if (maxWidth != 0 && maxWidth < minWidth)
                maxWidth = minWidth;
            if (maxHeight != 0 && maxHeight < minHeight)
                maxHeight = minHeight;
        }

        public override string ToString()
        {
            string space = new string(' ', indent * 4);
            return space + String.Format("{1}-{0} (x:{2}-{3}, y:{4}-{5})", style != null ? "{" + style.name + "}" : "{no style}", GetType(), rect.x, rect.x + rect.width, rect.y, rect.y + rect.height)
                + "   -   W: " + minWidth + "-" + maxWidth + (stretchWidth != 0 ? "+" : "") + ", H: " + minHeight + "-" + maxHeight + (stretchHeight != 0 ? "+" : "");
        }
    }

    internal class GUIAutoLayoutGroup : GUIAutoLayoutEntry
    {
        public List<GUIAutoLayoutEntry> entries = new List<GUIAutoLayoutEntry>();
        public bool isVertical = true;
        public float spacing = 0;
        public int windowID = -1;
        public int cursor = 0;
        protected int stretchableCountX = 100, stretchableCountY = 100;
        protected bool heightOptionGiven = false, widthOptionGiven = false;
        protected float childMinWidth = 100, childMaxWidth = 100, childMinHeight = 100, childMaxHeight = 100;
        readonly EdgeOffsets m_Margin = new EdgeOffsets();

        public GUIAutoLayoutGroup() : base(0, 0, 0, 0, GUIStyle.none)
        {
        }

        public GUIAutoLayoutGroup(GUIStyle style, GUIAutoLayoutOption[] options) : base(0, 0, 0, 0, style)
        {
            if (options != null)
                ApplyOptions(options);
            m_Margin.left = style.margin.left;
            m_Margin.right = style.margin.right;
            m_Margin.top = style.margin.top;
            m_Margin.bottom = style.margin.bottom;
        }

        public override EdgeOffsets margin { get { return m_Margin; } }

        public override void ApplyOptions(GUIAutoLayoutOption[] options)
        {
            if (options == null)
                return;
            base.ApplyOptions(options);
            foreach (GUIAutoLayoutOption option in options)
            {
                switch (option.type)
                {
                    case GUIAutoLayoutOption.Kind.fixedWidth:
                    case GUIAutoLayoutOption.Kind.minWidth:
                    case GUIAutoLayoutOption.Kind.maxWidth:
                        widthOptionGiven = true;
                        break;
                    case GUIAutoLayoutOption.Kind.fixedHeight:
                    case GUIAutoLayoutOption.Kind.minHeight:
                    case GUIAutoLayoutOption.Kind.maxHeight:
                        heightOptionGiven = true;
                        break;
                    case GUIAutoLayoutOption.Kind.spacing:
                        spacing = (int)option.value;
                        break;
                }
            }
        }

        protected override void ApplyStyle(GUIStyle style)
        {
            base.ApplyStyle(style);
            // The base constructor runs this before the group's own fields exist.
            if (m_Margin == null)
                return;
            m_Margin.left = style.margin.left;
            m_Margin.right = style.margin.right;
            m_Margin.top = style.margin.top;
            m_Margin.bottom = style.margin.bottom;
        }

        public void Add(GUIAutoLayoutEntry entry)
        {
            entries.Add(entry);
        }

        public void ResetCursor()
        {
            cursor = 0;
        }

        public GUIAutoLayoutEntry GetNext()
        {
            if (cursor < entries.Count)
            {
                GUIAutoLayoutEntry entry = entries[cursor];
                cursor++;
                return entry;
            }
            throw new ArgumentException("Getting control " + cursor + "'s position in a group with only " + entries.Count + " controls when doing " + Event.current.rawType
                + "\nAborting");
        }

        bool IsSpace(GUIAutoLayoutEntry entry)
        {
            return ReferenceEquals(entry.style, GUILayoutUtility.spaceStyleField);
        }

        public override void CalcWidth()
        {
            if (entries.Count == 0)
            {
                maxWidth = minWidth = style.padding.horizontal;
                return;
            }
            childMinWidth = 0;
            childMaxWidth = 0;
            int leftMarginMin = 0, rightMarginMin = 0;
            stretchableCountX = 0;
            bool first = true;
            if (isVertical)
            {
                foreach (GUIAutoLayoutEntry child in entries)
                {
                    child.CalcWidth();
                    EdgeOffsets m = child.margin;
                    if (!IsSpace(child))
                    {
                        if (!first)
                        {
                            leftMarginMin = Math.Min(m.left, leftMarginMin);
                            rightMarginMin = Math.Min(m.right, rightMarginMin);
                        }
                        else
                        {
                            leftMarginMin = m.left;
                            rightMarginMin = m.right;
                            first = false;
                        }
                        childMinWidth = Math.Max(child.minWidth + m.horizontal, childMinWidth);
                        childMaxWidth = Math.Max(child.maxWidth + m.horizontal, childMaxWidth);
                    }
                    stretchableCountX += child.stretchWidth;
                }
                childMinWidth -= leftMarginMin + rightMarginMin;
                childMaxWidth -= leftMarginMin + rightMarginMin;
            }
            else
            {
                int lastMargin = 0;
                foreach (GUIAutoLayoutEntry child in entries)
                {
                    child.CalcWidth();
                    EdgeOffsets m = child.margin;
                    int margins;
                    if (!IsSpace(child))
                    {
                        if (!first)
                            margins = lastMargin > m.left ? lastMargin : m.left;
                        else
                        {
                            margins = 0;
                            first = false;
                        }
                        childMinWidth = (float)((double)childMinWidth + child.minWidth + spacing + margins);
                        childMaxWidth = (float)((double)childMaxWidth + child.maxWidth + spacing + margins);
                        lastMargin = m.right;
                        stretchableCountX += child.stretchWidth;
                    }
                    else
                    {
                        childMinWidth = (float)((double)childMinWidth + child.minWidth);
                        childMaxWidth = (float)((double)childMaxWidth + child.maxWidth);
                        stretchableCountX += child.stretchWidth;
                    }
                }
                childMinWidth -= spacing;
                childMaxWidth -= spacing;
                leftMarginMin = entries[0].margin.left;
                rightMarginMin = lastMargin;
            }
            float leftPadding, rightPadding;
            if (!ReferenceEquals(style, GUIStyle.none) || heightOptionGiven)
            {
                leftPadding = Math.Max(style.padding.left, leftMarginMin);
                rightPadding = Math.Max(style.padding.right, rightMarginMin);
            }
            else
            {
                m_Margin.left = leftMarginMin;
                m_Margin.right = rightMarginMin;
                leftPadding = rightPadding = 0;
            }
            minWidth = Math.Max(minWidth, (float)((double)childMinWidth + leftPadding + rightPadding));
            if (maxWidth == 0)
            {
                stretchWidth += stretchableCountX + (style.stretchWidth ? 1 : 0);
                maxWidth = (float)((double)childMaxWidth + leftPadding + rightPadding);
            }
            else
                stretchWidth = 0;
            maxWidth = Math.Max(maxWidth, minWidth);
            if (style.fixedWidth != 0)
                maxWidth = minWidth = style.fixedWidth;
        }

        public override void PlaceHorizontally(float x, float width)
        {
            base.PlaceHorizontally(x, width);
            if (isVertical)
                PlaceAcross(x, width, true);
            else
                Distribute(x, width, true);
        }

        public override void CalcHeight()
        {
            if (entries.Count == 0)
            {
                maxHeight = minHeight = style.padding.vertical;
                return;
            }
            childMinHeight = 0;
            childMaxHeight = 0;
            int topMarginMin = 0, bottomMarginMin = 0;
            stretchableCountY = 0;
            if (isVertical)
            {
                int lastMargin = 0;
                bool first = true;
                foreach (GUIAutoLayoutEntry child in entries)
                {
                    child.CalcHeight();
                    EdgeOffsets m = child.margin;
                    int margins;
                    if (!IsSpace(child))
                    {
                        if (!first)
                            margins = Math.Max(lastMargin, m.top);
                        else
                        {
                            margins = 0;
                            first = false;
                        }
                        childMinHeight = (float)((double)childMinHeight + child.minHeight + spacing + margins);
                        childMaxHeight = (float)((double)childMaxHeight + child.maxHeight + spacing + margins);
                        lastMargin = m.bottom;
                        stretchableCountY += child.stretchHeight;
                    }
                    else
                    {
                        childMinHeight = (float)((double)childMinHeight + child.minHeight);
                        childMaxHeight = (float)((double)childMaxHeight + child.maxHeight);
                        stretchableCountY += child.stretchHeight;
                    }
                }
                childMinHeight -= spacing;
                childMaxHeight -= spacing;
                topMarginMin = entries[0].margin.top;
                bottomMarginMin = lastMargin;
            }
            else
            {
                bool first = true;
                foreach (GUIAutoLayoutEntry child in entries)
                {
                    child.CalcHeight();
                    EdgeOffsets m = child.margin;
                    if (!IsSpace(child))
                    {
                        if (!first)
                        {
                            topMarginMin = Math.Min(m.top, topMarginMin);
                            bottomMarginMin = Math.Min(m.bottom, bottomMarginMin);
                        }
                        else
                        {
                            topMarginMin = m.top;
                            bottomMarginMin = m.bottom;
                            first = false;
                        }
                        childMinHeight = Math.Max(child.minHeight, childMinHeight);
                        childMaxHeight = Math.Max(child.maxHeight, childMaxHeight);
                    }
                    stretchableCountY += child.stretchHeight;
                }
            }
            float topPadding, bottomPadding;
            if (!ReferenceEquals(style, GUIStyle.none) || widthOptionGiven)
            {
                topPadding = Math.Max(style.padding.top, topMarginMin);
                bottomPadding = Math.Max(style.padding.bottom, bottomMarginMin);
            }
            else
            {
                m_Margin.top = topMarginMin;
                m_Margin.bottom = bottomMarginMin;
                topPadding = bottomPadding = 0;
            }
            minHeight = Math.Max(minHeight, (float)((double)childMinHeight + topPadding + bottomPadding));
            if (maxHeight == 0)
            {
                stretchHeight += stretchableCountY + (style.stretchHeight ? 1 : 0);
                maxHeight = (float)((double)childMaxHeight + topPadding + bottomPadding);
            }
            else
                stretchHeight = 0;
            maxHeight = Math.Max(maxHeight, minHeight);
            if (style.fixedHeight != 0)
                maxHeight = minHeight = style.fixedHeight;
        }

        public override void PlaceVertically(float y, float height)
        {
            base.PlaceVertically(y, height);
            if (entries.Count == 0)
                return;
            if (isVertical)
                Distribute(y, height, false);
            else
                PlaceAcross(y, height, false);
        }

        // Each child spans the group's whole extent on this axis.
        void PlaceAcross(float start, float extent, bool horizontal)
        {
            EdgeOffsets padding = style.padding;
            if (!ReferenceEquals(style, GUIStyle.none))
            {
                foreach (GUIAutoLayoutEntry child in entries)
                {
                    EdgeOffsets m = child.margin;
                    float near = horizontal ? Math.Max(m.left, padding.left) : Math.Max(m.top, padding.top);
                    float far = horizontal ? Math.Max(m.right, padding.right) : Math.Max(m.bottom, padding.bottom);
                    float position = start + near;
                    float size = (float)((double)extent - far - near);
                    PlaceChild(child, position, size, horizontal);
                }
            }
            else
            {
                float near0 = horizontal ? m_Margin.left : m_Margin.top;
                float far0 = horizontal ? m_Margin.right : m_Margin.bottom;
                float start0 = start - near0;
                float extent0 = extent + near0 + far0;
                foreach (GUIAutoLayoutEntry child in entries)
                {
                    EdgeOffsets m = child.margin;
                    float near = horizontal ? m.left : m.top;
                    float far = horizontal ? m.right : m.bottom;
                    PlaceChild(child, start0 + near, (float)((double)extent0 - near - far), horizontal);
                }
            }
        }

        static void PlaceChild(GUIAutoLayoutEntry child, float position, float size, bool horizontal)
        {
            if (horizontal)
            {
                if (child.stretchWidth != 0)
                    child.PlaceHorizontally(position, size);
                else
                    child.PlaceHorizontally(position, Mathf.Clamp(size, child.minWidth, child.maxWidth));
            }
            else
            {
                if (child.stretchHeight != 0)
                    child.PlaceVertically(position, size);
                else
                    child.PlaceVertically(position, Mathf.Clamp(size, child.minHeight, child.maxHeight));
            }
        }

        // The children share the group's extent along its direction.
        void Distribute(float start, float extent, bool horizontal)
        {
            if (!ReferenceEquals(style, GUIStyle.none))
            {
                float padNear = horizontal ? style.padding.left : style.padding.top;
                float padFar = horizontal ? style.padding.right : style.padding.bottom;
                if (entries.Count != 0)
                {
                    EdgeOffsets first = entries[0].margin, last = entries[entries.Count - 1].margin;
                    padNear = Math.Max(padNear, horizontal ? first.left : first.top);
                    padFar = Math.Max(padFar, horizontal ? last.right : last.bottom);
                }
                start += padNear;
                extent = (float)((double)extent - padFar - padNear);
            }
            float available = (float)((double)extent - spacing * (entries.Count - 1));
            float childMin = horizontal ? childMinWidth : childMinHeight;
            float childMax = horizontal ? childMaxWidth : childMaxHeight;
            int stretchable = horizontal ? stretchableCountX : stretchableCountY;
            float t = 0;
            if (childMin != childMax)
                t = Mathf.Clamp((available - childMin) / (childMax - childMin), 0, 1);
            float extra = 0;
            if (available > childMax && stretchable > 0)
                extra = (available - childMax) / stretchable;
            int lastMargin = 0;
            bool firstMargin = true;
            foreach (GUIAutoLayoutEntry child in entries)
            {
                float size = horizontal
                    ? Mathf.Lerp(child.minWidth, child.maxWidth, t) + extra * child.stretchWidth
                    : Mathf.Lerp(child.minHeight, child.maxHeight, t) + extra * child.stretchHeight;
                if (!IsSpace(child))
                {
                    EdgeOffsets m = child.margin;
                    int margin = horizontal ? m.left : m.top;
                    if (firstMargin)
                    {
                        margin = 0;
                        firstMargin = false;
                    }
                    int gap = lastMargin > margin ? lastMargin : margin;
                    start += gap;
                    lastMargin = horizontal ? m.right : m.bottom;
                }
                if (horizontal)
                    child.PlaceHorizontally((float)Math.Round(start), (float)Math.Round(size));
                else
                    child.PlaceVertically((float)Math.Round(start), (float)Math.Round(size));
                start += size + spacing;
            }
        }

        public override string ToString()
        {
            string text = "";
            string space = new string(' ', indent * 4);
            text += base.ToString() + " Margins: " + childMinHeight + " {\n";
            indent++;
            foreach (GUIAutoLayoutEntry entry in entries)
                text += entry.ToString() + "\n";
            text += space + "}";
            indent--;
            return text;
        }
    }

    internal sealed class GUIAutoLayoutScrollGroup : GUIAutoLayoutGroup
    {
        public float calcMinWidth, calcMaxWidth, calcMinHeight, calcMaxHeight;
        public float clientWidth, clientHeight;
        public bool allowHorizontalScroll = true, allowVerticalScroll = true;
        public bool needsHorizontalScrollbar, needsVerticalScrollbar;
        public GUIStyle horizontalScrollbar, verticalScrollbar;

        public GUIAutoLayoutScrollGroup()
        {
        }

        public override void CalcWidth()
        {
            float minWidthBefore = minWidth, maxWidthBefore = maxWidth;
            if (allowHorizontalScroll)
            {
                minWidth = 0;
                maxWidth = 0;
            }
            base.CalcWidth();
            calcMinWidth = minWidth;
            calcMaxWidth = maxWidth;
            if (allowHorizontalScroll)
            {
                if (minWidth > 32)
                    minWidth = 32;
                if (minWidthBefore != 0)
                    minWidth = minWidthBefore;
                if (maxWidthBefore != 0)
                {
                    maxWidth = maxWidthBefore;
                    stretchWidth = 0;
                }
            }
        }

        public override void PlaceHorizontally(float x, float width)
        {
            float w = width;
            if (allowHorizontalScroll && w < calcMinWidth)
            {
                needsHorizontalScrollbar = true;
                minWidth = calcMinWidth;
                maxWidth = calcMaxWidth;
                base.PlaceHorizontally(x, calcMinWidth);
                rect.width = width;
                clientWidth = calcMinWidth;
            }
            else
            {
                needsHorizontalScrollbar = false;
                if (allowHorizontalScroll)
                {
                    minWidth = calcMinWidth;
                    maxWidth = calcMaxWidth;
                }
                base.PlaceHorizontally(x, w);
                rect.width = width;
                clientWidth = w;
            }
        }

        public override void CalcHeight()
        {
            float minHeightBefore = minHeight, maxHeightBefore = maxHeight;
            if (allowVerticalScroll)
            {
                minHeight = 0;
                maxHeight = 0;
            }
            base.CalcHeight();
            calcMinHeight = minHeight;
            calcMaxHeight = maxHeight;
            if (needsHorizontalScrollbar)
            {
                float scrollHeight = horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                minHeight += scrollHeight;
                maxHeight += scrollHeight;
            }
            if (allowVerticalScroll)
            {
                if (minHeight > 32)
                    minHeight = 32;
                if (minHeightBefore != 0)
                    minHeight = minHeightBefore;
                if (maxHeightBefore != 0)
                {
                    maxHeight = maxHeightBefore;
                    stretchHeight = 0;
                }
            }
        }

        public override void PlaceVertically(float y, float height)
        {
            float h = height;
            if (needsHorizontalScrollbar)
                h -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
            if (allowVerticalScroll && h < calcMinHeight)
            {
                if (!needsHorizontalScrollbar)
                {
                    float placedWidth = rect.width;
                    clientWidth = Math.Max(rect.width - verticalScrollbar.fixedWidth - verticalScrollbar.margin.left, calcMinWidth);
                    PlaceHorizontally(rect.x, clientWidth);
                    CalcHeight();
                    rect.width = placedWidth;
                }
                float minBefore = minHeight, maxBefore = maxHeight;
                minHeight = calcMinHeight;
                maxHeight = calcMaxHeight;
                base.PlaceVertically(y, calcMinHeight);
                minHeight = minBefore;
                maxHeight = maxBefore;
                rect.height = height;
                clientHeight = calcMinHeight;
            }
            else
            {
                if (allowVerticalScroll)
                {
                    minHeight = calcMinHeight;
                    maxHeight = calcMaxHeight;
                }
                base.PlaceVertically(y, h);
                rect.height = height;
                clientHeight = h;
            }
        }
    }

    // A word-wrapped text whose height follows the width it is given.
    internal sealed class GUIAutoLayoutWrapEntry : GUIAutoLayoutEntry
    {
        const float kDummyHeight = 0;
        GUIControlContent wrapContent;
        float fixedMinHeight, fixedMaxHeight;

        public GUIAutoLayoutWrapEntry(GUIStyle style, GUIControlContent content, GUIAutoLayoutOption[] options)
            : base(0, 0, 0, 0, style)
        {
            wrapContent = new GUIControlContent(content);
            ApplyOptions(options);
            fixedMinHeight = minHeight;
            fixedMaxHeight = maxHeight;
        }

        public override void CalcWidth()
        {
            if (minWidth == 0 || maxWidth == 0)
            {
                float computedMin, computedMax;
                style.CalcMinMaxWidth(wrapContent, out computedMin, out computedMax);
                if (minWidth == 0)
                    minWidth = computedMin;
                if (maxWidth == 0)
                    maxWidth = computedMax;
            }
        }

        public override void CalcHeight()
        {
            if (fixedMinHeight == 0 || fixedMaxHeight == 0)
            {
                float h = style.CalcHeight(wrapContent, rect.width);
                minHeight = fixedMinHeight != 0 ? fixedMinHeight : h;
                maxHeight = fixedMaxHeight != 0 ? fixedMaxHeight : h;
            }
        }
    }

    // Runs the automatic layout for each script and in-game window.
    public sealed class GUILayoutUtility
    {
        internal sealed class LayoutCache
        {
            internal GUIAutoLayoutGroup topLevel = new GUIAutoLayoutGroup();
            internal Stack<GUIAutoLayoutGroup> layoutGroups = new Stack<GUIAutoLayoutGroup>();
            internal GUIAutoLayoutGroup windows = new GUIAutoLayoutGroup();

            internal LayoutCache()
            {
                layoutGroups.Push(topLevel);
            }
        }

        static Hashtable scriptCaches = new Hashtable();
        static Hashtable windowCaches = new Hashtable();
        internal static LayoutCache current = new LayoutCache();
        static readonly Rect kPlaceholderRect = new Rect(0, 0, 1, 1);
        internal static GUIStyle spaceStyleField;

        internal static LayoutCache SelectLayoutCache(int instanceID, bool isWindow)
        {
            Hashtable table = isWindow ? windowCaches : scriptCaches;
            LayoutCache cache = (LayoutCache)table[instanceID];
            if (cache == null)
            {
                cache = new LayoutCache();
                table[instanceID] = cache;
            }
            current.topLevel = cache.topLevel;
            current.layoutGroups = cache.layoutGroups;
            current.windows = cache.windows;
            return cache;
        }

        internal static void Begin(int instanceID)
        {
            LayoutCache cache = SelectLayoutCache(instanceID, false);
            if (Event.current.type == EventType.Layout)
            {
                current.topLevel = cache.topLevel = new GUIAutoLayoutGroup();
                current.layoutGroups.Clear();
                current.layoutGroups.Push(current.topLevel);
                current.windows = cache.windows = new GUIAutoLayoutGroup();
            }
            else
            {
                current.topLevel = cache.topLevel;
                current.layoutGroups = cache.layoutGroups;
                current.windows = cache.windows;
            }
        }

        internal static void BeginWindow(int windowID, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            LayoutCache cache = SelectLayoutCache(windowID, true);
            if (Event.current.type == EventType.Layout)
            {
                current.topLevel = cache.topLevel = new GUIAutoLayoutGroup();
                current.topLevel.style = style;
                current.topLevel.windowID = windowID;
                if (options != null)
                    current.topLevel.ApplyOptions(options);
                current.layoutGroups.Clear();
                current.layoutGroups.Push(current.topLevel);
                current.windows = cache.windows = new GUIAutoLayoutGroup();
            }
            else
            {
                current.topLevel = cache.topLevel;
                current.layoutGroups = cache.layoutGroups;
                current.windows = cache.windows;
            }
        }

        internal static void Layout()
        {
            if (Event.current.type != EventType.Layout)
                return;
            if (current.topLevel.windowID == -1)
            {
                current.topLevel.CalcWidth();
                current.topLevel.PlaceHorizontally(0, Mathf.Min(Screen.width, current.topLevel.maxWidth));
                current.topLevel.CalcHeight();
                current.topLevel.PlaceVertically(0, Mathf.Min(Screen.height, current.topLevel.maxHeight));
            }
            else
                LayoutSingleGroup(current.topLevel);
            LayoutFreeGroup(current.windows);
        }

        static void LayoutFreeGroup(GUIAutoLayoutGroup toplevel)
        {
            foreach (GUIAutoLayoutGroup group in toplevel.entries)
                LayoutSingleGroup(group);
            toplevel.ResetCursor();
        }

        static void LayoutSingleGroup(GUIAutoLayoutGroup group)
        {
            float minWidth = group.minWidth, maxWidth = group.maxWidth;
            group.CalcWidth();
            group.PlaceHorizontally(group.rect.x, Mathf.Clamp(group.maxWidth, minWidth, maxWidth));
            float minHeight = group.minHeight, maxHeight = group.maxHeight;
            group.CalcHeight();
            group.PlaceVertically(group.rect.y, Mathf.Clamp(group.maxHeight, minHeight, maxHeight));
        }

        public static Rect GetRect(GUIControlContent content, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return ReserveRect(content, style, options);
        }

        static Rect ReserveRect(GUIControlContent content, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            GUIUtility.RequireGUIPass();
            EventType type = Event.current.type;
            if (type == EventType.Layout)
            {
                if (style.fixedHeight == 0 && style.wordWrap && style.imagePosition != 2)
                    current.topLevel.Add(new GUIAutoLayoutWrapEntry(style, content, options));
                else
                {
                    Vector2 size = style.CalcSize(content);
                    current.topLevel.Add(new GUIAutoLayoutEntry(size.x, size.x, size.y, size.y, style, options));
                }
                return kPlaceholderRect;
            }
            if (type == EventType.Used)
                return kPlaceholderRect;
            return current.topLevel.GetNext().rect;
        }

        internal static GUIStyle spaceStyle
        {
            get
            {
                if (spaceStyleField == null)
                    spaceStyleField = new GUIStyle();
                spaceStyleField.stretchWidth = false;
                return spaceStyleField;
            }
        }
    }

    // The automatic-layout controls.
    public sealed class GUIAutoLayout
    {
        public static void Label(string text, params GUIAutoLayoutOption[] options)
        {
            DoLabel(GUIControlContent.Temp(text), GUI.skin.label, options);
        }

        static void DoLabel(GUIControlContent content, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            GUI.Label(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static GUIAutoLayoutOption Width(float width)
        {
            return new GUIAutoLayoutOption(GUIAutoLayoutOption.Kind.fixedWidth, width);
        }

        public static GUIAutoLayoutOption Height(float height)
        {
            return new GUIAutoLayoutOption(GUIAutoLayoutOption.Kind.fixedHeight, height);
        }
    }
}
