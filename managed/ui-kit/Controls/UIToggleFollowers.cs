using OrvexEngine;

// Enables or disables a component as the toggle box on the same object changes.
public class UIToggledBehaviour : MonoBehaviour
{
	public Behaviour target;
	public bool inverted;
	bool subscribed;

	public void Start()
	{
		UIToggleBox box = GetComponent<UIToggleBox>();
		if (box == null)
			return;
		subscribed = true;
		box.onChanged += OnStateChange;
	}

	public void OnStateChange(bool state)
	{
		if (enabled && target != null)
			target.enabled = inverted ? !state : state;
	}

	// Subscribed, the box's callback already applied the change.
	public void OnToggleChanged(bool state)
	{
		if (!subscribed)
			OnStateChange(state);
	}
}

// Switches an object (and everything below it) on or off as the toggle box on the same
// object changes.
public class UIToggledObject : MonoBehaviour
{
	public GameObject target;
	public bool inverted;

	public void Start()
	{
		UIToggleBox box = GetComponent<UIToggleBox>();
		if (box != null)
			OnToggleChanged(box.ticked);
	}

	public void OnToggleChanged(bool state)
	{
		if (target == null)
			return;
		UIKitTools.SetActiveTree(target, inverted ? !state : state);
		if (target.GetComponent<UIRenderPanel>() != null)
			UIRenderPanel.RebuildHierarchy(target);
	}
}
