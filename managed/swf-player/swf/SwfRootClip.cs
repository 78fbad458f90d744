namespace tessmar.swf
{
    // The clip a stage owner makes for a movie name, and every nested clip a frame places.
    public class SwfRootClip : SwfTimelineClip
    {
        public SwfMovieReference movieReference;
        // Values that frame actions keep on the clip (its screen layout).
        public SwfAttributeTable attributes;

        public SwfRootClip() : base(null, null) { movieReference = new SwfMovieReference(null); }

        public SwfRootClip(string reference) : base(null, null)
        {
            movieReference = new SwfMovieReference(null);
            SetMovie(new SwfMovieReference(reference));
        }

        public SwfRootClip(SwfMovieReference reference) : base(null, null)
        {
            movieReference = new SwfMovieReference(null);
            SetMovie(reference);
        }

        // The reference placeholder stays, emptied, for the caller to fill.
        internal override void ResetToNew()
        {
            base.ResetToNew();
            movieReference.movieName = null;
            movieReference.symbolName = null;
            movieReference.startFrame = null;
            attributes = null;
        }

        public void SetMovie(SwfMovieReference reference)
        {
            if (reference == null || string.IsNullOrEmpty(reference.movieName))
                return;
            movieReference = reference;
            movie = LoadMovie(reference.movieName);
            if (reference.symbolName != null)
                SetSymbol(reference.symbolName);
            if (reference.startFrame != null)
                StopAt(reference.startFrame);
        }

        // A frame is a label (string) or a frame number (int); the play state is set first.
        public void StopAt(object frame)
        {
            playState = Stopped;
            MoveTo(frame);
        }

        public void StopAt(int number)
        {
            playState = Stopped;
            GotoFrameNumber(number);
        }

        public void PlayFrom(object frame)
        {
            playState = Forward;
            MoveTo(frame);
        }

        void MoveTo(object frame)
        {
            if (frame is string)
                GotoLabel((string)frame);
            else if (frame is int)
                GotoFrameNumber((int)frame);
        }

        public void Halt() { playState = Stopped; }

        public void Resume() { playState = Forward; }
    }
}
