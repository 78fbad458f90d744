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
                        SetMinimum(ref minWidth, ref maxWidth, (float)option.value);
                        break;
                    case GUIAutoLayoutOption.Kind.maxWidth:
                        SetMaximum(ref minWidth, ref maxWidth, ref stretchWidth, (float)option.value);
                        break;
                    case GUIAutoLayoutOption.Kind.minHeight:
                        SetMinimum(ref minHeight, ref maxHeight, (float)option.value);
                        break;
                    case GUIAutoLayoutOption.Kind.maxHeight:
                        SetMaximum(ref minHeight, ref maxHeight, ref stretchHeight, (float)option.value);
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

        static void SetMinimum(ref float min, ref float max, float value)
        {
            min = value;
            if (max < min)
                max = min;
        }

        // A maximum also ends stretching on that axis.
        static void SetMaximum(ref float min, ref float max, ref int stretch, float value)
        {
            max = value;
            if (min > max)
                min = max;
            stretch = 0;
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
            int leftMarginMin, rightMarginMin;
            MeasureChildren(true, out childMinWidth, out childMaxWidth, out stretchableCountX, out leftMarginMin, out rightMarginMin);
            FitToChildren(true, leftMarginMin, rightMarginMin, heightOptionGiven);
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
            int topMarginMin, bottomMarginMin;
            MeasureChildren(false, out childMinHeight, out childMaxHeight, out stretchableCountY, out topMarginMin, out bottomMarginMin);
            FitToChildren(false, topMarginMin, bottomMarginMin, widthOptionGiven);
        }

        static void CalcChild(GUIAutoLayoutEntry child, bool horizontal)
        {
            if (horizontal)
                child.CalcWidth();
            else
                child.CalcHeight();
        }

        // Measures every child on the axis: side by side when the group runs across it, else one after another.
        void MeasureChildren(bool horizontal, out float childMin, out float childMax, out int stretchable, out int nearMargin, out int farMargin)
        {
            childMin = 0;
            childMax = 0;
            stretchable = 0;
            nearMargin = 0;
            farMargin = 0;
            if (isVertical == horizontal)
                SpanAcross(horizontal, ref childMin, ref childMax, ref stretchable, ref nearMargin, ref farMargin);
            else
                SumAlong(horizontal, ref childMin, ref childMax, ref stretchable, ref nearMargin, ref farMargin);
        }

        // Children side by side across the axis: the largest child sets the size, and the smallest margins
        // on each side are the group's. Across the width a child's own margins count in its extent (then the
        // smallest ones come off again); across the height they do not.
        void SpanAcross(bool horizontal, ref float childMin, ref float childMax, ref int stretchable, ref int nearMarginMin, ref int farMarginMin)
        {
            bool first = true;
            foreach (GUIAutoLayoutEntry child in entries)
            {
                CalcChild(child, horizontal);
                EdgeOffsets m = child.margin;
                if (!IsSpace(child))
                {
                    int near = horizontal ? m.left : m.top;
                    int far = horizontal ? m.right : m.bottom;
                    if (!first)
                    {
                        nearMarginMin = Math.Min(near, nearMarginMin);
                        farMarginMin = Math.Min(far, farMarginMin);
                    }
                    else
                    {
                        nearMarginMin = near;
                        farMarginMin = far;
                        first = false;
                    }
                    float min = horizontal ? child.minWidth + m.horizontal : child.minHeight;
                    float max = horizontal ? child.maxWidth + m.horizontal : child.maxHeight;
                    childMin = Math.Max(min, childMin);
                    childMax = Math.Max(max, childMax);
                }
                stretchable += horizontal ? child.stretchWidth : child.stretchHeight;
            }
            if (horizontal)
            {
                childMin -= nearMarginMin + farMarginMin;
                childMax -= nearMarginMin + farMarginMin;
            }
        }

        // Children one after another on the axis: their sizes add up, with the spacing and the larger of
        // two touching margins between them; a space adds only its size.
        void SumAlong(bool horizontal, ref float childMin, ref float childMax, ref int stretchable, ref int nearMargin, ref int farMargin)
        {
            int lastMargin = 0;
            bool first = true;
            foreach (GUIAutoLayoutEntry child in entries)
            {
                CalcChild(child, horizontal);
                EdgeOffsets m = child.margin;
                float min = horizontal ? child.minWidth : child.minHeight;
                float max = horizontal ? child.maxWidth : child.maxHeight;
                if (!IsSpace(child))
                {
                    int margins;
                    if (!first)
                        margins = Math.Max(lastMargin, horizontal ? m.left : m.top);
                    else
                    {
                        margins = 0;
                        first = false;
                    }
                    childMin = (float)((double)childMin + min + spacing + margins);
                    childMax = (float)((double)childMax + max + spacing + margins);
                    lastMargin = horizontal ? m.right : m.bottom;
                }
                else
                {
                    childMin = (float)((double)childMin + min);
                    childMax = (float)((double)childMax + max);
                }
                stretchable += horizontal ? child.stretchWidth : child.stretchHeight;
            }
            childMin -= spacing;
            childMax -= spacing;
            nearMargin = horizontal ? entries[0].margin.left : entries[0].margin.top;
            farMargin = lastMargin;
        }

        // The group's own size on the axis from its children's: a styled group (or one given a size across)
        // pads them, a plain one hands their outer margins on as its own; a fixed style size wins.
        void FitToChildren(bool horizontal, int nearMarginMin, int farMarginMin, bool optionGivenAcross)
        {
            float nearPadding, farPadding;
            if (!ReferenceEquals(style, GUIStyle.none) || optionGivenAcross)
            {
                nearPadding = Math.Max(horizontal ? style.padding.left : style.padding.top, nearMarginMin);
                farPadding = Math.Max(horizontal ? style.padding.right : style.padding.bottom, farMarginMin);
            }
            else
            {
                if (horizontal)
                {
                    m_Margin.left = nearMarginMin;
                    m_Margin.right = farMarginMin;
                }
                else
                {
                    m_Margin.top = nearMarginMin;
                    m_Margin.bottom = farMarginMin;
                }
                nearPadding = farPadding = 0;
            }
            if (horizontal)
                FitAxis(ref minWidth, ref maxWidth, ref stretchWidth, childMinWidth, childMaxWidth, stretchableCountX,
                    style.stretchWidth, style.fixedWidth, nearPadding, farPadding);
            else
                FitAxis(ref minHeight, ref maxHeight, ref stretchHeight, childMinHeight, childMaxHeight, stretchableCountY,
                    style.stretchHeight, style.fixedHeight, nearPadding, farPadding);
        }

        static void FitAxis(ref float min, ref float max, ref int stretch, float childMin, float childMax, int stretchable,
            bool styleStretches, float fixedSize, float nearPadding, float farPadding)
        {
            min = Math.Max(min, (float)((double)childMin + nearPadding + farPadding));
            if (max == 0)
            {
                stretch += stretchable + (styleStretches ? 1 : 0);
                max = (float)((double)childMax + nearPadding + farPadding);
            }
            else
                stretch = 0;
            max = Math.Max(max, min);
            if (fixedSize != 0)
                max = min = fixedSize;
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
                AskLittleOfScrollingAxis(ref minWidth, ref maxWidth, ref stretchWidth, minWidthBefore, maxWidthBefore);
        }

        // A scrolling axis asks for little of its content's size (at most 32), unless the layout gave it a size.
        static void AskLittleOfScrollingAxis(ref float min, ref float max, ref int stretch, float minBefore, float maxBefore)
        {
            if (min > 32)
                min = 32;
            if (minBefore != 0)
                min = minBefore;
            if (maxBefore != 0)
            {
                max = maxBefore;
                stretch = 0;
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
                AskLittleOfScrollingAxis(ref minHeight, ref maxHeight, ref stretchHeight, minHeightBefore, maxHeightBefore);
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
                StartMeasuring(cache);
        }

        internal static void BeginWindow(int windowID, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            LayoutCache cache = SelectLayoutCache(windowID, true);
            if (Event.current.type != EventType.Layout)
                return;
            StartMeasuring(cache);
            current.topLevel.style = style;
            current.topLevel.windowID = windowID;
            if (options != null)
                current.topLevel.ApplyOptions(options);
        }

        // A layout event measures afresh: new top-level and window groups, and a group stack that
        // holds only the top level. Any other event goes on with what the cache measured, as
        // SelectLayoutCache made it current.
        static void StartMeasuring(LayoutCache cache)
        {
            current.topLevel = cache.topLevel = new GUIAutoLayoutGroup();
            current.layoutGroups.Clear();
            current.layoutGroups.Push(current.topLevel);
            current.windows = cache.windows = new GUIAutoLayoutGroup();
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
            GUIUtility.RequireGUIPass();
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
