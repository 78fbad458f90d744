#pragma once
// Meta flags (per field visit) and transfer flags (per transfer) of the transfer convention.

enum TransferMetaFlags
{
    kNoTransferFlags = 0,
    kHideInEditorMask = 1 << 0,
    kNotEditableMask = 1 << 4,
    // The ID collector follows only references whose meta flags hold this bit.
    kStrongPPtrMask = 1 << 6,
    kTreatIntegerValueAsBoolean = 1 << 8,
    kDebugPropertyMask = 1 << 11,
    // With kTypeTreeSkipIgnoredIndexes such nodes get index -1.
    kIgnoreWithInspectorUndoMask = 1 << 12,
    // Set by the type-tree kind on a node after which the stream is aligned to 4.
    kAlignBytesFlag = 1 << 14,
    // Set on a node among whose descendants alignment happens; never inherited downward.
    kAnyChildUsesAlignBytesFlag = 1 << 15,
    kHierarchyLinkMask = 1 << 16,
    kVector3fNodeMask = 1 << 21,
};

enum TransferInstructionFlags
{
    kNoTransferInstructionFlags = 0,
    // References are (file ID, path ID) pairs in the stream and are converted on the way.
    kReadWriteFromSerializedFile = 1 << 0,
    kTypeTreeSkipIgnoredIndexes = 1 << 5,
    kSerializedFileTransfer = 1 << 8,
    kDependencyScanTransfer = 1 << 13,
    // Object cloning: the links between game objects, components and transforms stay out.
    kIsCloningObject = 1 << 14,
    // With kIsCloningObject, set by the clone alone: script fields of plain values go straight
    // from the original to the copy, so its write leaves them out and its read copies them from
    // the reader's clone source.
    kCloneCopiesPlainScriptFields = 1 << 15,
    kThreadedSerialization = 1 << 23,
    kBuiltinResourcesFile = 1 << 24,
    kUnusedAssetScan = 1 << 25,
};

inline TransferMetaFlags operator|(TransferMetaFlags a, TransferMetaFlags b)
{
    return static_cast<TransferMetaFlags>(static_cast<int>(a) | static_cast<int>(b));
}
