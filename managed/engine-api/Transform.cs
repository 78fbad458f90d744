using System.Collections;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public enum RelativeSpace
    {
        World = 0,
        Local = 1
    }

    public class Transform : Component, IEnumerable
    {
        protected Transform() {}

        public Vector3 position
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { Vector3 value; INTERNAL_get_position(out value); return value; }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { INTERNAL_set_position(ref value); }
        }

        public Vector3 localPosition
        {
            get { Vector3 value; INTERNAL_get_localPosition(out value); return value; }
            set { INTERNAL_set_localPosition(ref value); }
        }

        public Vector3 eulerAngles
        {
            get { return rotation.eulerAngles; }
            set { rotation = Quaternion.FromEulerDegrees(value); }
        }

        public Vector3 localEulerAngles
        {
            get { Vector3 value; INTERNAL_get_localEulerAngles(out value); return value; }
            set { INTERNAL_set_localEulerAngles(ref value); }
        }

        public Vector3 right
        {
            get { return rotation * Vector3.right; }
            set { rotation = Quaternion.FromToRotation(Vector3.right, value); }
        }

        public Vector3 up
        {
            get { return rotation * Vector3.up; }
            set { rotation = Quaternion.FromToRotation(Vector3.up, value); }
        }

        public Vector3 forward
        {
            get { return rotation * Vector3.forward; }
            set { rotation = Quaternion.LookRotation(value); }
        }

        public Quaternion rotation
        {
            get { Quaternion value; INTERNAL_get_rotation(out value); return value; }
            set { INTERNAL_set_rotation(ref value); }
        }

        public Quaternion localRotation
        {
            get { Quaternion value; INTERNAL_get_localRotation(out value); return value; }
            set { INTERNAL_set_localRotation(ref value); }
        }

        public Vector3 localScale
        {
            get { Vector3 value; INTERNAL_get_localScale(out value); return value; }
            set { INTERNAL_set_localScale(ref value); }
        }

        public extern Transform parent
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public Matrix4x4 worldToLocalMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_worldToLocalMatrix(out value); return value; }
        }

        public Matrix4x4 localToWorldMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_localToWorldMatrix(out value); return value; }
        }

        // The same matrix written straight into the caller's variable, for code that reads it for
        // a thousand transforms a frame: the property's returned 64 bytes are copied by helper calls
        // ahead of time.
        public void ReadLocalToWorldMatrix(out Matrix4x4 matrix) { INTERNAL_get_localToWorldMatrix(out matrix); }

        // left * localToWorldMatrix, the same product in one call: the widget kit bakes through it
        // for every rebuilt widget, and the product written out ahead of time keeps its operands
        // in memory.
        public void ReadMatrixTimesLocalToWorld(ref Matrix4x4 left, out Matrix4x4 product)
        {
            INTERNAL_CALL_ReadMatrixTimesLocalToWorld(this, ref left, out product);
        }

        // ReadMatrixTimesLocalToWorld into product, then the first count points through the product's
        // affine part, each as Matrix4x4.TransformPointAffine gives it, into results from index 0.
        // With shift, each point is first moved by (sx, sy, sz) and stored so. Only points that both
        // points and results hold are taken. The results also go into copies, and the first as many
        // elements of uvs and colours into uvCopies and colourCopies, from copyStart on, for each of
        // the three copy arrays that is given and holds the whole run (null ones are skipped).
        // Returns 1 when the product's rotation-and-scale part (its upper 3x3) has other bits than
        // product held before the call, plus 2 when every given copy array got its run.
        // The widget kit bakes its rebuilt and moved widgets through it and writes them at once into
        // its batch's storage: the loops written out ahead of time cost several times the native ones.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int TransformPointsThroughProduct(ref Matrix4x4 left, ref Matrix4x4 product, Vector3[] points, int count,
            bool shift, float sx, float sy, float sz, Vector3[] results, int copyStart, Vector3[] copies, Vector2[] uvs,
            Vector2[] uvCopies, Color32[] colours, Color32[] colourCopies);

        public void Translate(Vector3 translation) { Translate(translation, RelativeSpace.Local); }

        public void Translate(Vector3 translation, RelativeSpace relativeTo)
        {
            if (relativeTo == RelativeSpace.World)
                position = position + translation;
            else
                position = position + TransformDirection(translation);
        }

        public void Translate(float x, float y, float z) { Translate(new Vector3(x, y, z), RelativeSpace.Local); }

        public void Translate(float x, float y, float z, RelativeSpace relativeTo) { Translate(new Vector3(x, y, z), relativeTo); }

        public void Translate(Vector3 translation, Transform relativeTo)
        {
            if (relativeTo)
                position = position + relativeTo.TransformDirection(translation);
            else
                position = position + translation;
        }

        public void Translate(float x, float y, float z, Transform relativeTo) { Translate(new Vector3(x, y, z), relativeTo); }

        public void Rotate(Vector3 eulerAngles) { Rotate(eulerAngles, RelativeSpace.Local); }

        public void Rotate(Vector3 eulerAngles, RelativeSpace relativeTo)
        {
            Quaternion q = Quaternion.FromEulerDegrees(eulerAngles);
            if (relativeTo == RelativeSpace.Local)
                localRotation = localRotation * q;
            else
                rotation = rotation * (Quaternion.Inverse(rotation) * q * rotation);
        }

        public void Rotate(float xAngle, float yAngle, float zAngle) { Rotate(new Vector3(xAngle, yAngle, zAngle), RelativeSpace.Local); }

        public void Rotate(float xAngle, float yAngle, float zAngle, RelativeSpace relativeTo)
        {
            Rotate(new Vector3(xAngle, yAngle, zAngle), relativeTo);
        }

        public void Rotate(Vector3 axis, float angle) { Rotate(axis, angle, RelativeSpace.Local); }

        public void Rotate(Vector3 axis, float angle, RelativeSpace relativeTo)
        {
            if (relativeTo == RelativeSpace.Local)
                RotateAroundInternal(TransformDirection(axis), angle * Quaternion.kDegToRad);
            else
                RotateAroundInternal(axis, angle * Quaternion.kDegToRad);
        }

        public void RotateAround(Vector3 point, Vector3 axis, float angle)
        {
            Vector3 p = position;
            Quaternion q = Quaternion.AngleAxis(angle, axis);
            Vector3 d = q * (p - point);
            position = point + d;
            RotateAroundInternal(axis, angle * Quaternion.kDegToRad);
        }

        internal void RotateAroundInternal(Vector3 axis, float angle) { INTERNAL_CALL_RotateAround(this, ref axis, angle); }

        public void RotateAroundLocal(Vector3 axis, float angle) { INTERNAL_CALL_RotateAroundLocal(this, ref axis, angle); }

        public void LookAt(Transform target) { LookAt(target, Vector3.up); }

        public void LookAt(Transform target, Vector3 worldUp)
        {
            if (target)
                LookAt(target.position, worldUp);
        }

        public void LookAt(Vector3 worldPosition, Vector3 worldUp) { INTERNAL_CALL_LookAt(this, ref worldPosition, ref worldUp); }

        public void LookAt(Vector3 worldPosition) { LookAt(worldPosition, Vector3.up); }

        // While this transform and every one above it hold exactly (+0, +0, +0, 1) as local rotation
        // (a -0 is not that), forward gets the forward axis an unturned transform without parent
        // standing at position has after LookAt(worldPosition), and the answer is true; otherwise
        // forward is zero and the answer false. For code that only wants the direction a look-at
        // gives, without a transform to turn.
        internal bool UnturnedLookAtForward(Vector3 position, Vector3 worldPosition, out Vector3 forward)
        {
            return INTERNAL_CALL_UnturnedLookAtForward(this, ref position, ref worldPosition, out forward);
        }

        // UnturnedLookAtForward from position to worldPosition, then LocalPositionFor the position
        // position + forward * a * b * c, in one call and with the bits of those steps; false, with
        // local and back zero, where UnturnedLookAtForward answers false. A walk's step asks for it.
        internal bool UnturnedStepToward(Vector3 position, Vector3 worldPosition, float a, float b, float c, out Vector3 local, out Vector3 back)
        {
            return INTERNAL_CALL_UnturnedStepToward(this, ref position, ref worldPosition, a, b, c, out local, out back);
        }

        // eulerAngles with z replaced by degrees, in one call: the same rotation read, conversions
        // and write as the property's read and write.
        internal void SetEulerAngleZ(float degrees) { INTERNAL_CALL_SetEulerAngleZ(this, degrees); }

        // position with x and y replaced and z kept, in one call: the same read and write.
        internal void SetPositionXY(float x, float y) { INTERNAL_CALL_SetPositionXY(this, x, y); }

        // Returns other's position after writing it to this transform's, except that with a parent
        // a local position equal (==) to the one held is not written again and sends no change.
        internal Vector3 FollowPositionOf(Transform other)
        {
            Vector3 value;
            INTERNAL_CALL_FollowPositionOf(this, other, out value);
            return value;
        }

        public Vector3 TransformDirection(Vector3 direction)
        {
            Vector3 value;
            INTERNAL_CALL_TransformDirection(this, ref direction, out value);
            return value;
        }

        public Vector3 TransformDirection(float x, float y, float z) { return TransformDirection(new Vector3(x, y, z)); }

        public Vector3 InverseTransformDirection(Vector3 direction)
        {
            Vector3 value;
            INTERNAL_CALL_InverseTransformDirection(this, ref direction, out value);
            return value;
        }

        public Vector3 InverseTransformDirection(float x, float y, float z) { return InverseTransformDirection(new Vector3(x, y, z)); }

        public Vector3 TransformPoint(Vector3 position)
        {
            Vector3 value;
            INTERNAL_CALL_TransformPoint(this, ref position, out value);
            return value;
        }

        public Vector3 TransformPoint(float x, float y, float z) { return TransformPoint(new Vector3(x, y, z)); }

        public Vector3 InverseTransformPoint(Vector3 position)
        {
            Vector3 value;
            INTERNAL_CALL_InverseTransformPoint(this, ref position, out value);
            return value;
        }

        public Vector3 InverseTransformPoint(float x, float y, float z) { return InverseTransformPoint(new Vector3(x, y, z)); }

        // The local position the position setter would store for position, and in back the world
        // position that local position reads as: a move worked out without writing the transform.
        internal Vector3 LocalPositionFor(Vector3 position, out Vector3 back)
        {
            Vector3 value;
            INTERNAL_CALL_LocalPositionFor(this, ref position, out value, out back);
            return value;
        }

        public extern Transform root
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern int childCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DetachChildren();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Transform Find(string name);

        public Vector3 lossyScale
        {
            get { Vector3 value; INTERNAL_get_lossyScale(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsChildOf(Transform parent);

        public Transform FindChild(string name) { return Find(name); }

        public IEnumerator GetEnumerator() { return new ChildEnumerator(this); }

        // Many transforms read in one call, for code that checks a thousand of them every frame:
        // element i gets transform i's local position, rotation, scale and parent, and state i is
        // 2 when its game object is active, 1 when not and 0 when the transform is gone (its other
        // elements then stay as they were); 4 is added when the position, rotation and scale are
        // byte for byte those the arrays held. Reads no more elements than every array holds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReadLocalStates(Transform[] transforms, int count, Vector3[] positions, Quaternion[] rotations,
            Vector3[] scales, Transform[] parents, byte[] states);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Transform GetChild(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetChildCount();

        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_position(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_position(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_localPosition(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localEulerAngles(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_localEulerAngles(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_rotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_rotation(ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_localRotation(ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localScale(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_localScale(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_worldToLocalMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localToWorldMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ReadMatrixTimesLocalToWorld(Transform self, ref Matrix4x4 left, out Matrix4x4 product);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_LookAt(Transform self, ref Vector3 worldPosition, ref Vector3 worldUp);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_TransformDirection(Transform self, ref Vector3 direction, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_InverseTransformDirection(Transform self, ref Vector3 direction, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_TransformPoint(Transform self, ref Vector3 position, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_InverseTransformPoint(Transform self, ref Vector3 position, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_LocalPositionFor(Transform self, ref Vector3 position, out Vector3 value, out Vector3 back);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_UnturnedLookAtForward(Transform self, ref Vector3 position, ref Vector3 worldPosition, out Vector3 forward);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_UnturnedStepToward(Transform self, ref Vector3 position, ref Vector3 worldPosition, float a, float b, float c, out Vector3 local, out Vector3 back);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_FollowPositionOf(Transform self, Transform other, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetEulerAngleZ(Transform self, float degrees);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetPositionXY(Transform self, float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_lossyScale(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_RotateAround(Transform self, ref Vector3 axis, float angle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_RotateAroundLocal(Transform self, ref Vector3 axis, float angle);

        // Reads the child count anew on every step and keeps no copy of the list.
        sealed class ChildEnumerator : IEnumerator
        {
            Transform outer;
            int currentIndex = -1;

            internal ChildEnumerator(Transform outer)
            {
                this.outer = outer;
            }

            public object Current { get { return outer.GetChild(currentIndex); } }

            public bool MoveNext()
            {
                int childCount = outer.childCount;
                return ++currentIndex < childCount;
            }

            public void Reset() { currentIndex = -1; }
        }
    }
}
