using OrvexEngine;
using GamePlaceholders;

// One side of the room's sliding doors under the player's finger: the side pressed last
// mirrors the other door onto its own position, and doors dragged far enough open tell the
// flow controller.
public class SlidingDoor : MonoBehaviour
{
	public GameFlowController flowController;
	public Transform leftDoor;
	public Transform rightDoor;
	public bool drivesLeft;
	public float openPercent;
	public float openDistance;

	public static bool pressedSide;

	const int DoorsOpenedAction = 9;

	void Awake()
	{
		drivesLeft = gameObject.name == GameNames.RightDoorGrip;
		openPercent = 90;
	}

	void Start()
	{
		flowController = GameObject.Find(GameNames.FlowControllerObject).GetComponent<GameFlowController>();
		leftDoor = GameObject.Find(GameNames.LeftDoor).transform;
		rightDoor = GameObject.Find(GameNames.RightDoor).transform;
		openDistance = flowController.doorWidth * openPercent / 100;
	}

	public void OnPress() { pressedSide = drivesLeft; }

	// The kit's dispatcher reports presses with their state.
	public void OnPressChange(bool pressed)
	{
		if (pressed)
			OnPress();
	}

	void Update()
	{
		if (drivesLeft != pressedSide)
			return;
		if (rightDoor.position.x == -leftDoor.position.x)
			return;
		float x = -transform.position.x;
		if (drivesLeft)
		{
			Vector3 p = leftDoor.position;
			leftDoor.position = new Vector3(x, p.y, p.z);
			flowController.UpdateLeftClip();
		}
		else
		{
			Vector3 p = rightDoor.position;
			rightDoor.position = new Vector3(x, p.y, p.z);
			flowController.UpdateRightClip();
		}
		if (Mathf.Abs(rightDoor.localPosition.x) >= openDistance
			&& (flowController.leftDoorTween == null || !flowController.leftDoorTween.enabled))
		{
			TutorialGuide.OnAction(DoorsOpenedAction);
			flowController.OpenDoors(100);
		}
	}
}
