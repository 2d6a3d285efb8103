// Constants of the interface layer: window types, looks, feels and flags, view resizing modes and
// flags, drawing modes, patterns, alignments and mouse buttons. Plain values; any thread may use
// them.
#pragma once

#include "GraphicsDefs.h"
#include "SupportDefs.h"

// Window types: each stands for a look and a feel.
enum window_type {
    B_UNTYPED_WINDOW = 0,
    B_TITLED_WINDOW = 1,
    B_MODAL_WINDOW = 3,
    B_DOCUMENT_WINDOW = 11,
    B_BORDERED_WINDOW = 20,
    B_FLOATING_WINDOW = 21,
};

enum window_look {
    B_BORDERED_WINDOW_LOOK = 20,
    B_NO_BORDER_WINDOW_LOOK = 19,
    B_TITLED_WINDOW_LOOK = 1,
    B_DOCUMENT_WINDOW_LOOK = 11,
    B_MODAL_WINDOW_LOOK = 3,
    B_FLOATING_WINDOW_LOOK = 7,
};

enum window_feel {
    B_NORMAL_WINDOW_FEEL = 0,
    B_MODAL_SUBSET_WINDOW_FEEL = 2,
    B_MODAL_APP_WINDOW_FEEL = 1,
    B_MODAL_ALL_WINDOW_FEEL = 3,
    B_FLOATING_SUBSET_WINDOW_FEEL = 5,
    B_FLOATING_APP_WINDOW_FEEL = 4,
    B_FLOATING_ALL_WINDOW_FEEL = 6,
};

// Window flags.
constexpr uint32 B_NOT_MOVABLE = 0x00000001;
constexpr uint32 B_NOT_CLOSABLE = 0x00000020;
constexpr uint32 B_NOT_ZOOMABLE = 0x00000040;
constexpr uint32 B_NOT_MINIMIZABLE = 0x00004000;
constexpr uint32 B_NOT_H_RESIZABLE = 0x00000004;
constexpr uint32 B_NOT_V_RESIZABLE = 0x00000008;
constexpr uint32 B_NOT_RESIZABLE = B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE;
constexpr uint32 B_AVOID_FRONT = 0x00000080;
constexpr uint32 B_AVOID_FOCUS = 0x00002000;
constexpr uint32 B_WILL_ACCEPT_FIRST_CLICK = 0x00000010;
constexpr uint32 B_OUTLINE_RESIZE = 0x00001000;
constexpr uint32 B_NO_WORKSPACE_ACTIVATION = 0x00000100;
constexpr uint32 B_NOT_ANCHORED_ON_ACTIVATE = 0x00020000;
// Controls run their Invoke from the window thread as usual; kept for source compatibility.
constexpr uint32 B_ASYNCHRONOUS_CONTROLS = 0x00080000;
constexpr uint32 B_QUIT_ON_WINDOW_CLOSE = 0x00100000;
// Ours: Escape asks the window to close (B_QUIT_REQUESTED), as its close box does.
constexpr uint32 B_CLOSE_ON_ESCAPE = 0x00400000;

// Workspaces. This system has one desktop; the value is kept and reported, nothing more.
constexpr uint32 B_CURRENT_WORKSPACE = 0;
constexpr uint32 B_ALL_WORKSPACES = 0xffffffff;

// Resizing modes. Each edge of a view follows one edge of its parent, or the parent's centre,
// when the parent is resized; the horizontal and vertical halves combine with |.
namespace interface_detail {
enum follow_anchor : uint32 {
    kAnchorNone = 0,
    kAnchorStart = 1,
    kAnchorEnd = 2,
    kAnchorCenter = 3
};
constexpr uint32 FollowRule(uint32 left, uint32 top, uint32 right, uint32 bottom) {
    return (left << 12) | (top << 8) | (right << 4) | bottom;
}
}  // namespace interface_detail

constexpr uint32 B_FOLLOW_NONE = 0;
constexpr uint32 B_FOLLOW_LEFT = interface_detail::FollowRule(1, 0, 1, 0);
constexpr uint32 B_FOLLOW_RIGHT = interface_detail::FollowRule(2, 0, 2, 0);
constexpr uint32 B_FOLLOW_LEFT_RIGHT = interface_detail::FollowRule(1, 0, 2, 0);
constexpr uint32 B_FOLLOW_H_CENTER = interface_detail::FollowRule(3, 0, 3, 0);
constexpr uint32 B_FOLLOW_TOP = interface_detail::FollowRule(0, 1, 0, 1);
constexpr uint32 B_FOLLOW_BOTTOM = interface_detail::FollowRule(0, 2, 0, 2);
constexpr uint32 B_FOLLOW_TOP_BOTTOM = interface_detail::FollowRule(0, 1, 0, 2);
constexpr uint32 B_FOLLOW_V_CENTER = interface_detail::FollowRule(0, 3, 0, 3);
constexpr uint32 B_FOLLOW_ALL_SIDES = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM;
constexpr uint32 B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES;

// View flags (the high bits; the resizing mode has the low 16).
constexpr uint32 B_FULL_UPDATE_ON_RESIZE = 0x80000000u;
constexpr uint32 B_WILL_DRAW = 0x20000000u;
constexpr uint32 B_PULSE_NEEDED = 0x10000000u;
constexpr uint32 B_NAVIGABLE_JUMP = 0x08000000u;
constexpr uint32 B_FRAME_EVENTS = 0x04000000u;
constexpr uint32 B_NAVIGABLE = 0x02000000u;
constexpr uint32 B_SUBPIXEL_PRECISE = 0x01000000u;
constexpr uint32 B_DRAW_ON_CHILDREN = 0x00800000u;

// Drawing modes that the views honour: B_OP_COPY paints every pixel of a shape, text or bitmap;
// B_OP_OVER leaves the background where a pattern's low colour or a bitmap's transparent pixels
// fall.
enum drawing_mode {
    B_OP_COPY = 0,
    B_OP_OVER = 1,
    B_OP_ERASE = 2,
    B_OP_INVERT = 3,
    B_OP_ADD = 4,
    B_OP_SUBTRACT = 5,
    B_OP_BLEND = 6,
    B_OP_MIN = 7,
    B_OP_MAX = 8,
    B_OP_SELECT = 9,
    B_OP_ALPHA = 10,
};

// An 8 x 8 two-colour pattern: a set bit paints the high colour, a clear bit the low colour.
struct pattern {
    uint8 data[8];
    constexpr bool operator==(const pattern& other) const = default;
};

constexpr pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
constexpr pattern B_SOLID_LOW = {{0, 0, 0, 0, 0, 0, 0, 0}};
// Alternating pixels: a dotted line, a checkerboard fill.
constexpr pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};

enum alignment { B_ALIGN_LEFT = 0, B_ALIGN_RIGHT = 1, B_ALIGN_CENTER = 2 };
enum vertical_alignment { B_ALIGN_TOP = 0x10, B_ALIGN_MIDDLE = 0x20, B_ALIGN_BOTTOM = 0x30 };
enum orientation { B_HORIZONTAL = 0, B_VERTICAL = 1 };
enum border_style { B_PLAIN_BORDER = 0, B_FANCY_BORDER = 1, B_NO_BORDER = 2 };

// Mouse buttons, as GetMouse and B_MOUSE_DOWN report them.
constexpr uint32 B_PRIMARY_MOUSE_BUTTON = 0x01;
constexpr uint32 B_SECONDARY_MOUSE_BUTTON = 0x02;
constexpr uint32 B_TERTIARY_MOUSE_BUTTON = 0x04;

// Modifier keys. The command key of this API is the Control key here.
constexpr uint32 B_SHIFT_KEY = 0x00000001;
constexpr uint32 B_COMMAND_KEY = 0x00000002;
constexpr uint32 B_CONTROL_KEY = 0x00000004;
constexpr uint32 B_OPTION_KEY = 0x00000040;

// Keys as B_KEY_DOWN reports them in "byte".
constexpr char B_ENTER = '\n';
constexpr char B_ESCAPE = 0x1b;
constexpr char B_TAB = '\t';
constexpr char B_BACKSPACE = 0x08;
constexpr char B_LEFT_ARROW = 0x1c;
constexpr char B_RIGHT_ARROW = 0x1d;
constexpr char B_UP_ARROW = 0x1e;
constexpr char B_DOWN_ARROW = 0x1f;

// Control values.
constexpr int32 B_CONTROL_OFF = 0;
constexpr int32 B_CONTROL_ON = 1;

// The view colour that paints nothing: the parent shows through.
constexpr rgb_color B_TRANSPARENT_COLOR = {255, 0, 255, 0};

// The one screen of this system.
struct screen_id {
    int32 id;
};
constexpr screen_id B_MAIN_SCREEN_ID = {0};

// View bitmap options (SetViewBitmap).
constexpr uint32 B_TILE_BITMAP_X = 0x00000001;
constexpr uint32 B_TILE_BITMAP_Y = 0x00000002;
constexpr uint32 B_TILE_BITMAP = B_TILE_BITMAP_X | B_TILE_BITMAP_Y;

// Mouse transits (MouseMoved).
enum { B_ENTERED_VIEW = 0, B_INSIDE_VIEW = 1, B_EXITED_VIEW = 2, B_OUTSIDE_VIEW = 3 };
