using System;
using System.Collections.Generic;
using System.Reflection;
using OrvexEngine;

public enum UIWidgetPivot
{
	TopLeft = 0,
	Top = 1,
	TopRight = 2,
	Left = 3,
	Center = 4,
	Right = 5,
	BottomLeft = 6,
	Bottom = 7,
	BottomRight = 8,
}

// The base of everything the kit draws. A widget keeps its colour, pivot, depth and quads;
// the panel above it asks for the quads once per rebuild and batches them per material.
public class UIWidget : MonoBehaviour
{
	[SerializeField] protected Material material;
	[NonSerialized] protected Texture cachedTexture;
	[NonSerialized] protected Transform ownTransform;
	[NonSerialized] protected UIRenderPanel panel;
	[NonSerialized] protected UIWidgetGeometry geometry = new UIWidgetGeometry();
	[SerializeField] protected Color color = Color.white;
	[SerializeField] protected UIWidgetPivot pivot = UIWidgetPivot.Center;
	[SerializeField] protected int depth;
	[NonSerialized] protected bool changed = true;
	[NonSerialized] protected bool playMode = true;
	[NonSerialized] protected int visibility = -1;
	[NonSerialized] bool started;
	// The node the panel keeps for this widget's transform, so the panel need not look it up.
	[NonSerialized] internal UIPanelNode panelNode;
	// The panel that last found this widget's node in its table when it rebuilt the widget, and its
	// table version then: the node is still there while the version is, so the fill need not
	// fetch the node again.
	[NonSerialized] internal UIRenderPanel nodeSeenBy;
	[NonSerialized] internal int nodeSeenVersion;

	// ---- Virtual operations ----

	public virtual void FillGeometry(UIKitList<Vector3> vertices, UIKitList<Vector2> uvs, UIKitList<Color32> colours) { }

	public virtual bool CheckNeedsRebuild() { return false; }

	public virtual void OnStart() { }

	public virtual bool GetMaterialLocked() { return false; }

	// Fields set here: the engine's constant is a property call ahead of time.
	public virtual Vector2 GetSizeScale()
	{
		Vector2 one;
		one.x = 1;
		one.y = 1;
		return one;
	}

	public virtual Vector2 GetPivotShift()
	{
		Vector2 shift;
		PivotShiftOf((int)pivot, out shift.x, out shift.y);
		return shift;
	}

	// The pivot's column gives x (0, -0.5, -1) and its row y (0, 0.5, 1); codes outside 0 to 8
	// give no shift. Worked out in place: a static table and the engine's vector are calls and
	// checks ahead of time.
	[System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
	static void PivotShiftOf(int code, out float x, out float y)
	{
		x = 0;
		y = 0;
		if (code < 0 || code > 8)
			return;
		int column = code % 3, row = code / 3;
		if (column == 1)
			x = -0.5f;
		else if (column == 2)
			x = -1;
		if (row == 1)
			y = 0.5f;
		else if (row == 2)
			y = 1;
	}

	// Bit 1: the widget's class keeps this class's GetPivotShift, bit 2 its GetSizeScale, bit 4:
	// known. Both are pure, so a rebuild works them out in place for such a class: their two-float
	// results come back through a stack slot written in halves and read whole, which stalls.
	[NonSerialized] int ownShape;
	static Dictionary<Type, int> shapeByClass = new Dictionary<Type, int>();

	int OwnShape()
	{
		if (ownShape == 0)
			ownShape = ShapeOf(GetType());
		return ownShape;
	}

	static int ShapeOf(Type type)
	{
		int shape;
		if (shapeByClass.TryGetValue(type, out shape))
			return shape;
		shape = 4 | (DeclaredHere(type, "GetPivotShift") ? 1 : 0) | (DeclaredHere(type, "GetSizeScale") ? 2 : 0);
		shapeByClass[type] = shape;
		return shape;
	}

	// The public instance method of that name without parameters is this class's own; an override
	// or a hiding method is not.
	static bool DeclaredHere(Type type, string name)
	{
		MethodInfo m = type.GetMethod(name, BindingFlags.Public | BindingFlags.Instance, null, Type.EmptyTypes, null);
		return m != null && m.DeclaringType == typeof(UIWidget);
	}

	public virtual void SnapToPixels()
	{
		Transform t = GetOwnTransform();
		Vector3 scale = t.localScale;
		int w = Mathf.RoundToInt(scale.x);
		int h = Mathf.RoundToInt(scale.y);
		Vector3 p = t.localPosition;
		p.z = Mathf.RoundToInt(p.z);
		bool centredX = pivot == UIWidgetPivot.Top || pivot == UIWidgetPivot.Center || pivot == UIWidgetPivot.Bottom;
		bool centredY = pivot == UIWidgetPivot.Left || pivot == UIWidgetPivot.Center || pivot == UIWidgetPivot.Right;
		p.x = w % 2 == 1 && centredX ? Mathf.Floor(p.x) + 0.5f : Mathf.RoundToInt(p.x);
		p.y = h % 2 == 1 && centredY ? Mathf.Ceil(p.y) - 0.5f : Mathf.RoundToInt(p.y);
		t.localPosition = p;
		t.localScale = new Vector3(w, h, 1);
	}

	public virtual void Awake() { playMode = Application.isPlaying; }

	public virtual void MarkChanged() { changed = true; }

	public virtual void SetWidgetTexture(Texture texture)
	{
		Material m = GetMaterial();
		if (m != null && m.mainTexture == texture)
			return;
		LeavePanel();
		cachedTexture = texture;
		if (m != null)
		{
			m.mainTexture = texture;
			if (enabled)
				CreatePanel();
		}
	}

	public virtual Texture GetWidgetTexture()
	{
		Material m = GetMaterial();
		if (m != null)
		{
			Texture main = m.mainTexture;
			if (main != null)
				cachedTexture = main;
			else if (cachedTexture != null)
			{
				// The material lost its texture: give it back the one the widget knew.
				LeavePanel();
				m.mainTexture = cachedTexture;
				if (enabled)
					CreatePanel();
			}
		}
		return cachedTexture;
	}

	public virtual void SetMaterial(Material value)
	{
		if (material == value)
			return;
		if (material != null && panel != null)
			panel.UnregisterWidget(this);
		panel = null;
		material = value;
		cachedTexture = null;
		if (value != null)
			CreatePanel();
	}

	public virtual Material GetMaterial() { return material; }

	// ---- Accessors ----

	public Color GetColor() { return color; }

	public void SetColor(Color value)
	{
		if (color != value)
		{
			color = value;
			changed = true;
		}
	}

	public float GetAlpha() { return color.a; }

	public void SetAlpha(float alpha) { SetColor(new Color(color.r, color.g, color.b, alpha)); }

	public float GetEffectiveAlpha()
	{
		if (panel == null)
			CreatePanel();
		return panel != null ? color.a * panel.opacity : color.a;
	}

	public bool IsVisible() { return GetEffectiveAlpha() > 0.001f; }

	// IsVisible as the panel that runs its build asks it: that panel is alive, so when it is the
	// widget's own the engine need not be asked whether the widget has a panel.
	[System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
	internal bool IsVisibleIn(UIRenderPanel running)
	{
		if ((object)panel == (object)running)
			return color.a * running.opacity > 0.001f;
		return IsVisible();
	}

	public UIWidgetPivot GetPivot() { return pivot; }

	public void SetPivot(UIWidgetPivot value)
	{
		if (pivot != value)
		{
			pivot = value;
			changed = true;
		}
	}

	public int GetDepth() { return depth; }

	// A new depth re-sorts the material's widgets; the quads themselves stay.
	public void SetDepth(int value)
	{
		if (depth == value)
			return;
		depth = value;
		if (panel != null)
			panel.MarkMaterialDirty(GetMaterial(), true);
	}

	// Fetched once: a reference test, not the engine's comparison, tells whether it was. Inlined:
	// every rebuild of a widget asks for it.
	[System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
	public Transform GetOwnTransform()
	{
		if ((object)ownTransform == null)
			ownTransform = transform;
		return ownTransform;
	}

	public UIRenderPanel GetPanel()
	{
		if (panel == null)
			CreatePanel();
		return panel;
	}

	public void SetPanel(UIRenderPanel value) { panel = value; }

	public int GetVisibility() { return visibility; }

	public void SetVisibility(int value) { visibility = value; }

	public void SetChangedFlag() { changed = true; }

	public bool IsChanged() { return changed; }

	public UIWidgetGeometry GetGeometry() { return geometry; }

	public static int CompareDepth(UIWidget left, UIWidget right)
	{
		if (left.depth > right.depth)
			return 1;
		return left.depth < right.depth ? -1 : 0;
	}

	// ---- Panel membership ----

	void LeavePanel()
	{
		if (panel != null)
			panel.UnregisterWidget(this);
		panel = null;
	}

	public void CreatePanel()
	{
		if (panel != null || !enabled || !UIKitTools.IsActiveTree(gameObject) || GetMaterial() == null)
			return;
		panel = UIRenderPanel.FindForTransform(GetOwnTransform());
		if (panel != null)
		{
			MatchPanelLayer();
			panel.RegisterWidget(this);
			changed = true;
		}
	}

	public void MatchPanelLayer()
	{
		if (panel != null && panel.gameObject.layer != gameObject.layer)
		{
			LogStub.LogSecondWithContext("A widget moves to the layer of its panel", this);
			gameObject.layer = panel.gameObject.layer;
		}
	}

	// Delivered by name when a widget may have moved under another parent.
	public void RecheckPanel()
	{
		if (panel == null)
			return;
		Transform panelTransform = panel.panelTransform;
		for (Transform t = GetOwnTransform().parent; t != null; t = t.parent)
		{
			if (t == panelTransform)
				return;
			if (!panel.ContainsTransform(t))
			{
				SetMaterial(null);
				panel = null;
				CreatePanel();
				return;
			}
		}
	}

	public void Revalidate()
	{
		MatchPanelLayer();
		if (panel == null)
			CreatePanel();
		Transform t = GetOwnTransform();
		Vector3 scale = t.localScale;
		if (scale.z != 1)
			t.localScale = new Vector3(scale.x, scale.y, 1);
	}

	// ---- Geometry ----

	public bool RefreshGeometry(Matrix4x4 worldToPanel, bool parentMoved, bool generateNormals)
	{
		return RefreshGeometry(ref worldToPanel, parentMoved, generateNormals);
	}

	// The panel's form: its matrix is not copied for each of its widgets.
	public bool RefreshGeometry(ref Matrix4x4 worldToPanel, bool parentMoved, bool generateNormals)
	{
		if (GetMaterial() == null)
			return false;
		if (CheckNeedsRebuild() || changed)
		{
			changed = false;
			geometry.Clear();
			FillGeometry(geometry.positions, geometry.texCoords, geometry.colours);
			if (!geometry.HasPositions())
				return true;
			int shape = OwnShape();
			Vector2 shift, size;
			if ((shape & 1) != 0)
				PivotShiftOf((int)pivot, out shift.x, out shift.y);
			else
				shift = GetPivotShift();
			if ((shape & 2) != 0)
			{
				size.x = 1;
				size.y = 1;
			}
			else
				size = GetSizeScale();
			geometry.BakeThrough(GetOwnTransform(), ref worldToPanel, true, shift.x * size.x, shift.y * size.y, 0);
			return true;
		}
		if (geometry.HasPositions() && parentMoved)
			geometry.BakeThrough(GetOwnTransform(), ref worldToPanel, false, 0, 0, 0);
		return false;
	}

	public void AppendToBuffers(UIKitList<Vector3> vertices, UIKitList<Vector2> uvs, UIKitList<Color32> colours,
		UIKitList<Vector3> normals, UIKitList<Vector4> tangents)
	{
		geometry.AppendToBuffers(vertices, uvs, colours, normals, tangents);
	}

	// ---- Script messages ----

	// A widget enabled again after its start joins its panel at once: the panel builds only the
	// widgets registered with it, so one left to wait until some code asks for its panel, alpha or
	// material would stay undrawn (a screen's header switched off and on again comes back empty).
	public void OnEnable()
	{
		changed = true;
		if (!GetMaterialLocked())
		{
			material = null;
			cachedTexture = null;
		}
		panel = null;
		if (started)
			CreatePanel();
	}

	public void Start()
	{
		started = true;
		OnStart();
		CreatePanel();
	}

	public void OnDisable()
	{
		if (GetMaterialLocked())
		{
			if (panel != null)
				panel.UnregisterWidget(this);
		}
		else
			SetMaterial(null);
		panel = null;
	}

	public virtual void OnDestroy()
	{
		if (panel != null)
			panel.UnregisterWidget(this);
		panel = null;
	}
}
