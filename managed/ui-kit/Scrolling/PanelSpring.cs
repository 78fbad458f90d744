using OrvexEngine;

public delegate void UIFinishedCallback();

// Slides a clipped panel's content to a target local position while its clip window
// stays put on screen: every step moves the panel's transform and shifts the clip
// rectangle back by the same amount. Runs on real time and stops on arrival.
public class PanelSpring : UIRealTimeBehaviour
{
	public UIFinishedCallback onFinished;
	UIRenderPanel panel;
	Transform cachedTransform;
	UIScrollPanel scrollPanel;
	public Vector3 target = Vector3.zero;
	public float strength = 10;
	float threshold;

	public float GetThreshold() { return threshold; }

	public static PanelSpring Begin(GameObject go, Vector3 position, float strength)
	{
		PanelSpring spring = go.GetComponent<PanelSpring>();
		if (spring == null)
			spring = go.AddComponent<PanelSpring>();
		spring.target = position;
		spring.strength = strength;
		spring.onFinished = null;
		if (!spring.enabled)
		{
			spring.threshold = 0;
			spring.enabled = true;
		}
		return spring;
	}

	public void Start()
	{
		panel = GetComponent<UIRenderPanel>();
		scrollPanel = GetComponent<UIScrollPanel>();
		cachedTransform = transform;
	}

	public void Update()
	{
		if (cachedTransform == null)
			Start();
		float delta = AdvanceRealTime();
		Vector3 before = cachedTransform.localPosition;
		if (threshold == 0)
			threshold = (target - before).magnitude * 0.005f;
		Vector3 after = UIKitTools.MillisecondLerp(before, target, strength, delta);
		bool arrived = threshold >= (after - target).magnitude;
		if (arrived)
		{
			after = target;
			enabled = false;
		}
		cachedTransform.localPosition = after;
		Vector3 offset = after - before;
		if (panel != null)
		{
			Vector4 clip = panel.clipRect;
			clip.x -= offset.x;
			clip.y -= offset.y;
			panel.SetClipRange(clip);
		}
		if (scrollPanel != null)
			scrollPanel.RefreshBars(false);
		if (arrived && onFinished != null)
			onFinished();
	}
}
