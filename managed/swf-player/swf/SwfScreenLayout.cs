using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using OrvexEngine;
using tessmar.display;

namespace tessmar.swf
{
    // Attribute keys of layouts, shared with the movie writer's name table.
    public static class SwfLayoutKeys
    {
        public const string Left = "left";
        public const string Right = "right";
        public const string Top = "top";
        public const string Bottom = "bottom";
        public const string Relative = "relative";
        public const string RelativeX = "relativeX";
        public const string RelativeY = "relativeY";
        public const string RelativeTo = "relativeTo";
        public const string ScaleRoot = "scaleRoot";
        public const string FitBackdrops = "fitBackdrops";
        public const string AnchorEdges = "anchorEdges";
        public const string AnchorFullWidth = "anchorFullWidth";
        public const string EdgeMargin = "edgeMargin";
        public const string Exclude = "exclude";

        // Keys of an object's authored geometry.
        public const string X = "x";
        public const string Y = "y";
        public const string Bounds = "bounds";
        public const string LocalBounds = "localBounds";
        public const string Center = "center";
    }

    // Re-places the objects of a movie authored for a fixed design stage on a screen of
    // another aspect ratio. Every operation works from the geometry an object had when
    // the layout first saw it, so repeating a layout gives the same result.
    public class SwfScreenLayout
    {
        public Dictionary<string, SwfAttributeTable> infoCache;
        public DisplayObject target;
        public List<object> excludedNames;
        public float edgeMargin = 100;
        public bool anchorFullWidthDefault = true;
        public float fitTolerance = 10;
        public Vector2 designSize;
        public Vector2 screenSize;
        public float heightPerWidth;
        public float widthPerHeight;
        public Vector2 virtualStageSize;
        public float sideMargin = 60;

        public SwfScreenLayout()
        {
            infoCache = new Dictionary<string, SwfAttributeTable>();
            excludedNames = new List<object>();
        }

        public SwfScreenLayout(DisplayObject target, Vector2 designSize, Vector2 screenSize) : this()
        {
            this.target = target;
            this.designSize = designSize;
            SetScreenSize(screenSize);
        }

        float W { get { return virtualStageSize.x; } }
        float H { get { return virtualStageSize.y; } }
        float Dw { get { return designSize.x; } }
        float Dh { get { return designSize.y; } }

        public void SetScreenSize(Vector2 size)
        {
            screenSize = size;
            heightPerWidth = (float)((double)size.y / size.x);
            widthPerHeight = (float)((double)size.x / size.y);
            virtualStageSize = new Vector2((float)((double)Dh * widthPerHeight), Dh);
        }

        // Both scales end at the height ratio.
        public void ApplyRootScale()
        {
            if (target == null)
                return;
            float s = (float)((double)screenSize.x / Dw);
            target.scaleY = s;
            target.scaleX = s;
            s = (float)((double)screenSize.y / Dh);
            target.scaleY = s;
            target.scaleX = s;
        }

        public SwfAttributeTable AuthoredGeometry(DisplayObject o)
        {
            string key = o.name ?? "";
            SwfAttributeTable info;
            if (infoCache.TryGetValue(key, out info))
                return info;
            info = new SwfAttributeTable();
            info.Set(SwfLayoutKeys.X, o.x);
            info.Set(SwfLayoutKeys.Y, o.y);
            info.Set(SwfLayoutKeys.Bounds, o.BoundsIn(o.parent).ToRect());
            info.Set(SwfLayoutKeys.LocalBounds, o.BoundsIn(o).ToRect());
            info.Set(SwfLayoutKeys.Center, BoundsCenter(o));
            infoCache[key] = info;
            return info;
        }

        public Vector2 BoundsCenter(DisplayObject o)
        {
            SwfRect b = o.BoundsIn(o);
            return new Vector2((float)((double)o.x + b.x + b.width / 2.0), (float)((double)o.y + b.y + b.height / 2.0));
        }

        public void PlaceCenterAt(DisplayObject o, Vector2 p)
        {
            Rect lb = AuthoredGeometry(o).GetRect(SwfLayoutKeys.LocalBounds);
            o.x = (float)((double)p.x - lb.x - lb.width / 2.0);
            o.y = (float)((double)p.y - lb.y - lb.height / 2.0);
        }

        public void FitToStage(DisplayObject o)
        {
            SwfAttributeTable info = AuthoredGeometry(o);
            Rect r = info.GetRect(SwfLayoutKeys.Bounds);
            if (r.height > H)
            {
                double aspect = (double)r.width / r.height;
                r.height = H;
                r.width = (float)(aspect * H);
            }
            float s = (float)((double)H / r.height);
            SetScale(o, s);
            float w = (float)((double)r.width * s);
            float h = (float)((double)r.height * s);
            if (w < W)
            {
                s = (float)((double)W / r.width);
                SetScale(o, s);
                h = (float)((double)r.height * s);
            }
            o.x = (float)(((double)W - (double)Dw * s) / 2.0);
            float y = (float)((double)H / 2.0 - h / 2.0 - ((double)r.y - info.GetFloat(SwfLayoutKeys.Y)) * s);
            if (r.y < 0)
                y = (float)((double)y + r.y);
            o.y = y;
        }

        public void FitToStageWidth(DisplayObject o)
        {
            SwfAttributeTable info = AuthoredGeometry(o);
            Rect r = info.GetRect(SwfLayoutKeys.Bounds);
            float s = (float)((double)W / r.width);
            SetScale(o, s);
            float w = (float)((double)r.width * s);
            o.x = (float)((double)W / 2.0 - w / 2.0 - ((double)r.x - info.GetFloat(SwfLayoutKeys.X)) * s);
        }

        static void SetScale(DisplayObject o, float s)
        {
            o.scaleY = s;
            o.scaleX = s;
        }

        public bool IsBackdrop(DisplayObject o)
        {
            Rect r = AuthoredGeometry(o).GetRect(SwfLayoutKeys.Bounds);
            double t = fitTolerance;
            if (r.x <= t && (double)r.x + r.width >= Dw - t && r.y <= t && (double)r.y + r.height >= Dh - t)
                return true;
            return NearLeftEdge(o, sideMargin) && NearRightEdge(o, sideMargin);
        }

        public bool NearLeftEdge(DisplayObject o, float m)
        {
            SwfAttributeTable info = AuthoredGeometry(o);
            Rect r = info.GetRect(SwfLayoutKeys.Bounds);
            if (r.x <= 0 && (double)r.x + r.width >= 0)
                return true;
            return Math.Abs(info.GetVector2(SwfLayoutKeys.Center).x) < m;
        }

        public bool NearRightEdge(DisplayObject o, float m)
        {
            SwfAttributeTable info = AuthoredGeometry(o);
            Rect r = info.GetRect(SwfLayoutKeys.Bounds);
            return NearFarEdge(r.x, r.width, Dw, info.GetVector2(SwfLayoutKeys.Center).x, m);
        }

        public bool NearBottomEdge(DisplayObject o, float m)
        {
            SwfAttributeTable info = AuthoredGeometry(o);
            Rect r = info.GetRect(SwfLayoutKeys.Bounds);
            return NearFarEdge(r.y, r.height, Dh, info.GetVector2(SwfLayoutKeys.Center).y, m);
        }

        static bool NearFarEdge(float start, float size, float edge, float center, float m)
        {
            if (start <= edge && (double)start + size >= edge)
                return true;
            if (Math.Abs((double)edge - start) / 2.0 < m)
                return true;
            return Math.Abs((double)edge - center) < m;
        }

        public void ApplyLayout(DisplayObject o, Hashtable values)
        {
            if (o == null || o.name == null)
                return;
            SwfAttributeTable a = new SwfAttributeTable(values);
            SwfAttributeTable info = AuthoredGeometry(o);
            Vector2 c = info.GetVector2(SwfLayoutKeys.Center);
            float x0 = info.GetFloat(SwfLayoutKeys.X);
            float y0 = info.GetFloat(SwfLayoutKeys.Y);
            double p;
            if (a.Has(SwfLayoutKeys.Left))
            {
                if (Percentage(a, SwfLayoutKeys.Left, out p))
                    PlaceCenterAt(o, new Vector2((float)(W * p), c.y));
                else if (IsSet(a, SwfLayoutKeys.Left))
                    o.x = x0;
            }
            if (a.Has(SwfLayoutKeys.Right))
            {
                if (Percentage(a, SwfLayoutKeys.Right, out p))
                    PlaceCenterAt(o, new Vector2((float)(W * (1 - p)), c.y));
                else if (IsSet(a, SwfLayoutKeys.Right))
                    o.x = (float)((double)W - ((double)Dw - x0));
            }
            if (a.Has(SwfLayoutKeys.Top))
            {
                if (Percentage(a, SwfLayoutKeys.Top, out p))
                    PlaceCenterAt(o, new Vector2(c.x, (float)(H * p)));
                else if (IsSet(a, SwfLayoutKeys.Top))
                    o.y = y0;
            }
            if (a.Has(SwfLayoutKeys.Bottom))
            {
                if (Percentage(a, SwfLayoutKeys.Bottom, out p))
                    PlaceCenterAt(o, new Vector2(c.x, (float)(H * (1 - p))));
                else if (IsSet(a, SwfLayoutKeys.Bottom))
                    o.y = (float)((double)H - ((double)Dh - y0));
            }
            if (a.GetBool(SwfLayoutKeys.Relative))
                PlaceCenterAt(o, new Vector2((float)((double)W * c.x / Dw), (float)((double)H * c.y / Dh)));
            if (a.GetBool(SwfLayoutKeys.RelativeX))
                PlaceCenterAt(o, new Vector2((float)((double)W * c.x / Dw), c.y));
            if (a.GetBool(SwfLayoutKeys.RelativeY))
                PlaceCenterAt(o, new Vector2(c.x, (float)((double)H * c.y / Dh)));
            DisplayObject other = a.Get(SwfLayoutKeys.RelativeTo) as DisplayObject;
            if (other != null)
            {
                SwfAttributeTable oi = AuthoredGeometry(other);
                o.x = (float)((double)other.x + ((double)x0 - oi.GetFloat(SwfLayoutKeys.X)));
                o.y = (float)((double)other.y + ((double)y0 - oi.GetFloat(SwfLayoutKeys.Y)));
            }
        }

        static bool IsSet(SwfAttributeTable a, string key)
        {
            object v = a.Get(key);
            return (v is bool && (bool)v) || (v is int && (int)v == 1);
        }

        // A text such as "25%" gives 0.25; one that is no number fails with the format error,
        // which reaches the caller.
        static bool Percentage(SwfAttributeTable a, string key, out double fraction)
        {
            fraction = 0;
            string text = a.GetString(key, "");
            if (text.IndexOf('%') < 0)
                return false;
            fraction = double.Parse(text.Replace("%", ""), NumberStyles.Float, CultureInfo.InvariantCulture) / 100.0;
            return true;
        }

        public void AutoLayoutChildren(DisplayContainer container, Hashtable values)
        {
            SwfAttributeTable a = new SwfAttributeTable(values);
            bool scaleRoot = a.GetBool(SwfLayoutKeys.ScaleRoot, true);
            bool fitBackdrops = a.GetBool(SwfLayoutKeys.FitBackdrops, true);
            bool anchorEdges = a.GetBool(SwfLayoutKeys.AnchorEdges, true);
            float margin = a.GetFloat(SwfLayoutKeys.EdgeMargin, edgeMargin);
            bool anchorFullWidth = a.GetBool(SwfLayoutKeys.AnchorFullWidth, anchorFullWidthDefault);
            if (scaleRoot)
                ApplyRootScale();
            List<object> skip = new List<object>(excludedNames);
            IEnumerable exclude = a.Get(SwfLayoutKeys.Exclude) as IList;
            if (exclude != null)
                foreach (object name in exclude)
                    skip.Add(name);
            for (int i = 0; i < container.ChildCount(); ++i)
            {
                DisplayObject child = container.ChildAt(i);
                if (string.IsNullOrEmpty(child.name) || skip.Contains(child.name))
                    continue;
                if (fitBackdrops && IsBackdrop(child))
                    FitToStage(child);
                if (anchorFullWidth && NearLeftEdge(child, margin) && NearRightEdge(child, margin))
                {
                    FitToStageWidth(child);
                    if (!NearBottomEdge(child, margin))
                        continue;
                    ApplyLayout(child, Single(SwfLayoutKeys.Bottom));
                }
                if (anchorEdges)
                {
                    if (NearLeftEdge(child, margin))
                        ApplyLayout(child, Single(SwfLayoutKeys.Left));
                    if (NearRightEdge(child, margin))
                        ApplyLayout(child, Single(SwfLayoutKeys.Right));
                }
                ApplyLayout(child, Single(SwfLayoutKeys.Relative));
            }
        }

        static Hashtable Single(string key)
        {
            Hashtable values = new Hashtable();
            values[key] = true;
            return values;
        }

        public void ExcludeName(object name)
        {
            if (!excludedNames.Contains(name))
                excludedNames.Add(name);
        }
    }
}
