#include "ViewGeometry.h"

#include "InterfaceDefs.h"

namespace {

using namespace interface_detail;

// An edge's new place: anchored at the start, it stays; at the end, it moves by the whole
// growth; at the centre, by half of it.
float FollowEdge(float edge, uint32 anchor, float growth) {
    switch (anchor) {
        case kAnchorEnd:
            return edge + growth;
        case kAnchorCenter:
            return edge + growth / 2;
        default:
            return edge;
    }
}

}  // namespace

BRect FollowResize(BRect rect, uint32 resizingMode, float dw, float dh) {
    uint32 left = (resizingMode >> 12) & 0xf, top = (resizingMode >> 8) & 0xf;
    uint32 right = (resizingMode >> 4) & 0xf, bottom = resizingMode & 0xf;
    // A half left unset follows the left or the top, as B_FOLLOW_NONE does.
    if (left == kAnchorNone && right == kAnchorNone) left = right = kAnchorStart;
    if (top == kAnchorNone && bottom == kAnchorNone) top = bottom = kAnchorStart;
    float width = rect.Width(), height = rect.Height();
    BRect result;
    result.left = FollowEdge(rect.left, left, dw);
    result.right = right == kAnchorNone ? result.left + width : FollowEdge(rect.right, right, dw);
    result.top = FollowEdge(rect.top, top, dh);
    result.bottom =
        bottom == kAnchorNone ? result.top + height : FollowEdge(rect.bottom, bottom, dh);
    return result;
}
