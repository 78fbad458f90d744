namespace tessmar.display
{
    // One tween driven by its target's tick. The tween engine fills in how a step
    // advances; the display tree only needs the step, the target and the end state.
    public partial class SwfTween
    {
        public DisplayObject target;
        public float progress;
        public bool completed;

        public void Step() { AdvanceStep(); }

        partial void AdvanceStep();
    }
}
