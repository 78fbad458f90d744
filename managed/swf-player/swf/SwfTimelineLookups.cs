using System.Collections.Generic;
using tessmar.display;

namespace tessmar.swf
{
    // A timeline's character and depth look-ups of each frame's placements, kept from the frame's
    // last showing. A kept one is used again only while the probe of its table says that nothing
    // wrote the table since (through any reference to it) and the placement record still names
    // the same character and depth; otherwise the table is read as before. Rounds only grow, so a
    // look-up kept before the tables were marked again is never taken. The character table is the
    // movie's, so every clip of a movie uses the movie's probe of it: one mark serves them all,
    // instead of a pass over the whole table at each clip's first frame.
    internal sealed class SwfPlacementLookups
    {
        // A placement's look-up; character and existing are what the tables gave last, trusted
        // again only under the probe rounds beside them.
        internal struct Kept
        {
            public SwfPlacement placement;
            public int characterId;
            public int depth;
            public int characterRound;
            public int depthRound;
            public AssetBaseInfo character;
            public DisplayObject existing;
            public bool found;
        }

        // By frame index, a look-up per placement; arrays at least that long are reused (a clip set
        // up again may play another definition).
        Kept[][] byFrame;
        Kept[] frameKept;
        SwfTableProbe<AssetBaseInfo> characterProbe;
        readonly SwfTableProbe<AssetBaseInfo> unsharedCharacterProbe = new SwfTableProbe<AssetBaseInfo>();
        readonly SwfTableProbe<DisplayObject> depthProbe = new SwfTableProbe<DisplayObject>();

        // A shared mark stays for the movie's other clips; a look-up kept under it stays true too,
        // as it says what the unwritten table holds.
        public void Forget()
        {
            unsharedCharacterProbe.Forget();
            depthProbe.Forget();
            answersHold = false;
        }

        // The clip wrote its depth table itself.
        public void DepthsWritten()
        {
            depthProbe.Forget();
            answersHold = false;
        }

        // The probes' answers of the last look-up, which hold for the next one while only the
        // library's own steps ran in between: nothing else can have written a table.
        bool answersHold;
        bool charactersAnswer, depthsAnswer, depthsAnswered;
        Dictionary<int, AssetBaseInfo> answeredCharacters;
        DepthChildTable answeredDepths;

        // Said by the clip after a placement that ran nothing but the library's own steps.
        public void NothingRanSinceTheLastLookUp() { answersHold = true; }

        // The answered table is stored only when it changes: a store of a reference costs the
        // collector's card mark.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        bool CharactersUnwritten(Dictionary<int, AssetBaseInfo> characters, bool hold)
        {
            if (!hold || (object)characters != (object)answeredCharacters)
            {
                charactersAnswer = characterProbe.Unwritten(characters);
                if ((object)characters != (object)answeredCharacters)
                    answeredCharacters = characters;
                depthsAnswered = false;
            }
            return charactersAnswer;
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        bool DepthsUnwritten(DepthChildTable depths, bool hold)
        {
            if (!hold || !depthsAnswered || (object)depths != (object)answeredDepths)
            {
                depthsAnswer = depthProbe.Unwritten(depths);
                if ((object)depths != (object)answeredDepths)
                    answeredDepths = depths;
                depthsAnswered = true;
            }
            return depthsAnswer;
        }

        // Before the placements of a frame: the tables are marked anew when they were written or
        // replaced since their last mark.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        public void StartFrame(int frame, int frames, int placements, Dictionary<int, AssetBaseInfo> characters,
                               SwfTableProbe<AssetBaseInfo> sharedCharacterProbe, DepthChildTable depths)
        {
            SwfTableProbe<AssetBaseInfo> probe = sharedCharacterProbe ?? unsharedCharacterProbe;
            if ((object)probe != (object)characterProbe)
                characterProbe = probe;
            Kept[][] kept = byFrame;
            if (kept == null || kept.Length < frames || (frameKept = kept[frame]) == null || frameKept.Length < placements)
                MakeRoom(frame, frames, placements);
            if (!probe.IsMarked(characters))
                probe.Mark(characters);
            // An empty depth table (a clip set up, or new) stays unmarked: the placements' own
            // writes would end the mark at once, and unmarked, each looks the depth up.
            if (!depthProbe.IsMarked(depths) && depths.Count != 0)
                depthProbe.Mark(depths);
            answersHold = false;
        }

        // Arrays for the frames and the frame's placements, the kept look-ups of a definition that
        // had as many or more of either taken over.
        void MakeRoom(int frame, int frames, int placements)
        {
            if (byFrame == null || byFrame.Length < frames)
            {
                Kept[][] grown = new Kept[frames][];
                if (byFrame != null)
                    System.Array.Copy(byFrame, grown, byFrame.Length);
                byFrame = grown;
            }
            frameKept = byFrame[frame];
            if (frameKept == null || frameKept.Length < placements)
                byFrame[frame] = frameKept = new Kept[placements];
        }

        // A placement past the frame's kept ones (its list grew during the frame) is looked up here.
        Kept unkept;

        // Out of line: inlined in the placement step, it would sit between the parts every frame runs.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        void LookUpUnkept(int id, int depth, Dictionary<int, AssetBaseInfo> characters, DepthChildTable depths)
        {
            unkept.found = characters.TryGetValue(id, out unkept.character);
            if (unkept.found)
                depths.TryGetValue(depth, out unkept.existing);
        }

        // The placement's look-up as the two tables give it now: found tells whether the character
        // table has the placement's id; only then is existing the depth table's object for its
        // depth. Kept parts are stored only when a table was read: the caller reads the
        // answers from the entry instead of through out arguments, which would cost a card mark each.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        public ref Kept LookUp(SwfPlacement placement, int slot, Dictionary<int, AssetBaseInfo> characters,
                               DepthChildTable depths)
        {
            int id = placement.characterId;
            int depth = placement.depth;
            Kept[] kept = frameKept;
            bool hold = answersHold;
            answersHold = false;
            if (slot >= kept.Length)
            {
                LookUpUnkept(id, depth, characters, depths);
                return ref unkept;
            }
            ref Kept k = ref kept[slot];
            if ((object)k.placement != (object)placement || k.characterId != id || k.depth != depth)
            {
                k.placement = placement;
                k.characterId = id;
                k.depth = depth;
                k.characterRound = k.depthRound = 0;
            }
            bool charactersUnwritten = CharactersUnwritten(characters, hold);
            if (!charactersUnwritten || k.characterRound != characterProbe.round)
            {
                // An answer of a written table is not trusted later: its round is none.
                k.characterRound = charactersUnwritten ? characterProbe.round : 0;
                k.found = characters.TryGetValue(id, out k.character);
                if (!k.found)
                {
                    k.characterRound = 0;
                    return ref k;
                }
            }
            bool depthsUnwritten = DepthsUnwritten(depths, hold);
            if (!depthsUnwritten || k.depthRound != depthProbe.round)
            {
                k.depthRound = depthsUnwritten ? depthProbe.round : 0;
                depths.TryGetValue(depth, out k.existing);
            }
            return ref k;
        }
    }
}
