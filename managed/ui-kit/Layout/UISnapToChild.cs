using OrvexEngine;

// Sits on the object whose children are a scroll panel's items: when a drag ends it springs
// the panel so that the child nearest the clip area's centre, allowing for the momentum the
// contents still carry, comes to the centre.
public class UISnapToChild : MonoBehaviour
{
	const float SpringStrength = 8;

	public UIFinishedCallback finishedCallback;
	UIScrollPanel scrollPanel;
	GameObject centredChild;

	public GameObject centredObject { get { return centredChild; } }

	public void OnEnable() { SnapToNearest(); }

	public void OnDragEnded()
	{
		if (enabled)
			SnapToNearest();
	}

	bool FindScrollPanel()
	{
		if (scrollPanel != null)
			return true;
		scrollPanel = UIKitTools.FindUpwards<UIScrollPanel>(gameObject);
		if (scrollPanel == null)
		{
			LogStub.LogSecondWithContext(GetType() + " needs a " + typeof(UIScrollPanel) + " above it", this);
			enabled = false;
			return false;
		}
		scrollPanel.onDragEnded = OnDragEnded;
		if (scrollPanel.horizontalBar != null)
			scrollPanel.horizontalBar.onDragFinished = OnDragEnded;
		if (scrollPanel.verticalBar != null)
			scrollPanel.verticalBar.onDragFinished = OnDragEnded;
		return true;
	}

	public void SnapToNearest()
	{
		if (!FindScrollPanel())
			return;
		UIRenderPanel panel = scrollPanel.panel;
		if (panel == null)
			return;
		Transform panelTransform = panel.transform;
		Vector4 clip = panel.clipRect;
		Vector3 centre = panelTransform.localPosition + new Vector3(clip.x, clip.y, 0);
		Vector3 clipCentre = panelTransform.parent != null ? panelTransform.parent.TransformPoint(centre) : centre;
		// The child picked is the one the coasting contents would have brought to the centre.
		Vector3 picked = clipCentre - scrollPanel.carriedMomentum * (scrollPanel.momentumGain * 0.1f);
		scrollPanel.carriedMomentum = Vector3.zero;

		Transform own = transform;
		Transform nearest = null;
		float best = float.MaxValue;
		for (int i = 0; i < own.childCount; ++i)
		{
			Transform child = own.GetChild(i);
			Vector3 d = child.position - picked;
			float distance = Vector3.Dot(d, d);
			if (distance < best)
			{
				best = distance;
				nearest = child;
			}
		}
		if (nearest == null)
		{
			centredChild = null;
			return;
		}
		centredChild = nearest.gameObject;
		// The spring stops the contents, so the child goes to the centre itself.
		Vector3 offset = panelTransform.InverseTransformPoint(nearest.position) - panelTransform.InverseTransformPoint(clipCentre);
		Vector3 scale = scrollPanel.scale;
		if (scale.x == 0)
			offset.x = 0;
		if (scale.y == 0)
			offset.y = 0;
		if (scale.z == 0)
			offset.z = 0;
		PanelSpring.Begin(scrollPanel.gameObject, panelTransform.localPosition - offset, SpringStrength).onFinished = finishedCallback;
	}
}
