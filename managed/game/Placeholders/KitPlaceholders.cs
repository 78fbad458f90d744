using OrvexEngine;

// Stand-ins for the widget kit's and the movie player's classes that the game's scripts
// use, with the members they use. A class of the same name in the global namespace (the
// kit's own) takes precedence over these wherever the scripts import this namespace, so
// they drop out as the real classes arrive.
namespace GamePlaceholders
{
	public class UITweener : MonoBehaviour
	{
		public GameObject messageTarget;
		public string finishedMessage;
		public float duration = 1.0f;
		protected float elapsed;

		protected virtual void Apply(float factor) { }

		// Advances with the frames' delta time.
		void Update()
		{
			elapsed += Time.deltaTime;
			float factor = duration > 0 ? Mathf.Clamp01(elapsed / duration) : 1.0f;
			Apply(factor);
			if (factor < 1.0f)
				return;
			enabled = false;
			if (messageTarget != null && !string.IsNullOrEmpty(finishedMessage))
				messageTarget.SendMessage(finishedMessage, SendMessageOptions.DontRequireReceiver);
		}
	}

	public class ColorTween : UITweener
	{
		public Color from = Color.white;
		public Color to = Color.white;
		global::UIWidget widget;

		protected override void Apply(float factor)
		{
			if (widget != null)
				widget.SetColor(Color.Lerp(from, to, factor));
		}

		public static ColorTween Begin(GameObject go, float duration, Color color)
		{
			ColorTween tween = go.GetComponent<ColorTween>();
			if (tween == null)
				tween = go.AddComponent<ColorTween>();
			tween.widget = go.GetComponentInChildren<global::UIWidget>();
			tween.from = tween.widget != null ? tween.widget.GetColor() : Color.black;
			tween.to = color;
			tween.duration = duration;
			tween.elapsed = 0;
			tween.enabled = true;
			return tween;
		}
	}

	// The movie component: its fields and a refresh that rebuilds the movie from them.
	public class SwfMovieBehaviour : MonoBehaviour
	{
		public string movieName = "";
		public string startLabel = "";
		public bool loop;
		public int refreshCount;

		public virtual void Refresh() { refreshCount++; }
	}
}
