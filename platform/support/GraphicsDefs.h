// Colours and drawing constants shared by views, bitmaps and messages.
#pragma once

#include "SupportDefs.h"

struct rgb_color {
    uint8 red = 0;
    uint8 green = 0;
    uint8 blue = 0;
    uint8 alpha = 255;

    constexpr bool operator==(const rgb_color& other) const = default;
};

constexpr rgb_color make_color(uint8 r, uint8 g, uint8 b, uint8 a = 255) { return {r, g, b, a}; }

// Pixel layouts of bitmaps. B_RGB32 and B_RGBA32 hold each pixel as the bytes blue, green,
// red, alpha; B_CMAP8 holds one index into the system colour map per pixel. Rows are padded to
// a multiple of four bytes.
enum color_space {
    B_NO_COLOR_SPACE = 0x0000,
    B_RGB32 = 0x0008,
    B_RGBA32 = 0x2008,
    B_CMAP8 = 0x0004,
    B_GRAY8 = 0x0002,
};

// The index of a B_CMAP8 pixel that shows nothing.
constexpr uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;
// A B_RGB32 pixel of this colour shows nothing.
constexpr rgb_color B_TRANSPARENT_MAGIC_RGBA32 = {255, 0, 255, 0};

// The system colour map that B_CMAP8 indexes: color_list by index, and index_map from a
// 15-bit colour (5 bits each of red, green, blue, red highest) to the nearest index.
struct color_map {
    int32 id;
    rgb_color color_list[256];
    uint8 inversion_map[256];
    uint8 index_map[32768];
};
