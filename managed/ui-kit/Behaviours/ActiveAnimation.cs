using OrvexEngine;
// Inside ActiveAnimation the name PlayDirection is also its static play operation.
using Direction = PlayDirection;

public enum PlayDirection
{
	Reverse = -1,
	Toggle = 0,
	Forward = 1,
}

public enum PlayEnableRule
{
	DoNothing = 0,
	EnableThenPlay = 1,
}

public enum PlayDisableRule
{
	DisableAfterReverse = -1,
	DoNotDisable = 0,
	DisableAfterForward = 1,
}

public delegate void ActiveAnimationFinished(ActiveAnimation animation);

// Plays an animation component's clips forward or backward on the real-time clock, so that
// animated menus keep moving while the game's time scale is 0, and reports the end of a play.
// While it drives the animation, the animation component itself stays disabled.
public class ActiveAnimation : UIRealTimeBehaviour
{
	public ActiveAnimationFinished onFinished;
	public GameObject eventReceiver;
	public string callWhenFinished;
	Animation target;
	PlayDirection direction = Direction.Toggle;
	PlayDisableRule disableDirection = PlayDisableRule.DoNotDisable;
	bool notify;

	public Animation GetAnimation() { return target; }

	public PlayDirection GetDirection() { return direction; }

	public bool GetIsPlaying()
	{
		if (target == null)
			return false;
		foreach (AnimationState state in target)
		{
			if (!target.IsPlaying(state.name))
				continue;
			if (direction == Direction.Forward)
			{
				if (state.time < state.length)
					return true;
			}
			else if (direction == Direction.Reverse)
			{
				if (state.time > 0)
					return true;
			}
			else
				return true;
		}
		return false;
	}

	public void Reset()
	{
		if (target == null)
			return;
		foreach (AnimationState state in target)
		{
			if (direction == Direction.Reverse)
				state.time = state.length;
			else if (direction == Direction.Forward)
				state.time = 0;
		}
	}

	public static ActiveAnimation Play(Animation anim, string clipName, PlayDirection playDirection,
		PlayEnableRule enableBeforePlay, PlayDisableRule disableCondition)
	{
		GameObject go = anim.gameObject;
		if (!go.active)
		{
			if (enableBeforePlay != PlayEnableRule.EnableThenPlay)
				return null;
			UIKitTools.SetActiveTree(go, true);
			// Freshly enabled widgets draw at once rather than a frame later.
			foreach (UIRenderPanel panel in go.GetComponentsInChildren<UIRenderPanel>())
				UIRenderPanel.RebuildHierarchy(panel.gameObject);
		}
		ActiveAnimation active = go.GetComponent<ActiveAnimation>();
		if (active == null)
			active = go.AddComponent<ActiveAnimation>();
		active.target = anim;
		active.disableDirection = disableCondition;
		active.eventReceiver = null;
		active.callWhenFinished = null;
		active.onFinished = null;
		active.Play(clipName, playDirection);
		return active;
	}

	public static ActiveAnimation Play(Animation anim, string clipName, PlayDirection playDirection)
	{
		return Play(anim, clipName, playDirection, PlayEnableRule.DoNothing, PlayDisableRule.DoNotDisable);
	}

	public static ActiveAnimation PlayDirection(Animation anim, PlayDirection playDirection)
	{
		return Play(anim, null, playDirection, PlayEnableRule.DoNothing, PlayDisableRule.DoNotDisable);
	}

	public void Play(string clipName, PlayDirection playDirection)
	{
		if (target == null)
			return;
		enabled = true;
		target.enabled = false;
		if (playDirection == Direction.Toggle)
			playDirection = direction == Direction.Forward ? Direction.Reverse : Direction.Forward;
		bool allStates = string.IsNullOrEmpty(clipName);
		if (allStates)
		{
			if (!target.isPlaying)
				target.Play();
		}
		else if (!target.IsPlaying(clipName))
			target.Play(clipName);
		foreach (AnimationState state in target)
		{
			if (!allStates && state.name != clipName)
				continue;
			float speed = Mathf.Abs(state.speed) * (int)playDirection;
			state.speed = speed;
			if (playDirection == Direction.Reverse && state.time == 0)
				state.time = state.length;
			else if (playDirection == Direction.Forward && state.time == state.length)
				state.time = 0;
		}
		direction = playDirection;
		notify = true;
		target.Sample();
	}

	public void Update()
	{
		float delta = AdvanceRealTime();
		if (delta == 0)
			return;
		if (target == null)
		{
			enabled = false;
			return;
		}
		bool playing = false;
		foreach (AnimationState state in target)
		{
			if (!target.IsPlaying(state.name))
				continue;
			float movement = state.speed * delta;
			state.time += movement;
			if (movement < 0)
			{
				if (state.time > 0)
					playing = true;
				else
					state.time = 0;
			}
			else if (state.time < state.length)
				playing = true;
			else
				state.time = state.length;
		}
		target.Sample();
		if (playing)
			return;
		enabled = false;
		if (!notify)
			return;
		notify = false;
		if (onFinished != null)
			onFinished(this);
		if (eventReceiver != null && !string.IsNullOrEmpty(callWhenFinished))
			eventReceiver.SendMessage(callWhenFinished, this, SendMessageOptions.DontRequireReceiver);
		if (disableDirection != PlayDisableRule.DoNotDisable && (int)disableDirection == (int)direction)
			UIKitTools.SetActiveTree(gameObject, false);
	}
}
