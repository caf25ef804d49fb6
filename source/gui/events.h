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

// Event kinds. A wheel event is a pointer event: it goes to the element under the pointer.
enum : int { kDDLGMove = 0, kDDLGButtonDown = 1, kDDLGButtonUp = 2, kDDLGKeyDown = 3, kDDLGKeyUp = 4, kDDLGWheel = 5 };

// Pointer events carry screen coordinates, made relative on the way down the tree; key
// events carry the scan code and its character (0 when it has none). Every event carries
// the dialog's clock in milliseconds (double clicks are timed with it).
struct _tDDLGEvent {
    int kind = kDDLGMove;
    int button = 0;
    int x = 0, y = 0;
    int key = 0;
    char character = 0;
    int wheel = 0;  // notches, positive away from the user
    long long time = 0;
};

// Two presses on the same spot this close together are a double click.
constexpr long long kDDLGDoubleClickMs = 400;
// How many rows (or text lines) a wheel notch scrolls.
constexpr int kDDLGWheelRows = 3;

// The keyboard's scan codes the controls react to.
enum : int {
    kDDLGScanTab = 0x0F,
    kDDLGScanReturn = 0x1C,
    kDDLGScanLeftShift = 0x2A,
    kDDLGScanRightShift = 0x36,
    kDDLGScanLeftAlt = 0x38,
    kDDLGScanSpace = 0x39,
    kDDLGScanPadEnter = 0x9C,
    kDDLGScanRightAlt = 0xB8,
    kDDLGScanHome = 0xC7,
    kDDLGScanUp = 0xC8,
    kDDLGScanPageUp = 0xC9,
    kDDLGScanLeft = 0xCB,
    kDDLGScanRight = 0xCD,
    kDDLGScanEnd = 0xCF,
    kDDLGScanDown = 0xD0,
    kDDLGScanPageDown = 0xD1,
};
