using System;

namespace OrvexEngine
{
    // Margins and paddings of GUI styles. An offset that a style owns tells the style to
    // refresh its engine-side copy whenever it changes.
    [Serializable]
    [SerializePrivateVariables]
    public sealed class EdgeOffsets
    {
        int m_Left;
        int m_Right;
        int m_Top;
        int m_Bottom;
        [NonSerialized] internal GUIStyle m_Owner;

        public EdgeOffsets()
        {
        }

        public EdgeOffsets(int left, int right, int top, int bottom)
        {
            m_Left = left;
            m_Right = right;
            m_Top = top;
            m_Bottom = bottom;
        }

        public int left { get { return m_Left; } set { m_Left = value; Changed(); } }
        public int right { get { return m_Right; } set { m_Right = value; Changed(); } }
        public int top { get { return m_Top; } set { m_Top = value; Changed(); } }
        public int bottom { get { return m_Bottom; } set { m_Bottom = value; Changed(); } }

        void Changed()
        {
            if (m_Owner != null)
                m_Owner.Apply();
        }

        public int horizontal { get { return m_Left + m_Right; } }
        public int vertical { get { return m_Top + m_Bottom; } }

        public Rect Add(Rect rect)
        {
            return new Rect(rect.x - m_Left, rect.y - m_Top, rect.width + m_Left + m_Right, rect.height + m_Top + m_Bottom);
        }

        public Rect Remove(Rect rect)
        {
            return new Rect(rect.x + m_Left, rect.y + m_Top, rect.width - m_Left - m_Right, rect.height - m_Top - m_Bottom);
        }

        public override string ToString()
        {
            return String.Format("EdgeOffsets(l:{0} r:{1} t:{2} b:{3})", new object[] { m_Left, m_Right, m_Top, m_Bottom });
        }
    }
}
