// What elements tell their parents, and the input events the dialog routes.
#pragma once

// Notification codes, sent by a child to its parent (1005 goes from a container to the
// child holding its capture).
enum : int {
    kDDLGRedraw = 1001,         // redraw the sender over its old pixels
    kDDLGRedrawClean = 1002,    // redraw the sender on a restored background
    kDDLGCapture = 1003,        // the sender takes the input first
    kDDLGRelease = 1004,        // the sender gives the capture back
    kDDLGCancelPress = 1005,    // drop a pending press or drag
    kDDLGScrollChanged = 1006,  // a scroll bar's value changed
    kDDLGScrollGone = 1007,     // a scroll bar is being destroyed
    kDDLGSheetChanged = 1008,   // a tab sheet changed
    kDDLGTabCaption = 1009,     // a tab caption changed
};

// Event classes: pointer events go to the child under the pointer, the others to every
// child in turn.
enum : int { kDDLGPointerEvents = 1, kDDLGKeyEvents = 2 };

// Event kinds.
enum : int { kDDLGMove = 0, kDDLGButtonDown = 1, kDDLGButtonUp = 2, kDDLGKeyDown = 3, kDDLGKeyUp = 4 };

// Pointer events carry screen coordinates, made relative on the way down the tree; key
// events carry the scan code and its character (0 when it has none).
struct _tDDLGEvent {
    int kind = kDDLGMove;
    int button = 0;
    int x = 0, y = 0;
    int key = 0;
    char character = 0;
};

// The keyboard's scan codes the controls react to.
enum : int {
    kDDLGScanTab = 0x0F,
    kDDLGScanReturn = 0x1C,
    kDDLGScanLeftShift = 0x2A,
    kDDLGScanRightShift = 0x36,
    kDDLGScanSpace = 0x39,
    kDDLGScanUp = 0xC8,
    kDDLGScanLeft = 0xCB,
    kDDLGScanRight = 0xCD,
    kDDLGScanDown = 0xD0,
};
