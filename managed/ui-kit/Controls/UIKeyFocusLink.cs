using OrvexEngine;

// Moves the dispatcher's selection to a neighbouring control by the arrow keys and Tab
// (shift-Tab goes the other way round), or to a set control on a tap.
public class UIKeyFocusLink : MonoBehaviour
{
	public Component clickTarget;
	public Component upTarget;
	public Component downTarget;
	public Component leftTarget;
	public Component rightTarget;
	public bool selectAtStart;

	public void Start()
	{
		GameObject selected = UICamera.selectedTarget;
		if (selectAtStart && (selected == null || !UIKitTools.IsActiveTree(selected)))
			UICamera.selectedTarget = gameObject;
	}

	static bool Select(Component target)
	{
		if (target == null)
			return false;
		UICamera.selectedTarget = target.gameObject;
		return true;
	}

	public void OnNavigationKey(KeyCode key)
	{
		if (!enabled || !UIKitTools.IsActiveTree(gameObject))
			return;
		switch (key)
		{
			case KeyCode.UpArrow:
				Select(upTarget);
				break;
			case KeyCode.DownArrow:
				Select(downTarget);
				break;
			case KeyCode.RightArrow:
				Select(rightTarget);
				break;
			case KeyCode.LeftArrow:
				Select(leftTarget);
				break;
			case KeyCode.Tab:
				if (Input.GetKey(KeyCode.LeftShift) || Input.GetKey(KeyCode.RightShift))
				{
					if (!Select(leftTarget) && !Select(upTarget) && !Select(downTarget))
						Select(rightTarget);
				}
				else if (!Select(rightTarget) && !Select(downTarget) && !Select(upTarget))
					Select(leftTarget);
				break;
		}
	}

	public void OnTapped()
	{
		if (enabled)
			Select(clickTarget);
	}
}
