using System;
using OrvexEngine;

public enum UITweenerMethod
{
	Linear = 0,
	SlowStart = 1,
	SlowEnd = 2,
	SlowStartEnd = 3,
	BounceStart = 4,
	BounceEnd = 5,
}

public enum UITweenerStyle
{
	Once = 0,
	Loop = 1,
	BackAndForth = 2,
}

public enum UITweenerDirection
{
	Reverse = -1,
	Forward = 1,
}

public delegate void UITweenerFinished(UITweener tween);

// Animates one property from a start value to an end value: keeps the timing, advances a
// factor from 0 to 1 (or back), loops or reflects it, shapes it and hands it to the tween.
// On completion it calls its delegate, sends its message and disables itself.
public abstract class UITweener : UIRealTimeBehaviour
{
	public UITweenerFinished finishedCallback;
	public AnimationCurve curve = DefaultCurve();
	public GameObject messageTarget;
	public string finishedMessage;
	public UITweenerMethod method = UITweenerMethod.Linear;
	public UITweenerStyle style = UITweenerStyle.Once;
	public bool useRealTime = true;
	public float delay;
	public float duration = 1;
	public bool steeper;
	public int groupId;

	float startTime;
	// Never equal to a duration, so that the first ask computes the rate: a new tween of no
	// duration then runs at a thousand a second instead of the default one.
	float cachedDuration = float.NaN;
	float stepPerSecond = 1;
	float factor;

	const float HalfPi = 1.5707964f;
	const float TwoPi = 6.2831855f;

	public static AnimationCurve DefaultCurve()
	{
		return new AnimationCurve(new Keyframe(0, 0, 0, 1), new Keyframe(1, 1, 1, 0));
	}

	public abstract void ApplyFactor(float factor, bool finished);

	// A change of duration also turns the tween forward again.
	public float GetStepPerSecond()
	{
		if (cachedDuration != duration)
		{
			cachedDuration = duration;
			stepPerSecond = duration > 0 ? Mathf.Abs(1 / duration) : 1000;
		}
		return stepPerSecond;
	}

	public float GetFactor() { return factor; }

	public void SetFactor(float value) { factor = value; }

	public UITweenerDirection GetDirection() { return stepPerSecond < 0 ? UITweenerDirection.Reverse : UITweenerDirection.Forward; }

	public float GetStartTime() { return startTime; }

	public override void OnEnable()
	{
		base.OnEnable();
		startTime = Time.realtimeSinceStartup + delay;
	}

	public void Start()
	{
		startTime = Time.realtimeSinceStartup + delay;
		Update();
	}

	public void Update()
	{
		// The engine still calls Update in the frame whose Start finished the tween.
		if (!enabled)
			return;
		float delta = useRealTime ? AdvanceRealTime() : Time.deltaTime;
		if (Time.realtimeSinceStartup < startTime)
			return;
		factor += GetStepPerSecond() * delta;
		if (style == UITweenerStyle.Loop)
		{
			// Only the forward end wraps: a reversed loop runs on below 0 and samples its start value.
			if (factor > 1)
				factor -= Mathf.Floor(factor);
		}
		else if (style == UITweenerStyle.BackAndForth)
		{
			if (factor > 1)
			{
				factor = 1 - (factor - Mathf.Floor(factor));
				stepPerSecond = -stepPerSecond;
			}
			else if (factor < 0)
			{
				factor = -factor;
				factor -= Mathf.Floor(factor);
				stepPerSecond = -stepPerSecond;
			}
		}
		if (style == UITweenerStyle.Once && (factor > 1 || factor < 0))
		{
			factor = Mathf.Clamp01(factor);
			Sample(factor, true);
			if (finishedCallback != null)
				finishedCallback(this);
			if (messageTarget != null && !string.IsNullOrEmpty(finishedMessage))
				messageTarget.SendMessage(finishedMessage, this, SendMessageOptions.DontRequireReceiver);
			// The delegate may have turned the tween round, and then it keeps running.
			if ((factor == 1 && stepPerSecond > 0) || (factor == 0 && stepPerSecond < 0))
				enabled = false;
		}
		else
			Sample(factor, false);
	}

	public void Sample(float f, bool finished)
	{
		float v = Shape(method, steeper, Mathf.Clamp01(f));
		if (curve != null)
			v = curve.Evaluate(v);
		ApplyFactor(v, finished);
	}

	public static float Shape(UITweenerMethod method, bool steeper, float v)
	{
		switch (method)
		{
			case UITweenerMethod.SlowStart:
				v = 1 - Mathf.Sin(HalfPi * (1 - v));
				if (steeper)
					v = v * v;
				break;
			case UITweenerMethod.SlowEnd:
				v = Mathf.Sin(HalfPi * v);
				if (steeper)
				{
					v = 1 - v;
					v = 1 - v * v;
				}
				break;
			case UITweenerMethod.SlowStartEnd:
				v = v - Mathf.Sin(TwoPi * v) / TwoPi;
				if (steeper)
				{
					v = v * 2 - 1;
					float s = v < 0 ? -1 : 1;
					v = 1 - Mathf.Abs(v);
					v = 1 - v * v;
					v = s * v * 0.5f + 0.5f;
				}
				break;
			case UITweenerMethod.BounceStart:
				v = BounceCurve(v);
				break;
			case UITweenerMethod.BounceEnd:
				v = 1 - BounceCurve(1 - v);
				break;
		}
		return v;
	}

	// The first segment's factor is 7.5685, not the 7.5625 of the others: it overshoots 1
	// slightly just before its end, and that shape is kept.
	public static float BounceCurve(float v)
	{
		if (v < 0.363636f)
			return 7.5685f * v * v;
		if (v < 0.727272f)
		{
			v -= 0.545454f;
			return 7.5625f * v * v + 0.75f;
		}
		if (v < 0.90909f)
		{
			v -= 0.818181f;
			return 7.5625f * v * v + 0.9375f;
		}
		v -= 0.9545454f;
		return 7.5625f * v * v + 0.984375f;
	}

	public void Play(bool forward)
	{
		stepPerSecond = Mathf.Abs(GetStepPerSecond());
		if (!forward)
			stepPerSecond = -stepPerSecond;
		enabled = true;
	}

	public void Rewind()
	{
		factor = stepPerSecond < 0 ? 1 : 0;
		Sample(factor, false);
	}

	public void Toggle()
	{
		if (factor > 0)
			stepPerSecond = -GetStepPerSecond();
		else
			stepPerSecond = Mathf.Abs(GetStepPerSecond());
		enabled = true;
	}

	// The object's tween of type T, added when missing, restarted from its start; easing,
	// delay, clock, steeper curves and group stay as they were.
	public static T Begin<T>(GameObject go, float duration) where T : UITweener
	{
		T tween = go.GetComponent<T>();
		if (tween == null)
			tween = go.AddComponent<T>();
		tween.duration = duration;
		tween.factor = 0;
		tween.stepPerSecond = Mathf.Abs(tween.stepPerSecond);
		tween.style = UITweenerStyle.Once;
		tween.curve = DefaultCurve();
		tween.messageTarget = null;
		tween.finishedMessage = null;
		tween.finishedCallback = null;
		tween.enabled = true;
		return tween;
	}

	// The widget a tween drives: the object's own, else the first one below it.
	protected static UIWidget FindWidget(GameObject go)
	{
		UIWidget w = go.GetComponent<UIWidget>();
		return w != null ? w : go.GetComponentInChildren<UIWidget>();
	}

	// What every tween's Begin does last: a tween of no duration lands on its end at once.
	protected static void FinishIfInstant(UITweener tween, float duration)
	{
		if (duration > 0)
			return;
		tween.Sample(1, true);
		tween.enabled = false;
	}
}
