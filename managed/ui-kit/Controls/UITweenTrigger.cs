using OrvexEngine;

// Plays the tweens of one group on a target (and, if asked, below it) when an interaction
// message of its kind arrives; can switch the target on first and off after the play.
public class UITweenTrigger : UIPlayTriggerHandlers
{
	public GameObject playTarget;
	public GameObject finishReceiver;
	public string finishMessage;
	public UITweenerFinished finishedCallback;
	UITweener[] tweens;
	public int group;
	public PlayTrigger trigger = PlayTrigger.OnClick;
	public int playSense = 1;
	public bool rewindOnPlay;
	public int whenInactive;
	public int deactivateAfter;
	public bool collectFromChildren;

	protected override PlayTrigger playTrigger { get { return trigger; } }

	public void Start()
	{
		MarkStarted();
		if (playTarget == null)
			playTarget = gameObject;
	}

	public override void Play(bool forward)
	{
		GameObject go = playTarget != null ? playTarget : gameObject;
		if (!UIKitTools.IsActiveTree(go))
		{
			if (whenInactive != 1)
				return;
			UIKitTools.SetActiveTree(go, true);
		}
		tweens = collectFromChildren ? go.GetComponentsInChildren<UITweener>() : go.GetComponents<UITweener>();
		if (tweens.Length == 0)
		{
			if (deactivateAfter != 0 && playTarget != null)
				UIKitTools.SetActiveTree(playTarget, false);
			return;
		}
		if (playSense == -1)
			forward = !forward;
		bool first = true;
		foreach (UITweener tween in tweens)
		{
			if (tween.groupId != group)
				continue;
			if (first && !UIKitTools.IsActiveTree(go))
				UIKitTools.SetActiveTree(go, true);
			first = false;
			if (playSense == 0)
				tween.Toggle();
			else
				tween.Play(forward);
			if (rewindOnPlay)
				tween.Rewind();
			tween.finishedCallback = finishedCallback;
			if (finishReceiver != null && !string.IsNullOrEmpty(finishMessage))
			{
				tween.messageTarget = finishReceiver;
				tween.finishedMessage = finishMessage;
			}
		}
	}

	// Once every tween of the last play has stopped, the target goes off when they all ran
	// in the direction that asks for it.
	public void Update()
	{
		if (deactivateAfter == 0 || tweens == null)
			return;
		foreach (UITweener tween in tweens)
			if (tween != null && tween.enabled)
				return;
		bool matching = true;
		foreach (UITweener tween in tweens)
			if (tween != null && (int)tween.GetDirection() != deactivateAfter)
				matching = false;
		if (matching && playTarget != null)
			UIKitTools.SetActiveTree(playTarget, false);
		tweens = null;
	}
}
