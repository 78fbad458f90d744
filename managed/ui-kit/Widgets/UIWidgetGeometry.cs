using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using OrvexEngine;

// A widget's quads in its own unit space and, after the last bake, in the panel's space.
public class UIWidgetGeometry
{
	public UIKitList<Vector3> positions = new UIKitList<Vector3>();
	public UIKitList<Vector2> texCoords = new UIKitList<Vector2>();
	public UIKitList<Color32> colours = new UIKitList<Color32>();
	public UIKitList<Vector3> panelPositions = new UIKitList<Vector3>();
	public Vector3 normal;
	public Vector4 tangent;
	// Changes whenever the lists or the two directions may have: a batch fill that finds the
	// version it copied last knows the copy still holds.
	internal int version;
	// The batch fill record that last took this geometry, and the entry it took it as. Declared
	// before the bits below, so that a fill reads them near the lists' references.
	internal UIBatchFillRecord fillRecord;
	internal int fillEntry;
	// The matrix of the last bake: normal and tangent were taken from it, and a bake whose matrix
	// has a rotation and scale part of the same bits would take the same two directions again.
	Matrix4x4 bakedMatrix;
	bool directionKnown;

	[StructLayout(LayoutKind.Explicit)]
	struct FloatBits
	{
		[FieldOffset(0)] public float value;
		[FieldOffset(0)] public int bits;
	}

	static bool SameBits(float a, float b)
	{
		FloatBits f = new FloatBits();
		f.value = a;
		int bitsA = f.bits;
		f.value = b;
		return bitsA == f.bits;
	}

	// Stores the matrix as the last baked one and tells whether its rotation and scale part has
	// other bits than the stored one's.
	bool DirectionPartChanged(ref Matrix4x4 m)
	{
		ref Matrix4x4 was = ref bakedMatrix;
		bool same = SameBits(m.m00, was.m00) && SameBits(m.m01, was.m01) && SameBits(m.m02, was.m02) &&
			SameBits(m.m10, was.m10) && SameBits(m.m11, was.m11) && SameBits(m.m12, was.m12) &&
			SameBits(m.m20, was.m20) && SameBits(m.m21, was.m21) && SameBits(m.m22, was.m22);
		bakedMatrix = m;
		return !same;
	}

	// Normal and tangent from the last baked matrix, unless they were taken from one with the same
	// rotation and scale part. Inlined, as the two below: each bake of a widget makes these calls.
	[MethodImpl(MethodImplOptions.AggressiveInlining)]
	void RefreshDirections(bool partChanged)
	{
		if (directionKnown && !partChanged)
			return;
		directionKnown = true;
		TakeDirections(ref bakedMatrix);
	}

	[MethodImpl(MethodImplOptions.AggressiveInlining)]
	public bool HasPositions() { return positions.size > 0; }

	public bool HasPanelPositions()
	{
		return panelPositions != null && panelPositions.size > 0 && panelPositions.size == positions.size;
	}

	[MethodImpl(MethodImplOptions.AggressiveInlining)]
	public void Clear()
	{
		// The sizes set here: each list's Clear is a call.
		++version;
		positions.size = 0;
		texCoords.size = 0;
		colours.size = 0;
		panelPositions.size = 0;
	}

	public void OffsetVertices(Vector3 offset)
	{
		// Component by component: the engine's vector addition is a call ahead of time.
		++version;
		Vector3[] ps = positions.buffer;
		for (int i = 0; i < positions.size; ++i)
		{
			ps[i].x += offset.x;
			ps[i].y += offset.y;
			ps[i].z += offset.z;
		}
	}

	// Normal and tangent are taken on every bake; the flag only decides whether the panel
	// passes them on.
	public void BakeToPanelSpace(Matrix4x4 toPanel, bool generateNormals) { BakeToPanelSpace(ref toPanel, generateNormals); }

	public void BakeToPanelSpace(ref Matrix4x4 toPanel, bool generateNormals) { Bake(ref toPanel, false, 0, 0, 0); }

	// The bake, with the offset first added to each stored vertex when asked for: OffsetVertices,
	// then BakeToPanelSpace, in one pass over the vertices.
	internal void Bake(ref Matrix4x4 toPanel, bool offset, float ox, float oy, float oz)
	{
		++version;
		if (positions.size == 0)
		{
			panelPositions.size = 0;
			return;
		}
		int n = positions.size;
		panelPositions.size = 0;
		if (panelPositions.buffer == null || n > panelPositions.buffer.Length)
			panelPositions.ReserveForAppend(n);
		Vector3[] ps = positions.buffer, qs = panelPositions.buffer;
		// Written ahead into the last batch fill that took this geometry, while it is fresh.
		int at = 0;
		Vector3[] ahead = fillRecord != null ? fillRecord.AheadVertices(this, n, out at) : null;
		// The engine's affine point transform written out: its call copies the matrix and the
		// point by value for every vertex.
		float m00 = toPanel.m00, m01 = toPanel.m01, m02 = toPanel.m02, m03 = toPanel.m03;
		float m10 = toPanel.m10, m11 = toPanel.m11, m12 = toPanel.m12, m13 = toPanel.m13;
		float m20 = toPanel.m20, m21 = toPanel.m21, m22 = toPanel.m22, m23 = toPanel.m23;
		// Elements reached by reference: a struct copied into a local and back goes through
		// stack temporaries ahead of time, and a field store through the array is its own check.
		for (int i = 0; i < n; ++i)
		{
			ref Vector3 p = ref ps[i];
			if (offset)
			{
				p.x += ox;
				p.y += oy;
				p.z += oz;
			}
			ref Vector3 q = ref qs[i];
			q.x = m00 * p.x + m01 * p.y + m02 * p.z + m03;
			q.y = m10 * p.x + m11 * p.y + m12 * p.z + m13;
			q.z = m20 * p.x + m21 * p.y + m22 * p.z + m23;
			if (ahead != null)
				ahead[at + i] = q;
		}
		panelPositions.size = n;
		RefreshDirections(DirectionPartChanged(ref toPanel));
		if (ahead != null)
			fillRecord.CompleteAhead(this, at, n, false);
	}

	// Bake with the panel's matrix times the transform's local-to-world one, as the engine's product
	// gives it, with the offset added and the vertices transformed by the engine in one call, which
	// also writes them ahead with their texture corners and colours. The matrix is read first, which
	// the offset, touching the geometry only, cannot change.
	internal void BakeThrough(Transform t, ref Matrix4x4 worldToPanel, bool offset, float ox, float oy, float oz)
	{
		++version;
		int n = positions.size;
		panelPositions.size = 0;
		if (n == 0)
			return;
		if (panelPositions.buffer == null || n > panelPositions.buffer.Length)
			panelPositions.ReserveForAppend(n);
		UIBatchFillRecord record = fillRecord;
		int at = 0;
		Vector3[] ahead = record != null ? record.AheadVertices(this, n, out at) : null;
		int outcome = ahead != null
			? t.TransformPointsThroughProduct(ref worldToPanel, ref bakedMatrix, positions.buffer, n, offset, ox, oy, oz,
				panelPositions.buffer, at, ahead, texCoords.buffer, record.uvArray, colours.buffer, record.colourArray)
			: t.TransformPointsThroughProduct(ref worldToPanel, ref bakedMatrix, positions.buffer, n, offset, ox, oy, oz,
				panelPositions.buffer, 0, null, null, null, null, null);
		panelPositions.size = n;
		RefreshDirections((outcome & 1) != 0);
		if (ahead != null)
			record.CompleteAhead(this, at, n, (outcome & 2) != 0);
	}

	void TakeDirections(ref Matrix4x4 toPanel)
	{
		normal = toPanel.MultiplyVector(new Vector3(0, 0, -1)).normalized;
		Vector3 t = toPanel.MultiplyVector(new Vector3(1, 0, 0)).normalized;
		tangent = new Vector4(t.x, t.y, t.z, -1);
	}

	// One quad in the kit's corner order, (x1, y0), (x1, y1), (x0, y1), (x0, y0), with its texture
	// corners and one colour, written straight into the lists' storage. Inlined into the widgets that
	// call it: passed as an argument, the colour a caller has just converted is read back from the
	// stack as a wider word than it was written, which stalls.
	[MethodImpl(MethodImplOptions.AggressiveInlining)]
	public static void AppendQuad(UIKitList<Vector3> vertices, UIKitList<Vector2> uvs, UIKitList<Color32> colours,
		float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color32 c)
	{
		// Capacity checked here first: the lists' own check is a call per list and quad.
		if (vertices.buffer == null || vertices.size + 4 > vertices.buffer.Length)
			vertices.ReserveForAppend(4);
		if (uvs.buffer == null || uvs.size + 4 > uvs.buffer.Length)
			uvs.ReserveForAppend(4);
		if (colours.buffer == null || colours.size + 4 > colours.buffer.Length)
			colours.ReserveForAppend(4);
		// Elements reached by reference: whole elements written from a local go through stack
		// temporaries ahead of time.
		Vector3[] vs = vertices.buffer;
		int n = vertices.size;
		ref Vector3 p0 = ref vs[n];
		p0.x = x1; p0.y = y0; p0.z = 0;
		ref Vector3 p1 = ref vs[n + 1];
		p1.x = x1; p1.y = y1; p1.z = 0;
		ref Vector3 p2 = ref vs[n + 2];
		p2.x = x0; p2.y = y1; p2.z = 0;
		ref Vector3 p3 = ref vs[n + 3];
		p3.x = x0; p3.y = y0; p3.z = 0;
		vertices.size = n + 4;
		Vector2[] us = uvs.buffer;
		n = uvs.size;
		ref Vector2 t0 = ref us[n];
		t0.x = u1; t0.y = v0;
		ref Vector2 t1 = ref us[n + 1];
		t1.x = u1; t1.y = v1;
		ref Vector2 t2 = ref us[n + 2];
		t2.x = u0; t2.y = v1;
		ref Vector2 t3 = ref us[n + 3];
		t3.x = u0; t3.y = v0;
		uvs.size = n + 4;
		Color32[] cs = colours.buffer;
		n = colours.size;
		cs[n] = c;
		cs[n + 1] = c;
		cs[n + 2] = c;
		cs[n + 3] = c;
		colours.size = n + 4;
	}

	public void AppendToBuffers(UIKitList<Vector3> vertices, UIKitList<Vector2> uvs, UIKitList<Color32> cols,
		UIKitList<Vector3> normals, UIKitList<Vector4> tangents)
	{
		if (panelPositions == null || panelPositions.size == 0)
			return;
		int n = panelPositions.size;
		int v = vertices.size, u = uvs.size, c = cols.size;
		// Capacity checked here first: the lists' own check is a call per list and widget.
		if (vertices.buffer == null || v + n > vertices.buffer.Length)
			vertices.ReserveForAppend(n);
		if (uvs.buffer == null || u + n > uvs.buffer.Length)
			uvs.ReserveForAppend(n);
		if (cols.buffer == null || c + n > cols.buffer.Length)
			cols.ReserveForAppend(n);
		CopyBaked(n, vertices.buffer, v, uvs.buffer, u, cols.buffer, c);
		vertices.size = v + n;
		uvs.size = u + n;
		cols.size = c + n;
		if (normals != null)
		{
			normals.ReserveForAppend(n);
			tangents.ReserveForAppend(n);
			int a = normals.size, b = tangents.size;
			CopyDirections(n, normals.buffer, a, tangents.buffer, b);
			normals.size = a + n;
			tangents.size = b + n;
		}
	}

	// The first n baked vertices with their texture corners and colours, into the arrays from the
	// given places on.
	internal void CopyBaked(int n, Vector3[] vs, int v, Vector2[] us, int u, Color32[] cs, int c)
	{
		Vector3[] ps = panelPositions.buffer;
		for (int i = 0; i < n; ++i)
			vs[v + i] = ps[i];
		CopyCorners(n, us, u, cs, c);
	}

	// The first n texture corners and colours, into the arrays from the given places on.
	internal void CopyCorners(int n, Vector2[] us, int u, Color32[] cs, int c)
	{
		Vector2[] ts = texCoords.buffer;
		Color32[] ks = colours.buffer;
		for (int i = 0; i < n; ++i)
		{
			us[u + i] = ts[i];
			cs[c + i] = ks[i];
		}
	}

	// The normal and tangent n times each, from the given places on.
	internal void CopyDirections(int n, Vector3[] ns, int a, Vector4[] gs, int b)
	{
		for (int i = 0; i < n; ++i)
		{
			ns[a + i] = normal;
			gs[b + i] = tangent;
		}
	}
}
