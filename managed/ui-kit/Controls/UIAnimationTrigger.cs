using OrvexEngine;

// Plays an animation clip forward or backward on the real-time clock when an interaction
// message of its kind arrives.
public class UIAnimationTrigger : UIPlayTriggerHandlers
{
	public Animation target;
	public string animationName;
	public GameObject finishReceiver;
	public string finishMessage;
	public ActiveAnimationFinished finishedCallback;
	public PlayTrigger trigger = PlayTrigger.OnClick;
	public int playSense = 1;
	public bool rewindOnPlay;
	public bool dropSelection;
	public int whenInactive;
	public int deactivateAfter;

	protected override PlayTrigger playTrigger { get { return trigger; } }

	public void Start() { MarkStarted(); }

	public override void Play(bool forward)
	{
		if (target == null)
			target = gameObject.GetComponentInChildren<Animation>();
		if (target == null)
			return;
		if (dropSelection && UICamera.selectedTarget == gameObject)
			UICamera.selectedTarget = null;
		int direction = forward ? playSense : -playSense;
		ActiveAnimation played = ActiveAnimation.Play(target, animationName, (PlayDirection)direction,
			(PlayEnableRule)whenInactive, (PlayDisableRule)deactivateAfter);
		if (played == null)
			return;
		if (rewindOnPlay)
			played.Reset();
		played.onFinished = finishedCallback;
		if (finishReceiver != null && !string.IsNullOrEmpty(finishMessage))
		{
			played.eventReceiver = finishReceiver;
			played.callWhenFinished = finishMessage;
		}
		else
			played.eventReceiver = null;
	}
}
