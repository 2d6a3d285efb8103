/*
 * Stores an image as rows of bytes and converts it between palette, grey and 32-bit layouts. The
 * constructor works out the row length and a status; a bitmap that fails there has no bits, so
 * SetBits and _Pixels check the status first. SetBits writes into the byte store, directly or
 * through the system colour map, and _Pixels turns the store into a fresh ARGB copy that shares
 * nothing with the bitmap. The colour map is built on first use and shared by all bitmaps.
 */
#include "BBitmap.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "BitmapPixels.h"
#include "InterfaceDefs.h"

namespace {

color_map MakeSystemColors() {
    color_map map{};
    map.id = 0;
    int index = 0;
    // 0..215: the 6 x 6 x 6 cube, red slowest.
    for (int red = 0; red < 6; ++red)
        for (int green = 0; green < 6; ++green)
            for (int blue = 0; blue < 6; ++blue)
                map.color_list[index++] =
                    make_color(uint8(red * 51), uint8(green * 51), uint8(blue * 51));
    // 216..254: greys between the cube's steps, dark to light.
    for (int grey = 1; index < 255; ++grey) {
        uint8 level = uint8(grey * 255 / 40);
        map.color_list[index++] = make_color(level, level, level);
    }
    map.color_list[B_TRANSPARENT_MAGIC_CMAP8] = B_TRANSPARENT_MAGIC_RGBA32;
    // For each entry, the nearest colour to its complement among 0..254; the strict comparison
    // keeps the lowest index on a tie. Index 0 (black) gives 215 (white). Index 255 is left out of
    // the search and maps to itself, so transparent stays transparent when inverted.
    for (int i = 0; i < 256; ++i) {
        rgb_color c = map.color_list[i];
        rgb_color inverse =
            make_color(uint8(255 - c.red), uint8(255 - c.green), uint8(255 - c.blue));
        int best = 0, bestDistance = 1 << 30;
        for (int j = 0; j < 255; ++j) {
            rgb_color d = map.color_list[j];
            int distance = (d.red - inverse.red) * (d.red - inverse.red) +
                           (d.green - inverse.green) * (d.green - inverse.green) +
                           (d.blue - inverse.blue) * (d.blue - inverse.blue);
            if (distance < bestDistance) best = j, bestDistance = distance;
        }
        map.inversion_map[i] = uint8(i == B_TRANSPARENT_MAGIC_CMAP8 ? i : best);
    }
    // The nearest colour of the map for each 15-bit colour. Distances in the cube are separable,
    // so its nearest entry is each channel rounded to the cube's steps; only the greys are
    // searched. Ties go to the lower index, the cube's before the greys'.
    for (int rgb = 0; rgb < 32768; ++rgb) {
        // Spreads five bits over 0..255, so that 0 stays 0 and 31 becomes 255; 16 becomes 131.
        int red = ((rgb >> 10) & 31) * 255 / 31;
        int green = ((rgb >> 5) & 31) * 255 / 31;
        int blue = (rgb & 31) * 255 / 31;
        // Adding 25, half a step, before dividing by 51 rounds to the nearest cube step. For 16 in
        // all three channels, 131 rounds to step 3 (153), giving index 3 * 36 + 3 * 6 + 3 = 129 at
        // distance 3 * 22 * 22 = 1452. The search below then finds grey 133 at index 236, at
        // distance 12, and takes that instead.
        int best = ((red + 25) / 51) * 36 + ((green + 25) / 51) * 6 + (blue + 25) / 51;
        auto distanceTo = [&](int j) {
            rgb_color d = map.color_list[j];
            return (d.red - red) * (d.red - red) + (d.green - green) * (d.green - green) +
                   (d.blue - blue) * (d.blue - blue);
        };
        int bestDistance = distanceTo(best);
        for (int j = 216; j < 255; ++j) {
            int distance = distanceTo(j);
            if (distance < bestDistance) best = j, bestDistance = distance;
        }
        map.index_map[rgb] = uint8(best);
    }
    return map;
}

// Zero marks a colour space that bitmaps do not support; the constructor turns it into
// B_BAD_VALUE.
int32 BytesPerPixel(color_space space) {
    switch (space) {
        case B_RGB32:
        case B_RGBA32:
            return 4;
        case B_CMAP8:
        case B_GRAY8:
            return 1;
        default:
            return 0;
    }
}

}  // namespace

// The static's initialisation runs once even when several threads call first. The map is never
// deleted, so the pointer stays good until the process ends.
const color_map* system_colors() {
    static const color_map* map = new color_map(MakeSystemColors());
    return map;
}

BBitmap::BBitmap(BRect bounds, color_space colorSpace, bool, bool)
    : fBounds(bounds), fColorSpace(colorSpace) {
    int32 bytesPerPixel = BytesPerPixel(colorSpace);
    if (!bounds.IsValid() || bytesPerPixel == 0) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    int64 width = bounds.IntegerWidth() + 1;
    int64 height = bounds.IntegerHeight() + 1;
    // At most 2^26 pixels. Even at four bytes each, or one byte padded to a four-byte row, that is
    // 2^28 bytes, so the int32 lengths and offsets used elsewhere can hold it. The product is
    // taken in 64 bits so that it cannot wrap before the test.
    if (width * height > (int64(1) << 26)) {
        fInitStatus = B_NO_MEMORY;
        return;
    }
    // Rows are padded to a multiple of four bytes: five B_CMAP8 pixels take 8 bytes. Code that
    // walks the bits must step by BytesPerRow, not by the width.
    fBytesPerRow = int32((width * bytesPerPixel + 3) / 4 * 4);
    fBits.assign(size_t(fBytesPerRow * height), 0);
    fInitStatus = B_OK;
}

BBitmap::BBitmap(const BBitmap& other) = default;
BBitmap& BBitmap::operator=(const BBitmap& other) = default;
BBitmap::~BBitmap() = default;

status_t BBitmap::InitCheck() const { return fInitStatus; }
bool BBitmap::IsValid() const { return fInitStatus == B_OK; }
BRect BBitmap::Bounds() const { return fBounds; }
color_space BBitmap::ColorSpace() const { return fColorSpace; }
void* BBitmap::Bits() { return fBits.empty() ? nullptr : fBits.data(); }
const void* BBitmap::Bits() const { return fBits.empty() ? nullptr : fBits.data(); }
int32 BBitmap::BitsLength() const { return int32(fBits.size()); }
int32 BBitmap::BytesPerRow() const { return fBytesPerRow; }

void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space colorSpace) {
    if (!IsValid() || data == nullptr || length <= 0 || offset < 0) return;
    const auto* source = static_cast<const uint8*>(data);
    int32 total = BitsLength();
    // The two 32-bit spaces differ only in how _Pixels reads the fourth byte, so their data is
    // copied unchanged.
    bool sameLayout = colorSpace == fColorSpace ||
                      (BytesPerPixel(colorSpace) == 4 && BytesPerPixel(fColorSpace) == 4);
    if (sameLayout) {
        if (offset >= total) return;
        // Comparing with total - offset, already known to be positive, avoids the overflow that
        // offset + length could cause.
        memcpy(fBits.data() + offset, source, size_t(std::min(length, total - offset)));
        return;
    }
    // Any other pair of spaces is ignored and the bits stay as they were.
    if (colorSpace != B_CMAP8 || BytesPerPixel(fColorSpace) != 4) return;
    // One index per pixel, in row order, through the system colour map.
    const color_map* map = system_colors();
    int32 width = fBounds.IntegerWidth() + 1;
    // The offset counts bytes of the bitmap, not of the source, hence the division. With a width
    // of 10, offset 48 is pixel 12: row 1, column 2, byte 1 * 40 + 8 = 48.
    int32 pixel = offset / 4;
    for (int32 i = 0; i < length; ++i, ++pixel) {
        int32 row = pixel / width, column = pixel % width;
        int32 at = row * fBytesPerRow + column * 4;
        if (at + 4 > total) break;
        rgb_color color = map->color_list[source[i]];
        // A 32-bit pixel lies in memory as blue, green, red, alpha; _Pixels reads it back in the
        // same order.
        fBits[size_t(at)] = color.blue;
        fBits[size_t(at) + 1] = color.green;
        fBits[size_t(at) + 2] = color.red;
        fBits[size_t(at) + 3] = color.alpha;
    }
}

std::shared_ptr<const BitmapPixels> BBitmap::_Pixels() const {
    auto pixels = std::make_shared<BitmapPixels>();
    // A failed bitmap still yields an object, never null, but nothing is filled in.
    if (!IsValid()) return pixels;
    pixels->width = fBounds.IntegerWidth() + 1;
    pixels->height = fBounds.IntegerHeight() + 1;
    pixels->argb.resize(size_t(pixels->width) * size_t(pixels->height));
    const color_map* map = fColorSpace == B_CMAP8 ? system_colors() : nullptr;
    for (int32 y = 0; y < pixels->height; ++y) {
        const uint8* row = fBits.data() + size_t(y) * size_t(fBytesPerRow);
        uint32* out = pixels->argb.data() + size_t(y) * size_t(pixels->width);
        for (int32 x = 0; x < pixels->width; ++x) {
            rgb_color c;
            switch (fColorSpace) {
                case B_CMAP8:
                    c = map->color_list[row[x]];
                    break;
                case B_GRAY8:
                    c = make_color(row[x], row[x], row[x]);
                    break;
                // The fourth byte of B_RGB32 is not read. A pixel is opaque unless its colour is
                // the transparent magic one, which is also what SetBits writes here for index 255.
                case B_RGB32:
                    c = make_color(row[4 * x + 2], row[4 * x + 1], row[4 * x], 255);
                    if (c.red == B_TRANSPARENT_MAGIC_RGBA32.red &&
                        c.green == B_TRANSPARENT_MAGIC_RGBA32.green &&
                        c.blue == B_TRANSPARENT_MAGIC_RGBA32.blue)
                        c.alpha = 0;
                    break;
                // Only B_RGBA32 gets here, since the constructor refuses the other spaces. Its
                // alpha is taken as stored, with no test for the magic colour.
                default:
                    c = make_color(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]);
                    break;
            }
            // Widening to uint32 first keeps the alpha shift out of the sign bit. Opaque red
            // becomes 0xFFFF0000.
            out[x] = (uint32(c.alpha) << 24) | (uint32(c.red) << 16) | (uint32(c.green) << 8) |
                     uint32(c.blue);
        }
    }
    return pixels;
}
