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
	// The bits of the matrix's rotation and scale part that normal and tangent were last taken
	// from: the same part gives the same two directions, which are then not derived again.
	int[] directionBits;
	// Changes whenever the lists or the two directions may have: a batch fill that finds the
	// version it copied last knows the copy still holds.
	internal int version;

	[StructLayout(LayoutKind.Explicit)]
	struct FloatBits
	{
		[FieldOffset(0)] public float value;
		[FieldOffset(0)] public int bits;
	}

	// Stores the part's bits and tells whether they differ from the stored ones. Written out in
	// one body: a call per element costs more than the comparison.
	bool DirectionPartChanged(ref Matrix4x4 m)
	{
		bool changed = directionBits == null;
		if (changed)
			directionBits = new int[9];
		int[] b = directionBits;
		FloatBits f = new FloatBits();
		f.value = m.m00; int b0 = f.bits; f.value = m.m01; int b1 = f.bits; f.value = m.m02; int b2 = f.bits;
		f.value = m.m10; int b3 = f.bits; f.value = m.m11; int b4 = f.bits; f.value = m.m12; int b5 = f.bits;
		f.value = m.m20; int b6 = f.bits; f.value = m.m21; int b7 = f.bits; f.value = m.m22; int b8 = f.bits;
		changed |= b[0] != b0 || b[1] != b1 || b[2] != b2 || b[3] != b3 || b[4] != b4 || b[5] != b5 ||
			b[6] != b6 || b[7] != b7 || b[8] != b8;
		if (!changed)
			return false;
		b[0] = b0; b[1] = b1; b[2] = b2; b[3] = b3; b[4] = b4; b[5] = b5; b[6] = b6; b[7] = b7; b[8] = b8;
		return true;
	}

	public bool HasPositions() { return positions.size > 0; }

	public bool HasPanelPositions()
	{
		return panelPositions != null && panelPositions.size > 0 && panelPositions.size == positions.size;
	}

	public void Clear()
	{
		++version;
		positions.Clear();
		texCoords.Clear();
		colours.Clear();
		panelPositions.Clear();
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

	public void BakeToPanelSpace(ref Matrix4x4 toPanel, bool generateNormals)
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
		// The engine's affine point transform written out: its call copies the matrix and the
		// point by value for every vertex.
		float m00 = toPanel.m00, m01 = toPanel.m01, m02 = toPanel.m02, m03 = toPanel.m03;
		float m10 = toPanel.m10, m11 = toPanel.m11, m12 = toPanel.m12, m13 = toPanel.m13;
		float m20 = toPanel.m20, m21 = toPanel.m21, m22 = toPanel.m22, m23 = toPanel.m23;
		for (int i = 0; i < n; ++i)
		{
			float x = ps[i].x, y = ps[i].y, z = ps[i].z;
			qs[i].x = m00 * x + m01 * y + m02 * z + m03;
			qs[i].y = m10 * x + m11 * y + m12 * z + m13;
			qs[i].z = m20 * x + m21 * y + m22 * z + m23;
		}
		panelPositions.size = n;
		if (!DirectionPartChanged(ref toPanel))
			return;
		normal = toPanel.MultiplyVector(new Vector3(0, 0, -1)).normalized;
		Vector3 t = toPanel.MultiplyVector(new Vector3(1, 0, 0)).normalized;
		tangent = new Vector4(t.x, t.y, t.z, -1);
	}

	// W times L as the engine's matrix product gives it, without its copies of both matrices
	// and of the result.
	public static void Multiply(ref Matrix4x4 w, ref Matrix4x4 l, out Matrix4x4 r)
	{
		r.m00 = w.m00 * l.m00 + w.m01 * l.m10 + w.m02 * l.m20 + w.m03 * l.m30;
		r.m01 = w.m00 * l.m01 + w.m01 * l.m11 + w.m02 * l.m21 + w.m03 * l.m31;
		r.m02 = w.m00 * l.m02 + w.m01 * l.m12 + w.m02 * l.m22 + w.m03 * l.m32;
		r.m03 = w.m00 * l.m03 + w.m01 * l.m13 + w.m02 * l.m23 + w.m03 * l.m33;
		r.m10 = w.m10 * l.m00 + w.m11 * l.m10 + w.m12 * l.m20 + w.m13 * l.m30;
		r.m11 = w.m10 * l.m01 + w.m11 * l.m11 + w.m12 * l.m21 + w.m13 * l.m31;
		r.m12 = w.m10 * l.m02 + w.m11 * l.m12 + w.m12 * l.m22 + w.m13 * l.m32;
		r.m13 = w.m10 * l.m03 + w.m11 * l.m13 + w.m12 * l.m23 + w.m13 * l.m33;
		r.m20 = w.m20 * l.m00 + w.m21 * l.m10 + w.m22 * l.m20 + w.m23 * l.m30;
		r.m21 = w.m20 * l.m01 + w.m21 * l.m11 + w.m22 * l.m21 + w.m23 * l.m31;
		r.m22 = w.m20 * l.m02 + w.m21 * l.m12 + w.m22 * l.m22 + w.m23 * l.m32;
		r.m23 = w.m20 * l.m03 + w.m21 * l.m13 + w.m22 * l.m23 + w.m23 * l.m33;
		r.m30 = w.m30 * l.m00 + w.m31 * l.m10 + w.m32 * l.m20 + w.m33 * l.m30;
		r.m31 = w.m30 * l.m01 + w.m31 * l.m11 + w.m32 * l.m21 + w.m33 * l.m31;
		r.m32 = w.m30 * l.m02 + w.m31 * l.m12 + w.m32 * l.m22 + w.m33 * l.m32;
		r.m33 = w.m30 * l.m03 + w.m31 * l.m13 + w.m32 * l.m23 + w.m33 * l.m33;
	}

	// One quad in the kit's corner order, (x1, y0), (x1, y1), (x0, y1), (x0, y0), with its texture
	// corners and one colour, written straight into the lists' storage.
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
		Vector3[] vs = vertices.buffer;
		int n = vertices.size;
		vs[n].x = x1; vs[n].y = y0; vs[n].z = 0;
		vs[n + 1].x = x1; vs[n + 1].y = y1; vs[n + 1].z = 0;
		vs[n + 2].x = x0; vs[n + 2].y = y1; vs[n + 2].z = 0;
		vs[n + 3].x = x0; vs[n + 3].y = y0; vs[n + 3].z = 0;
		vertices.size = n + 4;
		Vector2[] us = uvs.buffer;
		n = uvs.size;
		us[n].x = u1; us[n].y = v0;
		us[n + 1].x = u1; us[n + 1].y = v1;
		us[n + 2].x = u0; us[n + 2].y = v1;
		us[n + 3].x = u0; us[n + 3].y = v0;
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
		Vector3[] vs = vertices.buffer, ps = panelPositions.buffer;
		Vector2[] us = uvs.buffer, ts = texCoords.buffer;
		Color32[] cs = cols.buffer, ks = colours.buffer;
		for (int i = 0; i < n; ++i)
		{
			vs[v + i] = ps[i];
			us[u + i] = ts[i];
			cs[c + i] = ks[i];
		}
		vertices.size = v + n;
		uvs.size = u + n;
		cols.size = c + n;
		if (normals != null)
		{
			normals.ReserveForAppend(n);
			tangents.ReserveForAppend(n);
			Vector3[] ns = normals.buffer;
			Vector4[] gs = tangents.buffer;
			int a = normals.size, b = tangents.size;
			for (int i = 0; i < n; ++i)
			{
				ns[a + i] = normal;
				gs[b + i] = tangent;
			}
			normals.size = a + n;
			tangents.size = b + n;
		}
	}
}
