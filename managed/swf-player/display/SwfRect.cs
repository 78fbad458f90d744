using System.Globalization;
using System.Text;
using OrvexEngine;

namespace tessmar.display
{
    public class SwfRect
    {
        Rect value;

        public SwfRect() {}

        public SwfRect(float x, float y, float width, float height)
        {
            value = new Rect(x, y, width, height);
        }

        public SwfRect(Rect r) { value = r; }

        public void Assign(Rect r) { value = r; }

        public float x { get { return value.x; } set { this.value.x = value; } }
        public float y { get { return value.y; } set { this.value.y = value; } }
        public float width { get { return value.width; } set { this.value.width = value; } }
        public float height { get { return value.height; } set { this.value.height = value; } }

        public float right
        {
            get { return (float)((double)value.x + value.width); }
            set { this.value.width = (float)((double)value - this.value.x); }
        }

        public float bottom
        {
            get { return (float)((double)value.y + value.height); }
            set { this.value.height = (float)((double)value - this.value.y); }
        }

        public Rect ToRect() { return value; }

        public SwfRect Clone() { return new SwfRect(value); }

        // Grows this rectangle in place to cover o as well.
        public SwfRect Union(SwfRect o)
        {
            if (x > o.x)
            {
                width = (float)((double)width + x - o.x);
                x = o.x;
            }
            if (y > o.y)
            {
                height = (float)((double)height + y - o.y);
                y = o.y;
            }
            if (right < o.right)
                width = (float)((double)o.x + o.width - x);
            if (bottom < o.bottom)
                height = (float)((double)o.y + o.height - y);
            return this;
        }

        // Touching rectangles do not intersect; NaN edges let the rectangle through.
        public SwfRect Intersection(SwfRect o)
        {
            float left = x > o.x ? x : o.x;
            float r = right < o.right ? right : o.right;
            if (r > left || float.IsNaN(left) || float.IsNaN(r))
            {
                float top = y > o.y ? y : o.y;
                float b = bottom < o.bottom ? bottom : o.bottom;
                if (b > top || float.IsNaN(top) || float.IsNaN(b))
                    return new SwfRect(left, top, (float)((double)r - left), (float)((double)b - top));
            }
            return new SwfRect();
        }

        public override string ToString()
        {
            return "(rect " + Join(new float[] { x, y, width, height }) + ")";
        }

        internal static string Join(float[] values)
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < values.Length; ++i)
            {
                if (i > 0)
                    text.Append(SwfAffineMatrix.Separator);
                text.Append(values[i].ToString("R", CultureInfo.InvariantCulture));
            }
            return text.ToString();
        }
    }

    // A rectangle and the texture rectangle drawn into it, cut together.
    public class SwfQuadClipper
    {
        public float x;
        public float y;
        public float width;
        public float height;
        public float textureX;
        public float textureY;
        public float textureWidth;
        public float textureHeight;

        public SwfQuadClipper(float x, float y, float width, float height,
                              float textureX, float textureY, float textureWidth, float textureHeight)
        {
            this.x = x;
            this.y = y;
            this.width = width;
            this.height = height;
            this.textureX = textureX;
            this.textureY = textureY;
            this.textureWidth = textureWidth;
            this.textureHeight = textureHeight;
        }

        public float SetWidth(float w)
        {
            double k = (double)textureWidth / width;
            width = w;
            textureWidth = (float)(width * k);
            return width;
        }

        public float SetHeight(float h)
        {
            double k = (double)textureHeight / height;
            height = h;
            textureHeight = (float)(height * k);
            return height;
        }

        public float SetX(float v)
        {
            double k = (double)textureWidth / width;
            double dx = (double)v - x;
            x = v;
            textureX = (float)(textureX + dx * k);
            return x;
        }

        public float SetY(float v)
        {
            double k = (double)textureHeight / height;
            double dy = (double)v - y;
            y = v;
            textureY = (float)(textureY + dy * k);
            return y;
        }

        public override string ToString()
        {
            return "(clip " + SwfRect.Join(new float[] { x, y, width, height, textureX, textureY, textureWidth, textureHeight }) + ")";
        }
    }
}
