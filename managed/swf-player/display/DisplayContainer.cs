using System.Collections.Generic;
using OrvexEngine;
using tessmar.events;
using tessmar.swf;

namespace tessmar.display
{
    public class DisplayContainer : DisplayObject
    {
        public List<DisplayObject> children;

        public static bool invalidateOnAttach;

        static DisplayContainer() { invalidateOnAttach = false; }

        public DisplayContainer()
        {
            children = new List<DisplayObject>();
        }

        // The finaliser thread must not touch engine objects; the library's Dispose
        // overrides keep to the tree.
        ~DisplayContainer()
        {
            foreach (DisplayObject child in children)
                child.Dispose();
        }

        // Counts the clearings of the child list: an object is in the list when it was added
        // since the last one and not removed (a timeline re-attaches its objects every frame).
        int childEpoch;

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        internal bool Lists(DisplayObject child) { return child.listedIn == this && child.listedEpoch == childEpoch; }

        // The clearing count goes on: objects of the old list must not count as listed again.
        internal override void ResetToNew()
        {
            base.ResetToNew();
            ClearChildren();
        }

        // The objects keep their parent link. A short list is emptied from its end: clearing a
        // list of references clears its array through the runtime, which costs more than the few
        // entries a timeline frame places. An empty list is cleared as before (it counts as changed).
        public void ClearChildren()
        {
            List<DisplayObject> list = children;
            int count = list.Count;
            if (count == 0 || count > 8)
                list.Clear();
            else
                for (int i = count - 1; i >= 0; --i)
                    list.RemoveAt(i);
            ++childEpoch;
        }

        // Display objects compare by reference: a plain search, not the list's comparer.
        int IndexOfChild(DisplayObject child)
        {
            for (int i = 0; i < children.Count; ++i)
                if ((object)children[i] == (object)child)
                    return i;
            return -1;
        }

        public void AttachChild(DisplayObject child) { AttachChildQuietly(child); }

        // AttachChild; true when it ran none but the library's own steps (no hook, event or
        // invalidation), so that nothing else can have run meanwhile.
        internal bool AttachChildQuietly(DisplayObject child)
        {
            if (child == null || Lists(child))
                return true;
            bool quiet;
            if (KeepsParentAndStage(child))
            {
                // Of its stage refresh only the clip flag is left: parent and stage stay.
                child.FlagClipOnStage();
                quiet = true;
            }
            else
            {
                // Only a parent that lists the child has anything to detach (a timeline's dropped
                // objects keep their link to a list that was cleared).
                DisplayContainer former = child.parent;
                if (former != null && former.Lists(child))
                    former.DetachChild(child);
                child.SetParent(this);
                quiet = false;
            }
            children.Add(child);
            child.listedIn = this;
            child.listedEpoch = childEpoch;
            if (!invalidateOnAttach)
                return quiet;
            Invalidate(true);
            return false;
        }

        // A timeline attaches its objects again every frame: for a library leaf that keeps its
        // parent and stage, SetParent would only set the stage's clip flag.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        bool KeepsParentAndStage(DisplayObject child)
        {
            return (object)child.parentContainer == this && stage != null && (object)child.stage == stage
                && child.IsLibraryLeaf();
        }

        // ClearChildren and then AttachChildQuietly of the one child listed, when that attach would
        // only run the library's own steps: the list holds that child again either way, so it stays
        // and only the clearing count and the child's stage flag are renewed. False (nothing done)
        // otherwise. True says too that the child is a library leaf.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        internal bool RelistSoleChild(DisplayObject child)
        {
            if (children.Count != 1 || (object)children[0] != (object)child || !Lists(child) || invalidateOnAttach
                || !KeepsParentAndStage(child))
                return false;
            int epoch = childEpoch + 1;
            childEpoch = epoch;
            child.listedEpoch = epoch;
            child.FlagClipOnStage();
            return true;
        }

        public void DetachChild(DisplayObject child)
        {
            int index = child == null || !Lists(child) ? -1 : IndexOfChild(child);
            if (index < 0)
                return;
            child.SetParent(null);
            // The parent change may have run scripts that moved the list.
            if (index >= children.Count || (object)children[index] != (object)child)
                index = IndexOfChild(child);
            if (index >= 0)
            {
                children.RemoveAt(index);
                child.listedIn = null;
            }
            Invalidate(true);
        }

        public void DetachChildAt(int index) { DetachChild(ChildAt(index)); }

        public int ChildCount() { return children.Count; }

        public override DisplayObject ChildAt(int index)
        {
            if (index < 0 || index >= children.Count)
                return null;
            return children[index];
        }

        public override DisplayObject FindChild(string childName)
        {
            foreach (DisplayObject child in children)
                if (string.Equals(child.name, childName, System.StringComparison.Ordinal))
                    return child;
            return null;
        }

        // Parent first, then the children from the bottom of the drawing order up; a
        // child attached during the pass is ticked in the same pass. A library leaf with no
        // listener, tween or drag has nothing to tick.
        public override void Tick(CEvent e)
        {
            base.Tick(e);
            for (int i = 0; i < children.Count; ++i)
            {
                DisplayObject child = children[i];
                if (child.hasTickListeners || child.tweens != null || child.dragging || !child.IsLibraryLeaf())
                    child.Tick(e);
            }
        }

        public override void Invalidate(bool localOnly)
        {
            for (int i = 0; i < children.Count; ++i)
            {
                DisplayObject child = children[i];
                if (child.IsLibraryLeaf())
                    child.InvalidateSelf(false);
                else
                    child.Invalidate(false);
            }
            InvalidateSelf(localOnly);
        }

        // A library leaf that already has this stage hears of no change: its own part only sets
        // the stage's clip flag.
        public override void RefreshStage()
        {
            RefreshOwnStage();
            RefreshChildrenStages();
        }

        internal void RefreshChildrenStages()
        {
            for (int i = 0; i < children.Count; ++i)
            {
                DisplayObject child = children[i];
                if ((object)child.parentContainer == this && (object)child.stage == stage && child.IsLibraryLeaf())
                    child.RefreshOwnStage();
                else
                    child.RefreshStage();
            }
        }

        public override void OnParentChanged(DisplayContainer newParent)
        {
            if (newParent == null)
                foreach (DisplayObject child in children)
                    child.RefreshStage();
        }

        public override void Dispose()
        {
            foreach (DisplayObject child in children)
                child.Dispose();
        }

        // Topmost child first.
        public override DisplayObject HitTest(float stageX, float stageY)
        {
            if (!visible)
                return null;
            for (int i = children.Count - 1; i >= 0; --i)
            {
                DisplayObject hit = children[i].HitTest(stageX, stageY);
                if (hit != null)
                    return hit;
            }
            return null;
        }

        public override void RecomputeBounds()
        {
            localBounds.Assign(new Rect(0, 0, 0, 0));
            for (int i = 0; i < children.Count; ++i)
                if (children[i].visible)
                    MergeBounds(children[i].BoundsRectIn(this));
        }

        static readonly SwfRect mergeScratch = new SwfRect();

        // An empty rectangle is skipped; the first one is copied, later ones grow the bounds.
        protected void MergeBounds(Rect r)
        {
            if (r.width == 0 && r.height == 0)
                return;
            if (localBounds.width == 0 && localBounds.height == 0)
            {
                localBounds.Assign(r);
                return;
            }
            mergeScratch.Assign(r);
            localBounds.Union(mergeScratch);
        }
    }

    public class DisplaySprite : DisplayContainer
    {
        public DisplayGraphics drawList;
        public bool hitEnabled;
        public bool childrenHitEnabled;
        // The mask shader's stand-ins for this sprite's quad materials (see the material cache).
        internal Dictionary<Material, Material> maskMaterials;

        public DisplaySprite()
        {
            drawList = new DisplayGraphics();
            hitEnabled = true;
            childrenHitEnabled = true;
        }

        internal override void ResetToNew()
        {
            ResetKeepingDrawList();
            drawList.ResetToNew();
        }

        // The draw list object stays, with its quads, for the caller to refill.
        internal void ResetKeepingDrawList()
        {
            base.ResetToNew();
            hitEnabled = true;
            childrenHitEnabled = true;
            maskMaterials = null;
        }

        public override DisplayObject HitTest(float stageX, float stageY)
        {
            if (!visible || !hitEnabled)
                return null;
            if (drawList != null)
            {
                Vector2 p = StageToLocal(stageX, stageY);
                Rect clip = StageClipRect();
                if (clip.width > 0 && clip.height > 0)
                {
                    foreach (GraphicsQuad quad in drawList.quads)
                    {
                        Rect r = quad.ClipTo(this, clip);
                        if (r.x <= p.x && r.y <= p.y && p.x < r.x + r.width && p.y < r.y + r.height)
                            return this;
                    }
                }
                else if (drawList.HitTest(p.x, p.y))
                {
                    return alpha == 0 ? null : this;
                }
            }
            DisplayObject hit = base.HitTest(stageX, stageY);
            if (childrenHitEnabled || hit == null)
                return hit;
            return alpha == 0 ? null : this;
        }

        // The draw list counts once more at the sprite's own scale.
        public override void RecomputeBounds()
        {
            base.RecomputeBounds();
            if (drawList == null)
                return;
            Rect r = drawList.BoundsRect();
            if (r.width == 0 && r.height == 0)
                return;
            r.width = (float)((double)r.width * scaleX);
            r.height = (float)((double)r.height * scaleY);
            MergeBounds(r);
        }
    }

    public class GraphicsQuad
    {
        public Material material;
        public Rect textureRect;
        public float width;
        public float height;
        public bool mirrored;
        public Rect rect;
        public Color tint = new Color(1, 1, 1, 1);

        // The part of this quad inside a stage-space clip rectangle, in the sprite's
        // coordinates; zero when nothing is left.
        public Rect ClipTo(DisplaySprite sprite, Rect clip)
        {
            SwfAffineMatrix m = sprite.GetWorldMatrix().Invert();
            float lx = (float)((double)clip.x * m.a + (double)clip.y * m.c + m.tx);
            float ly = (float)((double)clip.x * m.b + (double)clip.y * m.d + m.ty);
            float farX = (float)((double)lx + (double)m.a * clip.width);
            float farY = (float)((double)ly + (double)m.d * clip.height);
            float left = lx > rect.x ? lx : rect.x;
            float rectRight = (float)((double)rect.x + rect.width);
            float right = farX < rectRight ? farX : rectRight;
            if (left < right)
            {
                float top = ly > rect.y ? ly : rect.y;
                float rectBottom = (float)((double)rect.y + rect.height);
                float bottom = farY < rectBottom ? farY : rectBottom;
                if (top < bottom)
                    return new Rect(left, top, (float)((double)right - left), (float)((double)bottom - top));
            }
            return new Rect(0, 0, 0, 0);
        }
    }

    public class DisplayGraphics
    {
        public List<GraphicsQuad> quads;
        public Vector2 minCorner;
        public Vector2 maxCorner;
        public int batchStamp;

        public DisplayGraphics() { Clear(); }

        // As new; an empty quad list is kept.
        public void ResetToNew()
        {
            if (quads.Count == 0)
                SetEmptyCorners();
            else
                Clear();
        }

        public void Clear()
        {
            quads = new List<GraphicsQuad>();
            SetEmptyCorners();
        }

        void SetEmptyCorners()
        {
            minCorner = Vector2.zero;
            maxCorner = Vector2.zero;
            batchStamp = -1;
        }

        public GraphicsQuad AddTexturedQuad(Material material, Rect textureRect, Rect rect)
        {
            GraphicsQuad quad = new GraphicsQuad();
            FillQuad(quad, material, textureRect, rect);
            quads.Add(quad);
            return quad;
        }

        // The list as one new quad would leave it; a list of exactly one quad reuses that
        // quad object, every field written as a new one has it.
        public void RefillWithOneQuad(Material material, Rect textureRect, Rect rect)
        {
            if (quads.Count != 1)
            {
                if (quads.Count != 0)
                    Clear();
                AddTexturedQuad(material, textureRect, rect);
                return;
            }
            GraphicsQuad quad = quads[0];
            // Emptied as Clear would, without the runtime's clearing of the array a list of
            // references gets.
            quads.RemoveAt(0);
            quad.mirrored = false;
            quad.tint = new Color(1, 1, 1, 1);
            FillQuad(quad, material, textureRect, rect);
            quads.Add(quad);
        }

        // The quad's picture and place, and the corners grown by it (set by the first quad).
        void FillQuad(GraphicsQuad quad, Material material, Rect textureRect, Rect rect)
        {
            batchStamp = -1;
            quad.material = material;
            quad.textureRect = textureRect;
            quad.rect = rect;
            quad.width = rect.width;
            quad.height = rect.height;
            float right = (float)((double)rect.x + quad.width);
            float bottom = (float)((double)rect.y + quad.height);
            if (quads.Count == 0)
            {
                minCorner = new Vector2(rect.x, rect.y);
                maxCorner = new Vector2(right, bottom);
            }
            else
            {
                if (rect.x < minCorner.x) minCorner.x = rect.x;
                if (rect.y < minCorner.y) minCorner.y = rect.y;
                if (right > maxCorner.x) maxCorner.x = right;
                if (bottom > maxCorner.y) maxCorner.y = bottom;
            }
        }

        public GraphicsQuad AddTexturedQuad(Material material, Vector4 textureRect, Vector4 rect)
        {
            return AddTexturedQuad(material, new Rect(textureRect.x, textureRect.y, textureRect.z, textureRect.w),
                                   new Rect(rect.x, rect.y, rect.z, rect.w));
        }

        // A plain-colour quad on the library's colour shader.
        public GraphicsQuad AddFilledRect(Color colour, Rect rect)
        {
            SwfMaterialCache.Instance();
            Material material = new Material(SwfMaterialCache.colourShader);
            material.color = colour;
            return AddTexturedQuad(material, new Rect(0, 0, 0, 0), rect);
        }

        // The same, drawn with the material that the caller's last such rectangle was given
        // (kept in `made`, recoloured) while it lives: a drawing redone at every change would
        // otherwise leave an engine material behind each time, which nothing else destroys.
        public GraphicsQuad AddFilledRect(Color colour, Rect rect, ref Material made)
        {
            if (made == null)
            {
                GraphicsQuad first = AddFilledRect(colour, rect);
                made = first.material;
                return first;
            }
            SwfMaterialCache.Instance();
            made.color = colour;
            return AddTexturedQuad(made, new Rect(0, 0, 0, 0), rect);
        }

        // After quads were moved in place.
        public void RecomputeCorners()
        {
            batchStamp = -1;
            for (int i = 0; i < quads.Count; ++i)
            {
                Rect r = quads[i].rect;
                float right = (float)((double)r.x + quads[i].width);
                float bottom = (float)((double)r.y + quads[i].height);
                if (i == 0)
                {
                    minCorner = new Vector2(r.x, r.y);
                    maxCorner = new Vector2(right, bottom);
                    continue;
                }
                minCorner = new Vector2(Mathf.Min(minCorner.x, r.x), Mathf.Min(minCorner.y, r.y));
                maxCorner = new Vector2(Mathf.Max(maxCorner.x, right), Mathf.Max(maxCorner.y, bottom));
            }
        }

        public SwfRect Bounds() { return new SwfRect(BoundsRect()); }

        public Rect BoundsRect()
        {
            return new Rect(minCorner.x, minCorner.y, (float)((double)maxCorner.x - minCorner.x),
                            (float)((double)maxCorner.y - minCorner.y));
        }

        // Lower edges inclusive, upper edges exclusive.
        public virtual bool HitTest(float px, float py)
        {
            foreach (GraphicsQuad quad in quads)
                if (px >= quad.rect.x && px < quad.rect.x + quad.width && py >= quad.rect.y && py < quad.rect.y + quad.height)
                    return true;
            return false;
        }
    }
}
