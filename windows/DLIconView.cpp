/*
 * Loads the PNG image numbered 126 once, at construction, keeps it in fIcon, and makes it the
 * tiled background when the view joins a window.
 */
#include "DLIconView.h"

#include "BTranslationUtils.h"

namespace {
constexpr type_code kPngType = FourCC("PNG ");
constexpr int32 kIconId = 126;
}  // namespace

DLIconView::DLIconView(BRect frame)
    : BView(frame, "View", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE),
      fIcon(BTranslationUtils::GetBitmap(kPngType, kIconId)) {}

DLIconView::~DLIconView() = default;

void DLIconView::AttachedToWindow() {
    if (fIcon) SetViewBitmap(fIcon.get(), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_TILE_BITMAP);
}
