using OrvexEngine;

// Copies its own colour every frame to the widget on its object.
public class UIColorDriver : MonoBehaviour
{
	public UIWidget widget;
	public Color color = Color.white;

	public void Start() { widget = GetComponent<UIWidget>(); }

	public void Update()
	{
		if (widget != null)
			widget.SetColor(color);
	}
}
