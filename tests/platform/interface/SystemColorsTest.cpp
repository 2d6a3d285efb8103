#include <gtest/gtest.h>

#include "BBitmap.h"

// Every 15-bit colour maps to the nearest entry of the map (the lowest index among equals), as
// a search of the whole map finds it.
TEST(SystemColors, IndexMapHoldsTheNearestColourOfTheMap) {
    const color_map* map = system_colors();
    for (int rgb = 0; rgb < 32768; ++rgb) {
        int red = ((rgb >> 10) & 31) * 255 / 31;
        int green = ((rgb >> 5) & 31) * 255 / 31;
        int blue = (rgb & 31) * 255 / 31;
        int best = 0, bestDistance = 1 << 30;
        for (int j = 0; j < 255; ++j) {
            rgb_color d = map->color_list[j];
            int distance = (d.red - red) * (d.red - red) + (d.green - green) * (d.green - green) +
                           (d.blue - blue) * (d.blue - blue);
            if (distance < bestDistance) best = j, bestDistance = distance;
        }
        ASSERT_EQ(map->index_map[rgb], best) << "15-bit colour " << rgb;
    }
}
