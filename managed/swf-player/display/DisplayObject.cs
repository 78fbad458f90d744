using System.Collections.Generic;
using System.Runtime.CompilerServices;
using OrvexEngine;
using tessmar.events;

namespace tessmar.display
{
    // A node of a movie's display tree. Setters only mark the object dirty; the local
    // and world matrices are rebuilt on the next read.
    public class DisplayObject : SwfEventDispatcher
    {
        public SwfAffineMatrix localMatrix;
        public SwfAffineMatrix worldMatrix;
        public SwfRect localBounds;
        internal DisplayContainer parentContainer;
        // The container whose child list holds this object, as of that list's clearing count.
        internal DisplayContainer listedIn;
        internal int listedEpoch;
        public DisplayStage stage;
        public string name;
        public List<SwfTween> tweens;
        public DisplayObject maskObject;
        float xValue;
        float yValue;
        float scaleXValue;
        float scaleYValue;
        float rotationValue;
        bool visibleValue;
        float alphaValue;
        public bool matrixAssigned;
        public bool transformDirty;
        public bool ancestorsDirty;
        public float explicitWidth;
        public float explicitHeight;
        public bool explicitSize;
        int shaderOverrideValue;
        Color tintValue;
        Rect nineSliceRect;
        public bool nineSliceEnabled;
        public bool hasTickListeners;
        public Rect clipRect;
        public bool clipEnabled;
        public float naturalWidth;
        public float naturalHeight;
        public Vector3 rotation3D;
        public int placementId;
        public int batchStamp;
        public bool dragging;
        public Vector2 dragOffset;
        public Rect dragBounds;

        // The run-time class is DisplayObject, DisplayContainer or DisplaySprite itself: every
        // virtual hook is the library's, so tree operations may leave out the calls that are known
        // to change nothing.
        internal readonly bool libraryHooks;

        public DisplayObject()
        {
            System.Type type = GetType();
            libraryHooks = type == typeof(DisplaySprite) || type == typeof(DisplayContainer) || type == typeof(DisplayObject);
            ResetDisplayState();
        }

        static readonly SwfAffineMatrix identity = new SwfAffineMatrix();
        // Copied rather than constructed at every reset: the engine's constructors are calls.
        static readonly Color opaqueWhite = new Color(1, 1, 1, 1);

        // Every field as a new object has it; the matrix and bounds objects are kept and
        // overwritten (a set-up again puts its stage and root clip back to this state).
        protected void ResetDisplayState()
        {
            localMatrix = ResetMatrix(localMatrix);
            worldMatrix = ResetMatrix(worldMatrix);
            if (localBounds == null)
                localBounds = new SwfRect();
            localBounds.Assign(default(Rect));
            parentContainer = null;
            listedIn = null;
            listedEpoch = 0;
            stage = null;
            name = null;
            tweens = null;
            maskObject = null;
            xValue = yValue = rotationValue = 0;
            scaleXValue = scaleYValue = alphaValue = 1;
            visibleValue = true;
            matrixAssigned = false;
            transformDirty = ancestorsDirty = true;
            explicitWidth = explicitHeight = 0;
            explicitSize = false;
            shaderOverrideValue = 0;
            tintValue = opaqueWhite;
            nineSliceRect = clipRect = dragBounds = default(Rect);
            nineSliceEnabled = hasTickListeners = clipEnabled = dragging = false;
            naturalWidth = naturalHeight = 0;
            rotation3D = default(Vector3);
            placementId = batchStamp = -1;
            dragOffset = default(Vector2);
            readingKept = false;
            readA = readB = readC = readD = 0;
            lastReading = default(SwfAffineMatrix.Components);
        }

        // The state of a new object of the reused one's class.
        internal virtual void ResetToNew() { ResetDisplayState(); }

        static SwfAffineMatrix ResetMatrix(SwfAffineMatrix m)
        {
            return m == null ? new SwfAffineMatrix() : m.CopyFrom(identity);
        }

        const double DegreesToRadians = 3.141592653589793 / 180.0;

        // Component properties.

        public float x
        {
            get { return matrixAssigned ? localMatrix.tx : xValue; }
            set
            {
                if (value == x)
                    return;
                Invalidate(true);
                xValue = value;
            }
        }

        public float y
        {
            get { return matrixAssigned ? localMatrix.ty : yValue; }
            set
            {
                if (value == y)
                    return;
                Invalidate(true);
                yValue = value;
            }
        }

        public float rotation
        {
            get { return rotationValue; }
            set
            {
                if (value == rotationValue)
                    return;
                Invalidate(true);
                rotationValue = value;
            }
        }

        // The two scale setters on a library container as new, without children: a new object is
        // marked changed throughout and has no grid, so they would set the values alone.
        internal void SetScalesAsNew(float newScaleX, float newScaleY)
        {
            if (!transformDirty || !ancestorsDirty || batchStamp != -1 || matrixAssigned || nineSliceEnabled)
            {
                scaleX = newScaleX;
                scaleY = newScaleY;
                return;
            }
            scaleXValue = newScaleX;
            scaleYValue = newScaleY;
        }

        public float scaleX
        {
            get { return scaleXValue; }
            set
            {
                if (value == scaleXValue)
                    return;
                Invalidate(true);
                scaleXValue = value;
                if (nineSliceEnabled)
                    OnNineSliceScale();
            }
        }

        public float scaleY
        {
            get { return scaleYValue; }
            set
            {
                if (value == scaleYValue)
                    return;
                Invalidate(true);
                scaleYValue = value;
                if (nineSliceEnabled)
                    OnNineSliceScale();
            }
        }

        // Always within 0..1; the tint's alpha channel follows it.
        public float alpha
        {
            get { return alphaValue; }
            set
            {
                if (value == alphaValue)
                    return;
                alphaValue = value;
                if (alphaValue > 1)
                    alphaValue = 1;
                if (alphaValue < 0)
                    alphaValue = 0;
                tintValue.a = alphaValue;
                // No transform moves, but the vertex colours do: the second batcher's change
                // test reads this stamp, and without it would keep the mesh of the old alpha.
                batchStamp = -1;
                OnAlphaChanged();
            }
        }

        public bool visible
        {
            get { return visibleValue; }
            set
            {
                visibleValue = value;
                Invalidate(true);
                OnVisibilityChanged();
            }
        }

        public float width
        {
            get { return explicitSize ? explicitWidth : BoundsRectIn(parentContainer).width; }
            set
            {
                if (!explicitSize)
                {
                    explicitSize = true;
                    explicitHeight = naturalHeight;
                }
                explicitWidth = value;
                OnSizeChanged();
            }
        }

        public float height
        {
            get { return explicitSize ? explicitHeight : BoundsRectIn(parentContainer).height; }
            set
            {
                if (!explicitSize)
                {
                    explicitSize = true;
                    explicitWidth = naturalWidth;
                }
                explicitHeight = value;
                OnSizeChanged();
            }
        }

        public DisplayContainer parent { get { return parentContainer; } }

        public float pointerX { get { return PointerInLocal().x; } }
        public float pointerY { get { return PointerInLocal().y; } }

        public Color tint
        {
            get { return tintValue; }
            set
            {
                // Channel by channel as the colour's own test, without boxing it.
                if (SameChannel(value.r, tintValue.r) && SameChannel(value.g, tintValue.g)
                    && SameChannel(value.b, tintValue.b) && SameChannel(value.a, tintValue.a))
                    return;
                tintValue = value;
                // Marked changed for the second batcher, as a new alpha is: its colours change.
                batchStamp = -1;
            }
        }

        // A channel's own Equals (equal, or both not a number), without its call.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        static bool SameChannel(float a, float b) { return a == b || (a != a && b != b); }

        public int shaderOverride
        {
            get { return shaderOverrideValue; }
            set { shaderOverrideValue = value; }
        }

        public Rect nineSliceGrid
        {
            get { return nineSliceRect; }
            set
            {
                nineSliceRect = value;
                nineSliceEnabled = true;
                OnNineSliceGridSet(value);
            }
        }

        public void SetAlphaFromTimeline(float value) { alpha = value; }
        public float GetAlphaFromTimeline() { return alphaValue; }
        public void SetVisibleFromTimeline(bool value) { visible = value; }

        // The effect of SetVisibleFromTimeline, the two natural sizes and SetMatrix, in this order.
        // On a library object without children the hooks in between do nothing and the second
        // invalidation repeats the first but for the ancestors flag, so the invalidation runs once.
        // True for such an object: then only the library's own steps ran.
        // A caller that knows the object to be such a leaf says so (knownLeaf), and the test is left out.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        internal bool ApplyTimelinePlacement(bool knownLeaf, bool visibleNow, float width, float height, SwfAffineMatrix matrix)
        {
            if (!knownLeaf && !IsLibraryLeaf())
            {
                ApplyPlacementThroughSetters(visibleNow, width, height, matrix);
                return false;
            }
            visibleValue = visibleNow;
            InvalidateSelf(true);
            naturalWidth = width;
            naturalHeight = height;
            localMatrix.CopyFrom(matrix);
            matrixAssigned = true;
            ancestorsDirty = true;
            return true;
        }

        // Out of line, as the other rare paths of inlined steps below: inlined, they would sit
        // between the parts of the timeline's placement code that every frame runs.
        [MethodImpl(MethodImplOptions.NoInlining)]
        void ApplyPlacementThroughSetters(bool visibleNow, float width, float height, SwfAffineMatrix matrix)
        {
            visible = visibleNow;
            naturalWidth = width;
            naturalHeight = height;
            SetMatrix(matrix);
        }

        // An object of the library's classes with no children: its Invalidate is InvalidateSelf,
        // its RefreshStage is RefreshOwnStage and its Tick is DisplayObject's.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        internal bool IsLibraryLeaf()
        {
            if (!libraryHooks)
                return false;
            DisplayContainer container = this as DisplayContainer;
            return container == null || container.children.Count == 0;
        }

        // Hooks.

        protected override void OnListenerRemoved(string type)
        {
            if (type == CEvent.frameTick)
                hasTickListeners = HasListener(CEvent.frameTick);
        }

        protected override void OnListenerAdded(string type)
        {
            if (type == CEvent.frameTick)
                hasTickListeners = true;
        }

        public virtual void OnNineSliceScale() {}
        public virtual void OnNineSliceGridSet(Rect grid) {}
        public virtual void OnVisibilityChanged() {}
        public virtual void OnAlphaChanged() {}
        public virtual void Dispose() {}
        public virtual void OnParentChanged(DisplayContainer newParent) {}
        public virtual void OnSizeChanged() {}
        public virtual DisplayObject ChildAt(int index) { return null; }
        public virtual DisplayObject FindChild(string childName) { return null; }
        public virtual DisplayObject HitTest(float stageX, float stageY) { return null; }
        public virtual void RecomputeBounds() { localBounds.Assign(new Rect(0, 0, 0, 0)); }

        // Transform.

        public void SetMatrix(SwfAffineMatrix matrix)
        {
            localMatrix.CopyFrom(matrix);
            matrixAssigned = true;
            Invalidate(false);
        }

        // A component setter leaves assigned-matrix mode: the matrix turns back into
        // components before the one component is overwritten.
        public virtual void Invalidate(bool localOnly) { InvalidateSelf(localOnly); }

        // The object's own part of Invalidate, without its children. A branch rather than an
        // expression of localOnly: inlined with a constant, the branch is all that is left of it.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        internal void InvalidateSelf(bool localOnly)
        {
            if (!localOnly)
                ancestorsDirty = true;
            transformDirty = true;
            batchStamp = -1;
            if (matrixAssigned && localOnly)
            {
                matrixAssigned = false;
                xValue = localMatrix.tx;
                yValue = localMatrix.ty;
                KeepReadingOfLocalMatrix();
                rotationValue = lastReading.rotation;
                scaleXValue = lastReading.scaleX;
                scaleYValue = lastReading.scaleY;
                if (nineSliceEnabled)
                    OnNineSliceScale();
            }
        }

        // A timeline assigns a matrix every frame and its visibility setter turns it back
        // into components: the last reading is kept with the linear part it came from, compared
        // by bit patterns (equal values of the same sign, with no division to tell the zeros
        // apart; a NaN matches only its own bits, and the reading is a function of those four
        // values alone).
        bool readingKept;
        int readA, readB, readC, readD;
        SwfAffineMatrix.Components lastReading;

        // The four values' bits through one overlay: the compiler keeps an overlay on the stack,
        // and one of four costs less than four of one.
        [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Explicit)]
        struct LinearBits
        {
            [System.Runtime.InteropServices.FieldOffset(0)] public float a;
            [System.Runtime.InteropServices.FieldOffset(4)] public float b;
            [System.Runtime.InteropServices.FieldOffset(8)] public float c;
            [System.Runtime.InteropServices.FieldOffset(12)] public float d;
            [System.Runtime.InteropServices.FieldOffset(0)] public int bitsA;
            [System.Runtime.InteropServices.FieldOffset(4)] public int bitsB;
            [System.Runtime.InteropServices.FieldOffset(8)] public int bitsC;
            [System.Runtime.InteropServices.FieldOffset(12)] public int bitsD;
        }

        // The kept reading is made that of the local matrix; read in place, not copied out.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        void KeepReadingOfLocalMatrix()
        {
            SwfAffineMatrix m = localMatrix;
            LinearBits now = default(LinearBits);
            now.a = m.a;
            now.b = m.b;
            now.c = m.c;
            now.d = m.d;
            if (!readingKept || now.bitsA != readA || now.bitsB != readB || now.bitsC != readC || now.bitsD != readD)
                KeepReading(m, now.bitsA, now.bitsB, now.bitsC, now.bitsD);
        }

        // A new reading, out of line: a timeline's matrices mostly keep their linear part.
        [MethodImpl(MethodImplOptions.NoInlining)]
        void KeepReading(SwfAffineMatrix m, int a, int b, int c, int d)
        {
            lastReading = m.ReadBack();
            readingKept = true;
            readA = a;
            readB = b;
            readC = c;
            readD = d;
        }

        // The parent's world matrix is brought up to date where it is read, below.
        public void UpdateMatrices()
        {
            if (!transformDirty && (!ancestorsDirty || parentContainer == null))
                return;
            if (!matrixAssigned && transformDirty)
            {
                localMatrix.a = scaleXValue;
                localMatrix.b = 0;
                localMatrix.c = 0;
                localMatrix.d = scaleYValue;
                localMatrix.tx = 0;
                localMatrix.ty = 0;
                float angle = (float)(rotationValue * DegreesToRadians);
                if (angle != 0)
                    localMatrix.Rotate(angle);
                localMatrix.tx = xValue;
                localMatrix.ty = yValue;
            }
            // Written in place: the timeline moves every placed object every frame.
            if (parentContainer != null)
                worldMatrix.SetProduct(localMatrix, parentContainer.WorldMatrixRef());
            else
                worldMatrix.CopyFrom(localMatrix);
            transformDirty = false;
            ancestorsDirty = false;
        }

        public SwfAffineMatrix GetWorldMatrix() { return GetWorldMatrixFor(null); }

        public SwfAffineMatrix GetWorldMatrixFor(SwfAffineMatrix matrix)
        {
            if (transformDirty || ancestorsDirty)
                UpdateMatrices();
            return matrix == null ? worldMatrix.Clone() : matrix.Multiply(worldMatrix);
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        public SwfAffineMatrix WorldMatrixRef()
        {
            if (transformDirty || ancestorsDirty)
                UpdateMatrices();
            return worldMatrix;
        }

        public SwfRect BoundsIn(DisplayObject target) { return new SwfRect(BoundsRectIn(target)); }

        // Scratch of BoundsRectIn, used only after the recursion into the children is over;
        // display trees live on the main thread. Scripts ask for sizes every frame.
        static readonly SwfAffineMatrix boundsToTarget = new SwfAffineMatrix();
        static readonly SwfAffineMatrix boundsInverse = new SwfAffineMatrix();

        public Rect BoundsRectIn(DisplayObject target)
        {
            UpdateMatrices();
            RecomputeBounds();
            if (target == null)
                target = this;
            boundsInverse.CopyFrom(target.worldMatrix).Invert();
            boundsToTarget.CopyFrom(worldMatrix).Concat(boundsInverse);
            return boundsToTarget.TransformRectBounds(localBounds.x, localBounds.y, localBounds.width, localBounds.height);
        }

        public Vector2 StageToLocal(float px, float py)
        {
            UpdateMatrices();
            return worldMatrix.Clone().Invert().TransformPoint(px, py);
        }

        Vector2 PointerInLocal()
        {
            if (stage == null)
                return Vector2.zero;
            return StageToLocal(stage.pointerPosition.x, stage.pointerPosition.y);
        }

        // Inherited appearance.

        public Color EffectiveTint()
        {
            if (parentContainer == null)
            {
                tintValue.a = alphaValue;
                return tintValue;
            }
            return EffectiveTintUnder(parentContainer.EffectiveTint());
        }

        // The effective tint when the parent's is already known (a batcher reads it once
        // for all the parent's children).
        public Color EffectiveTintUnder(Color parentTint)
        {
            Color tint;
            EffectiveTintUnder(ref parentTint, out tint);
            return tint;
        }

        // The same by reference: a batcher asks it of every sprite, and a colour passed by value
        // is copied through the stack at every call.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        internal void EffectiveTintUnder(ref Color parentTint, out Color tint)
        {
            tintValue.a = alphaValue;
            TintProduct(ref tintValue, ref parentTint, out tint);
        }

        public static Color TintProduct(Color p, Color q)
        {
            Color product;
            TintProduct(ref p, ref q, out product);
            return product;
        }

        // The colour product channel by channel; a white factor changes nothing (x · 1 = x
        // exactly), so the engine's product, a call into its assembly, is made only without one.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        static void TintProduct(ref Color p, ref Color q, out Color product)
        {
            if (q.r == 1 && q.g == 1 && q.b == 1 && q.a == 1)
                product = p;
            else
                TintProductUnderTinted(ref p, ref q, out product);
        }

        // Out of line: most parents are untinted.
        [MethodImpl(MethodImplOptions.NoInlining)]
        static void TintProductUnderTinted(ref Color p, ref Color q, out Color product)
        {
            if (p.r == 1 && p.g == 1 && p.b == 1 && p.a == 1)
                product = q;
            else
                product = p * q;
        }

        public int EffectiveShaderOverride()
        {
            if (shaderOverrideValue != 0)
                return shaderOverrideValue;
            return parentContainer == null ? 0 : parentContainer.EffectiveShaderOverride();
        }

        public DisplayObject EffectiveMaskObject()
        {
            if (maskObject != null)
                return maskObject;
            return parentContainer == null ? null : parentContainer.EffectiveMaskObject();
        }

        // The clipping rectangle in stage coordinates; zero when nothing clips. A rotated
        // or mirrored object is never clipped. A rectangle outside its ancestors' clip is
        // pushed far off the stage so that nothing of it shows.
        public Rect StageClipRect()
        {
            if (rotationValue != 0 || scaleXValue < 0 || scaleYValue < 0)
                return new Rect(0, 0, 0, 0);
            if (clipEnabled)
            {
                SwfAffineMatrix w = worldMatrix;
                Rect r = new Rect(
                    (float)((double)clipRect.x * w.a + (double)clipRect.y * w.c + w.tx),
                    (float)((double)clipRect.x * w.b + (double)clipRect.y * w.d + w.ty),
                    (float)((double)w.a * clipRect.width),
                    (float)((double)w.d * clipRect.height));
                if (parentContainer != null)
                {
                    Rect p = parentContainer.StageClipRect();
                    SwfRect i = new SwfRect(p).Intersection(new SwfRect(r));
                    if (p.width != 0 && p.height != 0)
                    {
                        if (i.width == 0 || i.height == 0)
                            r.x = (float)((double)r.x - 100000.0);
                        else
                            r = i.ToRect();
                    }
                }
                return r;
            }
            if (parentContainer != null)
                return parentContainer.StageClipRect();
            return new Rect(0, 0, 0, 0);
        }

        // Tree links.

        internal void SetParent(DisplayContainer newParent)
        {
            parentContainer = newParent;
            DisplayStage oldStage = stage;
            if (newParent != null)
                stage = newParent.stage;
            OnParentChanged(newParent);
            OnAlphaChanged();
            OnVisibilityChanged();
            if (oldStage == null)
                DispatchNew(CEvent.stageJoined);
            RefreshStage();
            if (parentContainer == null)
            {
                if (stage != null)
                    DispatchNew(CEvent.stageLeft);
                stage = null;
            }
        }

        public virtual void RefreshStage() { RefreshOwnStage(); }

        // The object's own part of RefreshStage, without its children.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        internal void RefreshOwnStage()
        {
            DisplayStage oldStage = stage;
            if (parentContainer != null)
                stage = parentContainer.stage;
            if (stage != null)
            {
                if (oldStage == null)
                    DispatchStageJoined();
                FlagClipOnStage();
            }
            else if (oldStage != null)
            {
                DispatchStageLeft();
            }
        }

        // What RefreshOwnStage does to an object that keeps its stage (not null): the stage is
        // told that it draws a clipped object.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        internal void FlagClipOnStage()
        {
            if (clipRect.width > 0 && clipRect.height > 0)
                stage.clipEnabled = true;
        }

        // Out of line: objects join and leave stages rarely, and the class set-up check of the
        // event names is most of the code.
        [MethodImpl(MethodImplOptions.NoInlining)]
        void DispatchStageJoined() { DispatchNew(CEvent.stageJoined); }

        [MethodImpl(MethodImplOptions.NoInlining)]
        void DispatchStageLeft() { DispatchNew(CEvent.stageLeft); }

        // Events.

        public virtual void DispatchEvent(CEvent e)
        {
            e.phase = EventPhase.AtOrigin;
            e.originObject = this;
            e.currentObject = this;
            Dispatch(e);
            if (!e.propagationStopped && e.bubbles)
            {
                e.phase = EventPhase.Bubbling;
                if (parentContainer != null)
                    parentContainer.BubbleEvent(e);
            }
        }

        public virtual void BubbleEvent(CEvent e)
        {
            e.currentObject = this;
            Dispatch(e);
            if (!e.propagationStopped && parentContainer != null)
                parentContainer.BubbleEvent(e);
        }

        // The per-frame step: tick listeners, tweens (at most one finished tween leaves
        // per tick), dragging.
        public virtual void Tick(CEvent e)
        {
            if (hasTickListeners)
            {
                e.currentObject = this;
                Dispatch(e);
            }
            if (tweens != null)
            {
                for (int i = 0; i < tweens.Count; ++i)
                    tweens[i].Step();
                for (int i = 0; i < tweens.Count; ++i)
                {
                    SwfTween tween = tweens[i];
                    tween.target = this;
                    if (tween.progress >= 1 && tween.completed)
                    {
                        tweens.RemoveAt(i);
                        break;
                    }
                }
            }
            if (dragging)
                Drag();
        }

        void Drag()
        {
            if (parentContainer == null)
            {
                dragging = false;
                return;
            }
            x = (float)((double)parentContainer.pointerX - dragOffset.x);
            y = (float)((double)parentContainer.pointerY - dragOffset.y);
            if (x < dragBounds.x)
                x = dragBounds.x;
            float right = (float)((double)dragBounds.x + dragBounds.width);
            if (x > right)
                x = right;
            if (y < dragBounds.y)
                y = dragBounds.y;
            float bottom = (float)((double)dragBounds.y + dragBounds.height);
            if (y > bottom)
                y = bottom;
        }

        public T FindChildAs<T>(string childName) where T : DisplayObject
        {
            DisplayObject found = FindChild(childName);
            if (found == null)
                return null;
            T typed = found as T;
            if (typed == null)
                Debug.LogError("Child lookup expected a " + typeof(T).Name + " named '" + childName + "' but found a "
                               + found.GetType().Name + " instead");
            return typed;
        }

        public override string ToString() { return GetType().Name + "[" + name + "]"; }
    }
}
