using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using OrvexEngine;
using tessmar.display;
using tessmar.events;

namespace tessmar.swf
{
    // Plays one sprite definition of a movie: on every frame change the child list is
    // rebuilt from the frame's placements, reusing the object last made for a depth when
    // it shows the same character. The class also holds the library-wide playback state.
    public partial class SwfTimelineClip : DisplaySprite
    {
        public static string pathPrefix = "";
        public static string pathVariant;
        // Bit 0: log each movie loaded or preloaded; bit 1: log each texture the material cache loads.
        public static int debugFlags;
        public static bool useMarkupText;
        public static bool scriptsBeforeDisplayList;
        // Whether definitions' nine-slice grids take effect (the object's own flag is the
        // inherited instance field).
        public static new bool nineSliceEnabled;
        public static bool nestedClipsStartImmediately;
        public static SwfMovieSource defaultSource = new SwfMovieSource();
        public static Dictionary<string, SwfMovie> movieCache = new Dictionary<string, SwfMovie>();
        public static SwfTimelineTextFactory textFactory = new SwfRichTextFactory();
        public static SwfFrameActionRunner actionRunner = SwfActionRunner.Instance;

        public const int LogMovies = 1;
        public const int LogTextures = 2;
        public const int MaximumScriptDepth = 128;

        public static int Stopped;
        public static int Forward;
        public static int Backward;

        static SwfTimelineClip()
        {
            Stopped = 0;
            Forward = 1;
            Backward = 2;
        }

        public SwfSpriteDefinition definition;
        public SwfMovie movie;
        public DepthChildTable depthTable;
        public string symbolName;
        CEvent scriptEvent;
        DisplaySprite nineSliceBitmap;
        DisplayObject nineSliceLabel;
        public bool refreshPlacedObjects;
        public bool loadTexturesOnDemand;
        public int playState;
        public int frameIndex;
        public int pendingFrame;
        public bool looping;
        public bool scriptsEnabled;
        public int scriptDepth;
        Rect naturalBounds;
        bool nineSlicePrepared;
        Vector2 labelOffset;
        Vector2 labelSize;

        readonly SwfPlacementLookups keptLookups = new SwfPlacementLookups();

        // The run-time class is this one or the root clip: the tick and stage refresh are the library's.
        readonly bool libraryClip;

        public SwfTimelineClip(SwfMovie movie, string symbolName)
        {
            System.Type type = GetType();
            libraryClip = type == typeof(SwfTimelineClip) || type == typeof(SwfRootClip);
            depthTable = new DepthChildTable();
            SetNewClipState();
            this.movie = movie;
            if (symbolName != null)
                SetSymbol(symbolName);
            if (totalFrames == 1)
                playState = Stopped;
        }

        void SetNewClipState()
        {
            refreshPlacedObjects = false;
            loadTexturesOnDemand = true;
            playState = Forward;
            frameIndex = -1;
            pendingFrame = -1;
            looping = true;
            scriptsEnabled = true;
        }

        // A clip of no movie, as the constructor leaves it. Its plain bitmaps become spares
        // that placements take again in place of new ones (nothing outside the clip listens
        // to them or moves them).
        internal override void ResetToNew()
        {
            KeepSpareBitmaps();
            base.ResetToNew();
            depthTable.Clear();
            keptLookups.Forget();
            SetNewClipState();
            definition = null;
            movie = null;
            symbolName = null;
            scriptEvent = null;
            nineSliceBitmap = null;
            nineSliceLabel = null;
            scriptDepth = 0;
            naturalBounds = default(Rect);
            nineSlicePrepared = false;
            labelOffset = labelSize = default(Vector2);
        }

        // Spares not taken stay for the next showing: the clip never holds more bitmap objects
        // than its largest showing needed.
        List<DisplaySprite> spareBitmaps;

        void KeepSpareBitmaps()
        {
            foreach (DisplayObject placed in depthTable.Values)
            {
                DisplaySprite sprite = placed as DisplaySprite;
                // A bitmap that was moved into another container stays there as it is.
                if (!IsPlainBitmap(sprite) || (object)sprite.parentContainer != this)
                    continue;
                if (spareBitmaps == null)
                    spareBitmaps = new List<DisplaySprite>();
                spareBitmaps.Add(sprite);
            }
        }

        // A bitmap as NewBitmap makes it, that nobody made a listener or tween for since.
        static bool IsPlainBitmap(DisplaySprite sprite)
        {
            return sprite != null && sprite.GetType() == typeof(DisplaySprite) && !sprite.HasListenerTable()
                && sprite.tweens == null && sprite.children.Count == 0;
        }

        // A spare bitmap put back to a new one's state (its draw list left to be refilled), or a new one.
        DisplaySprite TakeBitmapSprite()
        {
            while (spareBitmaps != null && spareBitmaps.Count != 0)
            {
                DisplaySprite sprite = spareBitmaps[spareBitmaps.Count - 1];
                spareBitmaps.RemoveAt(spareBitmaps.Count - 1);
                // One that a holder of the old tree moved elsewhere since stays where it went.
                if (!IsPlainBitmap(sprite) || (object)sprite.parentContainer != this)
                    continue;
                sprite.ResetKeepingDrawList();
                return sprite;
            }
            return new DisplaySprite();
        }

        // Definition.

        public void SetSymbol(string name)
        {
            if (movie == null)
                return;
            frameIndex = -1;
            symbolName = name;
            definition = movie.FindSpriteByName(name);
            UseDefinition();
            GotoFrameNumber(1);
        }

        // A nested clip: an imported definition is replaced by the real one from any
        // loaded movie, and the clip then plays from that movie.
        public void InitFromCharacter(SwfMovie fromMovie, int characterId)
        {
            definition = fromMovie.GetSprite(characterId);
            movie = fromMovie;
            if (definition != null && definition.isImport)
            {
                string importName = definition.name;
                definition = FindSpriteDefinition(importName);
                if (definition == null)
                {
                    Debug.LogWarning("Imported movie symbol '" + importName + "' is in no loaded movie");
                    return;
                }
                movie = definition.movie;
            }
            frameIndex = -1;
            symbolName = definition == null ? null : definition.name;
            UseDefinition();
            GotoFrameNumber(1);
        }

        // The new definition's grid takes effect, and its frames' records are made now, so
        // that playing its frames makes none.
        void UseDefinition()
        {
            if (definition == null)
                return;
            definition.MakeStoredRecords();
            if (definition.nineSliceGrid != null)
                nineSliceGrid = definition.nineSliceGrid.ToRect();
        }

        // Frame control.

        public bool isPlaying { get { return playState == Forward || playState == Backward; } }

        public int totalFrames
        {
            [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
            get { return definition == null ? 0 : definition.frames.Count; }
        }

        public int currentFrame { get { return frameIndex + 1; } }

        public int currentFrameNumber { get { return frameIndex + 1; } }

        public void GotoFrameNumber(int number) { GotoFrame(number - 1, false); }

        public void GotoFrameNumber(int number, bool fromTick) { GotoFrame(number - 1, fromTick); }

        public void GotoLabel(string label)
        {
            int frame;
            if (definition != null && label != null && definition.labels.TryGetValue(label, out frame))
                GotoFrameNumber(frame);
        }

        public int GetLabelFrame(string label)
        {
            int frame;
            if (definition == null || label == null || !definition.labels.TryGetValue(label, out frame))
                return 0;
            return frame;
        }

        public void GotoFrame(int index, bool fromTick)
        {
            if (index == frameIndex)
                return;
            placedQuietly = false;
            if (index < 0)
                index = 0;
            // Read once: nothing runs until the placements.
            SwfSpriteDefinition played = definition;
            List<SwfFrame> frameList = played == null ? null : played.frames;
            int frames = played == null ? 0 : frameList.Count;
            if (index >= frames)
                index = frames - 1;
            frameIndex = index;
            // The objects keep their parent link; attaching them again below re-adds them. The list
            // is emptied before anything else can run, but for a frame of one placement where one
            // object is listed: that placement mostly puts the same object back (see Place).
            if (played == null)
            {
                StopWithoutDefinition();
                return;
            }
            if (index < 0)
            {
                ClearChildren();
                return;
            }
            SwfFrame frame = frameList[index];
            int entered = index;
            bool ranMore = false;
            bool soleListed = false;
            List<SwfPlacement> placements;
            if (scriptsBeforeDisplayList && scriptsEnabled && frame.script != null)
            {
                if (!RunScriptBeforePlacements(frame, entered))
                    return;
                ranMore = true;
                placements = frame.placements;
            }
            else
            {
                placements = frame.placements;
                soleListed = children.Count == 1 && placements.Count == 1;
                if (!soleListed)
                    ClearChildren();
            }
            SwfMovie from = movie;
            keptLookups.StartFrame(entered, frames, placements.Count, from == null ? null : from.characters,
                                   from == null ? null : from.charactersProbe, depthTable);
            // By index: the list's enumerator costs more than the one placement a frame mostly has.
            int slot = 0;
            int quiet = 0;
            for (; slot < placements.Count; ++slot)
                if (Place(placements[slot], slot, fromTick, soleListed))
                    ++quiet;
            if (!scriptsBeforeDisplayList && scriptsEnabled)
            {
                if (frame.script != null)
                {
                    RunFrameScript(frame);
                    ranMore = true;
                    if (frameIndex != entered)
                        return;
                }
                if (frame.actions != null && scriptDepth == 0)
                {
                    RunFrameActions(frame);
                    ranMore = true;
                    if (frameIndex != entered)
                        return;
                }
            }
            if (((DisplayObject)this).nineSliceEnabled)
            {
                ReleaseNineSlice();
                OnNineSliceScale();
                ranMore = true;
            }
            placedQuietly = !ranMore && quiet == slot;
        }

        // The rare paths of the frame and placement steps are out of line: inlined, they would sit
        // between the parts of those steps that every frame runs.
        [MethodImpl(MethodImplOptions.NoInlining)]
        void StopWithoutDefinition()
        {
            ClearChildren();
            playState = Stopped;
            if (!string.IsNullOrEmpty(symbolName))
                Debug.LogWarning("Movie symbol '" + symbolName + "' is not in movie '" + (movie == null ? null : movie.name) + "'");
        }

        // The frame's script with the list emptied before it; false when it went to another frame.
        [MethodImpl(MethodImplOptions.NoInlining)]
        bool RunScriptBeforePlacements(SwfFrame frame, int entered)
        {
            ClearChildren();
            RunFrameScript(frame);
            return frameIndex == entered;
        }

        // The last frame change placed only reused library leaves with nothing to tick, through
        // the library's own steps alone, and ran nothing after them: each child then has this
        // clip's stage, and its tick and stage refresh would change nothing. Any frame change
        // clears it first; a tick trusts it only right after its own frame change.
        bool placedQuietly;

        // Frame scripts and action lists running in any clip: a set-up from inside one makes its
        // stage anew rather than put back a tree that may be in the middle of a frame.
        internal static int scriptsRunning;

        void RunFrameScript(SwfFrame frame)
        {
            placedQuietly = false;
            scriptDepth += 1;
            scriptsRunning += 1;
            try
            {
                if (scriptDepth > MaximumScriptDepth)
                    throw new InvalidOperationException("Frame scripts of '" + symbolName + "' nested too deeply");
                if (scriptEvent == null)
                    scriptEvent = new CEvent(CEvent.frameTick);
                scriptEvent.currentObject = this;
                scriptEvent.originObject = this;
                frame.script(scriptEvent);
            }
            finally
            {
                scriptDepth -= 1;
                scriptsRunning -= 1;
            }
        }

        void RunFrameActions(SwfFrame frame)
        {
            placedQuietly = false;
            scriptDepth += 1;
            scriptsRunning += 1;
            try
            {
                if (scriptDepth > MaximumScriptDepth)
                    throw new InvalidOperationException("Frame action lists of '" + symbolName + "' nested too deeply");
                if (actionRunner != null)
                    actionRunner.Run(frame.actions, this, this as SwfRootClip);
            }
            finally
            {
                scriptDepth -= 1;
                scriptsRunning -= 1;
            }
        }

        // Placements.

        // True when it placed a reused library leaf with nothing to tick through the library's own
        // steps alone (nothing else ran). A sole listed object left by the frame change stays listed
        // when this placement puts it back as a reused bitmap; otherwise the list is emptied before
        // anything else runs.
        bool Place(SwfPlacement placement, int slot, bool fromTick, bool soleListed)
        {
            ref SwfPlacementLookups.Kept looked = ref keptLookups.LookUp(placement, slot, movie.characters, depthTable);
            if (!looked.found)
                return LeaveOutMissingCharacter(placement, soleListed);
            AssetBaseInfo character = looked.character;
            DisplayObject existing = looked.existing;
            SwfBitmapDefinition bitmap = character as SwfBitmapDefinition;
            // A bitmap's depth keeps its object while that shows the same character.
            bool reused = bitmap != null && existing != null && existing.placementId == placement.characterId;
            bool relisted = soleListed && reused && RelistSoleChild(existing);
            if (soleListed && !relisted)
                ClearChildren();
            DisplayObject placed;
            bool newText = false;
            if (reused)
                placed = existing;
            else if (bitmap != null)
                placed = NewBitmap(bitmap, placement);
            else
                placed = PlacedClipOrText(character, existing, placement, fromTick, out newText);
            if (placed == null)
                return false;
            bool quiet = relisted || AttachChildQuietly(placed);
            quiet &= ApplyTransform(placed, placement.transform, relisted);
            bool text = bitmap == null && character is SwfFontDefinition;
            if (text)
                ApplyTextPlacement(placed, placement, newText);
            if (placed.shaderOverride != placement.shaderMode)
                placed.shaderOverride = placement.shaderMode;
            if (!quiet || text || (object)placed != (object)existing || placed.hasTickListeners || placed.tweens != null
                || placed.dragging)
                return false;
            keptLookups.NothingRanSinceTheLastLookUp();
            return true;
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        void ApplyTextPlacement(DisplayObject placed, SwfPlacement placement, bool newText)
        {
            textFactory.ApplyTextPlacement(placed, placement, refreshPlacedObjects || newText);
        }

        // A sole listed object goes, as for any placement that does not put it back.
        [MethodImpl(MethodImplOptions.NoInlining)]
        bool LeaveOutMissingCharacter(SwfPlacement placement, bool soleListed)
        {
            if (soleListed)
                ClearChildren();
            Debug.LogError("Movie '" + movie.name + "' has no character " + placement.characterId + " for frame "
                           + (frameIndex + 1) + " of '" + symbolName + "' to place; the placement is left out");
            return false;
        }

        // The object a nested clip's or a text's placement shows; null for any other character.
        [MethodImpl(MethodImplOptions.NoInlining)]
        DisplayObject PlacedClipOrText(AssetBaseInfo character, DisplayObject existing, SwfPlacement placement, bool fromTick,
                                       out bool newText)
        {
            newText = false;
            if (character is SwfSpriteDefinition)
            {
                return existing is SwfTimelineClip && existing.placementId == placement.characterId ? existing
                    : NewNestedClip(placement, fromTick);
            }
            if (character is SwfFontDefinition && textFactory != null)
            {
                bool reusable = existing != null && textFactory.IsReusableText(existing)
                    && (!refreshPlacedObjects || existing.placementId == placement.characterId);
                newText = !reusable;
                return reusable ? existing : NewText((SwfFontDefinition)character, placement);
            }
            return null;
        }

        DisplayObject NewBitmap(SwfBitmapDefinition bitmap, SwfPlacement placement)
        {
            if (loadTexturesOnDemand && bitmap.material == null)
            {
                if (movie.source != null)
                    bitmap.material = movie.source.LoadBitmapMaterial(this, movie, placement, bitmap);
                if (bitmap.material == null)
                    return null;
                Vector2 origin = SwfMaterialCache.PixelToUv(bitmap.material, new Vector2(bitmap.sourceRect.x, bitmap.sourceRect.y));
                Vector2 size = SwfMaterialCache.PixelToUv(bitmap.material,
                                                          new Vector2(bitmap.sourceRect.width, bitmap.sourceRect.height));
                bitmap.uvRect = new Rect(origin.x, origin.y, size.x, size.y);
            }
            DisplaySprite sprite = TakeBitmapSprite();
            sprite.drawList.RefillWithOneQuad(bitmap.material, bitmap.uvRect, new Rect(0, 0, bitmap.bounds.width, bitmap.bounds.height));
            sprite.placementId = placement.characterId;
            if (placement.name != null)
                sprite.name = placement.name;
            depthTable[placement.depth] = sprite;
            keptLookups.DepthsWritten();
            return sprite;
        }

        // A nested clip has shown its first frame once it is made. Placed from a tick, its
        // own tick later in the same pass enters that frame again, unless the library
        // switch asks for it to start at once.
        //
        // Reading refuses sprites that nest without end; imported definitions still can, across
        // movies, so the nesting of clips is bounded here too: the clip that would go deeper
        // stops. A clip being made is not attached yet, so the depth is that of the attached
        // clip that began the making plus the clips made inside each other since.
        DisplayObject NewNestedClip(SwfPlacement placement, bool fromTick)
        {
            if (nestedClipsInTheMaking == 0)
                nestingBase = ClipDepth();
            if (nestingBase + nestedClipsInTheMaking >= SwfMovieReader.MaxSpriteNesting)
            {
                Debug.LogError("Movie clip '" + symbolName + "' of movie '" + movie.name + "' would nest clips more than "
                               + SwfMovieReader.MaxSpriteNesting + " deep; it stops");
                playState = Stopped;
                return null;
            }
            SwfRootClip clip = new SwfRootClip();
            clip.loadTexturesOnDemand = loadTexturesOnDemand;
            nestedClipsInTheMaking += 1;
            try
            {
                clip.InitFromCharacter(movie, placement.characterId);
            }
            finally
            {
                nestedClipsInTheMaking -= 1;
            }
            clip.name = placement.name;
            clip.placementId = placement.characterId;
            if (nestedClipsStartImmediately || !fromTick)
                clip.GotoFrame(0, false);
            else
                clip.frameIndex = -1;
            depthTable[placement.depth] = clip;
            keptLookups.DepthsWritten();
            return clip;
        }

        static int nestedClipsInTheMaking;
        static int nestingBase;

        // Timeline clips from this one up, counted no further than the bound.
        int ClipDepth()
        {
            int depth = 0;
            for (DisplayContainer up = parent; up != null && depth < SwfMovieReader.MaxSpriteNesting; up = up.parent)
                if (up is SwfTimelineClip)
                    depth += 1;
            return depth;
        }

        DisplayObject NewText(SwfFontDefinition font, SwfPlacement placement)
        {
            DisplayObject text = textFactory.CreateText(movie, font, placement, useMarkupText);
            if (text == null)
                return null;
            text.placementId = placement.characterId;
            text.naturalWidth = placement.transform.offsetX;
            text.naturalHeight = placement.transform.offsetY;
            text.name = placement.name;
            depthTable[placement.depth] = text;
            keptLookups.DepthsWritten();
            return text;
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        static bool ApplyTransform(DisplayObject placed, SwfPlacementTransform transform, bool knownLeaf)
        {
            // The setter changes nothing for an equal value, so it is called only for another one.
            float alpha = transform.alpha;
            if (alpha != placed.GetAlphaFromTimeline())
                placed.SetAlphaFromTimeline(alpha);
            return placed.ApplyTimelinePlacement(knownLeaf, transform.visible, transform.offsetX, transform.offsetY, transform.matrix);
        }

        // The per-tick step: a pending frame, then one frame on by the play state, then the
        // display tick of the clip and its children, then the stage links.
        public override void Tick(CEvent e) { AdvanceFrame(e); }

        public virtual void AdvanceFrame(CEvent e)
        {
            placedQuietly = false;
            if (pendingFrame != -1)
            {
                GotoFrameNumber(pendingFrame, true);
                pendingFrame = -1;
            }
            if (playState == Forward)
            {
                if (frameIndex + 1 < totalFrames)
                    GotoFrame(frameIndex + 1, true);
                else if (looping)
                    GotoFrame(0, true);
                else
                    playState = Stopped;
            }
            else if (playState == Backward)
            {
                StepBackward();
            }
            else
            {
                GotoFrame(frameIndex, true);
            }
            if (placedQuietly && libraryClip && !hasTickListeners && tweens == null && !dragging)
            {
                // The tick would do nothing; the stage refresh changes the children only when it
                // changes this clip's stage.
                DisplayStage before = stage;
                RefreshOwnStage();
                if ((object)stage != (object)before)
                    RefreshChildrenStages();
                return;
            }
            base.Tick(e);
            RefreshStage();
        }

        // Out of line: movies play forward.
        [MethodImpl(MethodImplOptions.NoInlining)]
        void StepBackward()
        {
            if (frameIndex - 1 >= 0)
                GotoFrame(frameIndex - 1, true);
            else if (looping)
                GotoFrame(totalFrames - 1, true);
            else
                playState = Stopped;
        }

        // Nine-slice scaling.

        public override void OnNineSliceGridSet(Rect grid)
        {
            if (nineSliceEnabled)
                OnNineSliceScale();
            else
                ((DisplayObject)this).nineSliceEnabled = false;
        }

        void ReleaseNineSlice()
        {
            if (!nineSlicePrepared)
                return;
            nineSliceLabel = null;
            nineSlicePrepared = false;
            drawList.Clear();
        }

        public override void OnNineSliceScale()
        {
            if (children.Count == 0)
                return;
            if (!nineSlicePrepared)
                PrepareNineSlice();
            if (nineSliceBitmap == null || nineSliceBitmap.drawList.quads.Count == 0)
                return;
            if (nineSliceLabel != null)
            {
                nineSliceLabel.width = (float)((double)labelSize.x * scaleX);
                nineSliceLabel.height = (float)((double)labelSize.y * scaleY);
                nineSliceLabel.scaleX = (float)(1.0 / scaleX);
                nineSliceLabel.scaleY = (float)(1.0 / scaleY);
            }
            nineSliceBitmap.visible = false;
            drawList.Clear();
            GraphicsQuad first = nineSliceBitmap.drawList.quads[0];
            Rect grid = nineSliceGrid;
            for (int row = 0; row < 3; ++row)
            {
                for (int column = 0; column < 3; ++column)
                {
                    Vector2 px = PositionCell(column, grid.x, grid.width, naturalBounds.width, scaleX);
                    Vector2 py = PositionCell(row, grid.y, grid.height, naturalBounds.height, scaleY);
                    Vector2 ux = UvCell(column, first.textureRect.x, first.textureRect.width, first.width, grid.x, grid.width);
                    Vector2 uy = UvCell(row, first.textureRect.y, first.textureRect.height, first.height, grid.y, grid.height);
                    drawList.AddTexturedQuad(first.material, new Rect(ux.x, uy.x, ux.y, uy.y), new Rect(px.x, py.x, px.y, py.y));
                }
            }
        }

        void PrepareNineSlice()
        {
            naturalBounds = BoundsIn(this).ToRect();
            nineSlicePrepared = true;
            nineSliceBitmap = children[0] as DisplaySprite;
            if (nineSliceBitmap != null)
                nineSliceBitmap.visible = false;
            nineSliceLabel = children.Count > 1 && textFactory != null && textFactory.IsTextDisplay(children[1]) ? children[1] : null;
            if (nineSliceLabel != null)
            {
                labelSize = new Vector2(nineSliceLabel.width, nineSliceLabel.height);
                labelOffset = new Vector2(nineSliceLabel.naturalWidth, nineSliceLabel.naturalHeight);
            }
        }

        // Start and length of one cell on one axis: the corners keep their size on screen
        // (divided by the clip's scale), the middle takes the rest.
        static Vector2 PositionCell(int cell, double start, double length, double whole, double scale)
        {
            double rest = whole - (start + length);
            if (cell == 0)
                return new Vector2(0, (float)(start / scale));
            if (cell == 1)
                return new Vector2((float)(start / scale), (float)(whole - (start + rest) / scale));
            return new Vector2((float)(whole - rest / scale), (float)(rest / scale));
        }

        static Vector2 UvCell(int cell, double uv, double uvLength, double drawn, double start, double length)
        {
            double head = start / drawn * uvLength;
            double middle = length / drawn * uvLength;
            if (cell == 0)
                return new Vector2((float)uv, (float)head);
            if (cell == 1)
                return new Vector2((float)(uv + head), (float)middle);
            return new Vector2((float)(uv + head + middle), (float)((drawn - (start + length)) / drawn * uvLength));
        }

        // Library-wide operations.

        public static SwfMovie LoadMovie(string name) { return defaultSource.LoadMovie(name); }

        public static bool PreloadMovie(string name)
        {
            if ((debugFlags & LogMovies) != 0)
                Debug.Log("Preloading movie '" + name + "', debug flags " + debugFlags);
            return LoadMovie(name) != null;
        }

        public static void ResetMovies()
        {
            movieCache = new Dictionary<string, SwfMovie>();
            SwfMovieSource.ForgetFoundMovies();
            // Baked frames are recordings of the movies let go here, with their materials: a
            // later bake records the movies as they are loaded again.
            SwfBakedClipBehaviour.bakedCache.Clear();
            if (Application.isPlaying && SwfMaterialCache.instance != null)
                SwfMaterialCache.instance.ReleaseAll();
        }

        public static SwfSpriteDefinition FindSpriteDefinition(string name)
        {
            foreach (SwfMovie loaded in movieCache.Values)
            {
                SwfSpriteDefinition found = loaded.FindSpriteByName(name);
                if (found != null && !found.isImport)
                    return found;
            }
            return null;
        }

        public static SwfFontDefinition FindFontDefinition(string name)
        {
            foreach (SwfMovie loaded in movieCache.Values)
            {
                SwfFontDefinition found = loaded.FindCharacterByName<SwfFontDefinition>(name);
                if (found != null && found.referenceMode == 0)
                    return found;
            }
            return null;
        }

        public static SwfFontDefinition FindNearestFont(string faceName, float size)
        {
            SwfFontDefinition best = null;
            double bestDifference = 0;
            foreach (SwfMovie loaded in movieCache.Values)
            {
                foreach (AssetBaseInfo character in loaded.characterOrder)
                {
                    SwfFontDefinition font = character as SwfFontDefinition;
                    if (font == null || font.referenceMode != 0 || font.name == null || !font.name.StartsWith(faceName))
                        continue;
                    double difference = Math.Abs((double)font.size - size);
                    if (best == null || difference < bestDifference)
                    {
                        best = font;
                        bestDifference = difference;
                    }
                }
            }
            return best;
        }
    }
}
