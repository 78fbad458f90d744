namespace tessmar.events
{
    // Event type literals shared with the movie writer's name table.
    public static class SwfEventNames
    {
        public const string FrameTick = "frameTick";
        public const string StageResized = "stageResized";
        public const string LoadCompleted = "loadCompleted";
        public const string TextEdited = "textEdited";
        public const string StageJoined = "stageJoined";
        public const string StageLeft = "stageLeft";
        public const string FocusLost = "focusLost";
        public const string FocusGained = "focusGained";
        public const string CharacterTyped = "characterTyped";
        public const string CharacterDeleted = "characterDeleted";
        public const string PointerClick = "pointerClick";
        public const string PointerDown = "pointerDown";
        public const string PointerUp = "pointerUp";
        public const string PointerMove = "pointerMove";
        public const string PointerOver = "pointerOver";
        public const string PointerOut = "pointerOut";
        public const string LayoutChanged = "layoutChanged";
        public const string DataReceived = "dataReceived";
        public const string LoadFailed = "loadFailed";
    }
}
