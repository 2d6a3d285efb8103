/*
 * Loads the PNG image numbered 125 at construction and sets it as the background on attach.
 * FrameResized gets called because the constructor asks for B_FRAME_EVENTS; it invalidates the
 * whole view, not just the newly exposed strip.
 */
#include "DLLogoView.h"

#include "BTranslationUtils.h"

namespace {
constexpr type_code kPngType = FourCC("PNG ");
constexpr int32 kLogoId = 125;
}  // namespace

DLLogoView::DLLogoView(BRect frame)
    : BView(frame, "View", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE),
      fLogo(BTranslationUtils::GetBitmap(kPngType, kLogoId)) {
    SetDrawingMode(B_OP_OVER);
}

DLLogoView::~DLLogoView() = default;

// The logo is stretched over the whole view, whatever its size.
void DLLogoView::AttachedToWindow() {
    SetDrawingMode(B_OP_OVER);
    if (fLogo) SetViewBitmap(fLogo.get(), B_FOLLOW_ALL_SIDES, 0);
}

void DLLogoView::FrameResized(float, float) { Invalidate(Bounds()); }
