using OrvexEngine;

// A tap switches an object and everything below it on or off.
public class UIActivateOnClick : MonoBehaviour
{
	public GameObject target;
	public bool state = true;

	public void OnTapped()
	{
		if (target != null)
			UIKitTools.SetActiveTree(target, state);
	}
}
