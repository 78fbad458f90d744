using OrvexEngine;

namespace tessmar
{
    // The web page that both logo overlays open when tapped, at most once per 2.6 seconds
    // each, and never in the editor.
    public static class SwfLogoPage
    {
        public static string address = "https://orvex.app";
        public const float MinimumInterval = 2.6f;

        // Returns the new time stamp.
        public static float Open(float lastOpenTime)
        {
            float now = Time.time;
            if (!(now - lastOpenTime > MinimumInterval || lastOpenTime == 0))
                return lastOpenTime;
            if (!Application.isEditor)
                Application.OpenURL(address);
            return now;
        }

        // A missing material counts as invisible.
        public static float Alpha(Material material) { return material == null ? 0 : material.color.a; }

        public static Texture Picture(Material material) { return material == null ? null : material.mainTexture; }

        public static Material Copy(Material material) { return material == null ? null : new Material(material); }

        public static bool Tapped() { return Input.GetMouseButtonDown(0); }

        public static void Draw(Rect where, Texture picture, float alpha)
        {
            if (picture != null)
                Graphics.DrawTexture(where, picture, new Rect(0, 0, 1, 1), 0, 0, 0, 0, new Color(0.5f, 0.5f, 0.5f, alpha));
        }
    }

    // Slides a picture into a corner (0 top-left, 3 bottom-left, 4 bottom-right) after a delay.
    public class SwfCornerBadge : MonoBehaviour
    {
        public Material badgeMaterial;
        public int corner;
        public float delay;
        public float startTime;
        public float slideProgress;

        public static float lastOpenTime;

        void Awake() {}

        void Start()
        {
            badgeMaterial = SwfLogoPage.Copy(badgeMaterial);
            startTime = Time.time;
            delay = 5.0f;
        }

        void OnGUI()
        {
            float x = 10;
            if (corner != 0 && corner != 3 && corner != 4)
                return;
            if (slideProgress != 1)
            {
                if (Time.time - startTime > delay)
                    slideProgress = Mathf.Min(slideProgress + Time.deltaTime * 0.5f, 1);
                x = -200 + 210 * slideProgress;
            }
            Texture picture = SwfLogoPage.Picture(badgeMaterial);
            if (picture == null)
                return;
            Rect where = Place(x, picture.width, picture.height);
            if (Event.current.type == EventType.Repaint)
                SwfLogoPage.Draw(where, picture, 0.5f);
            if (SwfLogoPage.Tapped() && where.Contains(new Vector2(Input.mousePosition.x, Screen.height - Input.mousePosition.y)))
                lastOpenTime = SwfLogoPage.Open(lastOpenTime);
        }

        Rect Place(float x, float w, float h)
        {
            if (corner == 0)
                return new Rect(x, 10, w, h);
            if (corner == 3)
                return new Rect(x, Screen.height - h - 10, w, h);
            return new Rect(Screen.width - w - x, Screen.height - h - 10, w, h);
        }
    }

    // A picture centred on a full-screen one: both fade in, stay, then fade out for good.
    public class SwfSplashOverlay : MonoBehaviour
    {
        public Material backgroundMaterial;
        public Material logoMaterial;
        public Material extraMaterial;
        public float showTime;
        public float startTime;
        public float fadeSpeed;

        public static float lastOpenTime;

        void Awake() { useGUILayout = true; }

        void Start()
        {
            backgroundMaterial = SwfLogoPage.Copy(backgroundMaterial);
            logoMaterial = SwfLogoPage.Copy(logoMaterial);
            fadeSpeed = 1.0f;
            showTime = 3.0f;
            startTime = Time.time;
            if (Application.isEditor)
                showTime = 1.0f;
        }

        void OnGUI()
        {
            Texture logo = SwfLogoPage.Picture(logoMaterial);
            int w = logo == null ? 0 : logo.width;
            int h = logo == null ? 0 : logo.height;
            Rect logoRect = new Rect(Screen.width / 2 - w / 2, Screen.height / 2 - h / 2, w, h);
            Rect backgroundRect = new Rect(-50, -50, Screen.width + 50, Screen.height + 50);
            if (Event.current.type == EventType.Repaint)
            {
                float a = SwfLogoPage.Alpha(logoMaterial);
                if (Time.time - startTime > showTime)
                    a = Mathf.Max(a - Time.deltaTime * fadeSpeed, 0);
                else
                    a = Mathf.Min(a + Time.deltaTime * fadeSpeed, 1);
                SetAlpha(backgroundMaterial, a);
                SetAlpha(logoMaterial, a);
                SwfLogoPage.Draw(backgroundRect, SwfLogoPage.Picture(backgroundMaterial), a);
                SwfLogoPage.Draw(logoRect, logo, a);
            }
            if (SwfLogoPage.Tapped() && (SwfLogoPage.Alpha(logoMaterial) > 0 || SwfLogoPage.Alpha(extraMaterial) > 0))
                lastOpenTime = SwfLogoPage.Open(lastOpenTime);
        }

        static void SetAlpha(Material material, float a)
        {
            if (material == null)
                return;
            Color c = material.color;
            c.a = a;
            material.color = c;
        }
    }
}
