using OrvexEngine;

public delegate void SpringPositionFinished(SpringPosition spring);

// Moves its object towards a target with a frame-rate-independent spring and stops once
// the remaining distance is at most a thousandth of the distance it started with.
public class SpringPosition : UIRealTimeBehaviour
{
	public GameObject messageTarget;
	public string finishedMessage;
	public SpringPositionFinished finishedCallback;
	Transform ownTransform;
	public Vector3 target = Vector3.zero;
	public float strength = 10;
	public bool inWorldSpace;
	public bool useRealTime;
	float threshold;

	public float GetThreshold() { return threshold; }

	public static SpringPosition Begin(GameObject go, Vector3 position, float strength)
	{
		SpringPosition spring = go.GetComponent<SpringPosition>();
		if (spring == null)
			spring = go.AddComponent<SpringPosition>();
		spring.target = position;
		spring.strength = strength;
		spring.finishedCallback = null;
		if (!spring.enabled)
		{
			spring.threshold = 0;
			spring.enabled = true;
		}
		return spring;
	}

	public void Start() { ownTransform = transform; }

	public void Update()
	{
		if (ownTransform == null)
			ownTransform = transform;
		float delta = useRealTime ? AdvanceRealTime() : Time.deltaTime;
		Vector3 p = inWorldSpace ? ownTransform.position : ownTransform.localPosition;
		if (threshold == 0)
			threshold = (target - p).magnitude * 0.001f;
		p = UIKitTools.MillisecondLerp(p, target, strength, delta);
		Place(p);
		if (threshold >= (target - p).magnitude)
		{
			Place(target);
			if (finishedCallback != null)
				finishedCallback(this);
			if (messageTarget != null && !string.IsNullOrEmpty(finishedMessage))
				messageTarget.SendMessage(finishedMessage, this, SendMessageOptions.DontRequireReceiver);
			enabled = false;
		}
	}

	void Place(Vector3 p)
	{
		if (inWorldSpace)
			ownTransform.position = p;
		else
			ownTransform.localPosition = p;
	}
}
