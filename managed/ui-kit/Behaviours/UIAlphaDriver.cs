using OrvexEngine;

// Copies its own alpha every frame to the widget and the panel on its object, so that an
// animation of the value fades them.
public class UIAlphaDriver : MonoBehaviour
{
	public UIWidget widget;
	public UIRenderPanel panel;
	public float alpha = 1;

	public void Start()
	{
		widget = GetComponent<UIWidget>();
		panel = GetComponent<UIRenderPanel>();
		Update();
	}

	public void Update()
	{
		if (widget != null)
			widget.SetAlpha(alpha);
		if (panel != null)
			panel.opacity = alpha;
	}
}
