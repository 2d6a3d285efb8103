/*
 * Builds the rows of a friends list and paints each one: background, then the tick if the row is
 * mutual, then the name. Rows start without a tick when made in bulk, and SetMutual later switches
 * the flag and the spoken text together. The tick bitmap and the colours are shared by every row,
 * so a row holds little beyond its own strings.
 */
#include "FriendListItem.h"

#include "BView.h"

namespace {

// The tick's colours: a green stroke (index 62), its black outline and transparent pixels.
constexpr uint8 T = B_TRANSPARENT_MAGIC_CMAP8;
constexpr uint8 K = 0;
constexpr uint8 G = 62;

// The same for every row, so no row keeps a copy.
constexpr RowColors kColors;

}  // namespace

const uint8 FriendListItem::trueIconBits[256] = {
    T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T,  //
    T, T, T, T, T, T, T, T, T, T, T, T, K, K, K, K,  //
    T, T, T, T, T, T, T, T, T, T, T, K, K, G, G, K,  //
    T, T, T, T, T, T, T, T, T, T, T, K, G, G, G, K,  //
    T, T, T, T, T, T, T, T, T, T, K, K, G, G, K, K,  //
    T, T, T, T, T, T, T, T, T, T, K, G, G, G, K, T,  //
    T, T, T, T, T, T, T, T, T, K, K, G, G, K, K, T,  //
    K, K, K, K, T, T, T, T, K, K, G, G, K, K, T, T,  //
    K, G, G, K, K, T, T, T, K, G, G, G, K, T, T, T,  //
    K, G, G, G, K, K, T, K, K, G, G, K, K, T, T, T,  //
    K, K, G, G, G, K, K, K, G, G, K, K, T, T, T, T,  //
    T, K, K, G, G, G, K, G, G, G, K, T, T, T, T, T,  //
    T, T, K, K, G, G, G, G, G, K, K, T, T, T, T, T,  //
    T, T, T, K, K, G, G, G, G, K, T, T, T, T, T, T,  //
    T, T, T, T, K, K, G, G, K, K, T, T, T, T, T, T,  //
    T, T, T, T, T, K, K, K, K, T, T, T, T, T, T, T,  //
};

FriendListItem::FriendListItem(std::string_view name, bool mutual)
    : BListItem(0, true), fMutual(false), fName(name) {
    // Called in the body because it builds its text from fName, which must already be constructed.
    SetMutual(mutual);
}

FriendListItem::~FriendListItem() = default;

// The views need to stay valid only during this call, since each row copies its name.
FriendRows MakeFriendRows(const std::vector<std::string_view>& names) {
    FriendRows rows;
    rows.reserve(names.size());
    for (const std::string_view name : names)
        rows.push_back(std::make_unique<FriendListItem>(name, false));
    return rows;
}

const BBitmap& FriendListItem::_Tick() {
    // Built on the first call that needs it; C++ runs this initialiser once even if threads race
    // to it.
    static const BBitmap tick = [] {
        BBitmap made(BRect(0, 0, 15, 15), B_CMAP8);
        // BRect edges are inclusive, so 0 to 15 is 16 pixels; at one byte each, 16 rows make the
        // 256 bytes copied here.
        made.SetBits(trueIconBits, sizeof(trueIconBits), 0, B_CMAP8);
        return made;
    }();
    return tick;
}

void FriendListItem::SetMutual(bool mutual) {
    fMutual = mutual;
    // Swapping with an empty string gives up the heap buffer, which clear() could keep. Either
    // branch may invalidate a pointer AccessibleText returned earlier.
    if (mutual)
        fMutualText = fName + ", mutual friend";
    else
        std::string().swap(fMutualText);
}

// Runs in the window thread, inside the list's Draw.
void FriendListItem::DrawItem(BView* owner, BRect frame, bool complete) {
    // Goes first: it would paint over the tick, and it sets the font the name is drawn in.
    DrawRowBackground(owner, frame, IsSelected(), complete, kColors);
    if (fMutual) {
        // A square as wide as the row is high: with right 300, top 20 and bottom 35, left is 285.
        // Other heights scale the tick.
        const BRect square(frame.right - (frame.bottom - frame.top), frame.top, frame.right,
                           frame.bottom);
        owner->DrawBitmap(&_Tick(), square);
    }
    DrawRowText(owner, frame, fName.c_str(), IsSelected(), kColors);
}
