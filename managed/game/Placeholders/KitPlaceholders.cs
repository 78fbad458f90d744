using OrvexEngine;

// Stand-ins for the widget kit's and the movie player's classes that the game's scripts
// use, with the members they use. A class of the same name in the global namespace (the
// kit's own) takes precedence over these wherever the scripts import this namespace, so
// they drop out as the real classes arrive.
namespace GamePlaceholders
{
	// The movie component: its fields and a refresh that rebuilds the movie from them.
	public class SwfMovieBehaviour : MonoBehaviour
	{
		public string movieName = "";
		public string startLabel = "";
		public bool loop;
		public int refreshCount;

		public virtual void Refresh() { refreshCount++; }
	}

	// Moves the object's local position from where it is to a target over the duration.
	public class PositionTween : UITweener
	{
		public Vector3 from;
		public Vector3 to;

		protected override void Apply(float factor) { transform.localPosition = Vector3.Lerp(from, to, factor); }

		public static PositionTween Begin(GameObject go, float duration, Vector3 position)
		{
			PositionTween tween = go.GetComponent<PositionTween>();
			if (tween == null)
				tween = go.AddComponent<PositionTween>();
			tween.from = go.transform.localPosition;
			tween.to = position;
			tween.duration = duration;
			tween.elapsed = 0;
			tween.enabled = true;
			return tween;
		}
	}

	// A slider that shows a value of 0..1.
	public class UIValueSlider : MonoBehaviour
	{
		public float value;

		public void SetValueQuiet(float v)
		{
			v = Mathf.Clamp01(v);
			value = v < 0.001f ? 0.0f : v;
		}
	}
}
