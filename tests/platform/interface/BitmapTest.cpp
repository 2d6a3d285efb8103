/*
 * Tests pixel data from raw bytes to decoded images, then the rectangle arithmetic of BRegion and
 * BScreen. The decoding tests build a QImage, have Encode turn it into file bytes, pass these
 * through BTranslationUtils and compare single pixels by way of PixelAt. Coordinates follow BRect,
 * whose right and bottom edges are the last pixels inside: a 33 pixel wide image has bounds from 0
 * to 32.
 */
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <memory>

#include "BBitmap.h"
#include "BRegion.h"
#include "BScreen.h"
#include "BTranslationUtils.h"
#include "GuiThread.h"
#include "InterfaceTestSupport.h"

namespace {

// For B_RGBA32 bitmaps only, as it assumes four bytes a pixel, blue first: pixel (1, 0) takes red,
// green, blue and alpha from bytes 6, 5, 4 and 7. The caller keeps x and y inside the bitmap.
rgb_color PixelAt(const BBitmap& bitmap, int x, int y) {
    const auto* row = static_cast<const uint8*>(bitmap.Bits()) + y * bitmap.BytesPerRow();
    return make_color(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]);
}

// The encoding runs on the GUI thread and the caller waits for its bytes, so the image can be
// captured by reference.
std::vector<uint8> Encode(const QImage& image, const char* format) {
    return GuiThread::Call([&image, format] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return std::vector<uint8>(bytes.begin(), bytes.end());
    });
}

std::vector<uint8> MakePng(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    image.setPixel(width - 1, height - 1, qRgba(0, 0, 0, 0));
    return Encode(image, "PNG");
}

// Two pixels: colour at (0, 0), and a half-transparent one at (1, 0) where the kind has alpha.
struct ImageCase {
    const char* what;
    QImage::Format format;
    const char* encoding;
    rgb_color first;
    rgb_color second;
};

}  // namespace

TEST(Bitmap, Cmap8IndexesGoThroughTheSystemColourMap) {
    const color_map* map = system_colors();
    EXPECT_EQ(map->color_list[0], make_color(0, 0, 0));
    EXPECT_EQ(map->color_list[215], make_color(255, 255, 255));
    EXPECT_EQ(map->color_list[B_TRANSPARENT_MAGIC_CMAP8].alpha, 0);
    // Six levels a channel make 216 cube colours, 0 to 215, with red counting in steps of 36: pure
    // red is 5 * 36 = 180 and white 180 + 30 + 5 = 215. The 15-bit key holds red in its top five
    // bits.
    EXPECT_EQ(map->index_map[0x7fff], 215);    // white, 15-bit
    EXPECT_EQ(map->index_map[31 << 10], 180);  // pure red: the cube's (5, 0, 0)

    // A 16 x 16 icon from 256 index bytes, into an RGBA bitmap.
    uint8 indexes[256];
    for (int i = 0; i < 256; ++i) indexes[i] = uint8(i);
    BBitmap rgba(BRect(0, 0, 15, 15), B_RGBA32);
    // SetBits converts between colour spaces here. Pixel (x, y) takes index 16 * y + x, so (15,
    // 15) gets 255 and (4, 13) gets 212.
    rgba.SetBits(indexes, 256, 0, B_CMAP8);
    EXPECT_EQ(PixelAt(rgba, 5, 0), map->color_list[5]);
    EXPECT_EQ(PixelAt(rgba, 15, 15).alpha, 0);  // index 255, transparent
    EXPECT_EQ(PixelAt(rgba, 4, 13), map->color_list[13 * 16 + 4]);

    // Kept as indexes in a CMAP8 bitmap; too much data is cut off, not written past the end.
    BBitmap cmap(BRect(0, 0, 15, 15), B_CMAP8);
    EXPECT_EQ(cmap.BitsLength(), 256);
    uint8 tooMuch[300] = {};
    tooMuch[0] = 42;
    cmap.SetBits(tooMuch, sizeof(tooMuch), 0, B_CMAP8);
    EXPECT_EQ(static_cast<const uint8*>(cmap.Bits())[0], 42);

    EXPECT_EQ(BBitmap(BRect(0, 0, -1, 5), B_RGBA32).InitCheck(), B_BAD_VALUE);
    // Rows are padded to a multiple of four bytes: 33 indexes take 36, while 33 RGBA pixels take
    // 132 and need no padding.
    EXPECT_EQ(BBitmap(BRect(0, 0, 32, 32), B_RGBA32).BytesPerRow(), 33 * 4);
    EXPECT_EQ(BBitmap(BRect(0, 0, 32, 32), B_CMAP8).BytesPerRow(), 36);
}

TEST(TranslationUtils, GetBitmapDecodesARegisteredImage) {
    std::vector<uint8> png = MakePng(33, 33);
    ASSERT_EQ(BTranslationUtils::AddResource(FourCC("PNG "), 126, png.data(), png.size()), B_OK);
    std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(FourCC("PNG "), 126));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 32, 32));
    EXPECT_EQ(bitmap->ColorSpace(), B_RGBA32);
    EXPECT_EQ(PixelAt(*bitmap, 0, 0), make_color(10, 20, 30, 255));
    EXPECT_EQ(PixelAt(*bitmap, 32, 32).alpha, 0);

    EXPECT_EQ(BTranslationUtils::GetBitmap(FourCC("PNG "), 999), nullptr);
    EXPECT_EQ(BTranslationUtils::GetBitmap(FourCC("JPEG"), 126), nullptr);
    const char garbage[] = "\x89PNG but not really";
    // Registering does not look at the contents: the garbage is accepted here and only fails when
    // GetBitmap decodes it. Empty data is refused at once.
    ASSERT_EQ(BTranslationUtils::AddResource(FourCC("PNG "), 7, garbage, sizeof(garbage)), B_OK);
    EXPECT_EQ(BTranslationUtils::GetBitmap(FourCC("PNG "), 7), nullptr);
    EXPECT_EQ(BTranslationUtils::AddResource(FourCC("PNG "), 8, nullptr, 0), B_BAD_VALUE);
}

TEST(TranslationUtils, DecodingNeedsNoGuiThread) {
    // The PNG has to be made before the hold, because Encode itself waits for the GUI thread.
    std::vector<uint8> png = MakePng(20, 10);
    std::unique_ptr<BBitmap> bitmap;
    {
        GuiThreadHold hold;
        bitmap.reset(BTranslationUtils::DecodeBitmap(png.data(), png.size()));
        EXPECT_TRUE(hold.Released());
    }
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 19, 9));
    EXPECT_EQ(PixelAt(*bitmap, 0, 0), make_color(10, 20, 30, 255));
}

TEST(TranslationUtils, DecodingKeepsEveryKindOfImageExact) {
    // Unequal red and blue make swapped channels show. The half-transparent (1, 2, 3) catches a
    // detour through premultiplied alpha: at alpha 128 a blue of 3 becomes 1 or 2 and comes back
    // as 2 or 4.
    const ImageCase cases[] = {
        {"PNG, colour with alpha", QImage::Format_ARGB32, "PNG", make_color(200, 100, 50, 255),
         make_color(1, 2, 3, 128)},
        {"PNG, grey", QImage::Format_Grayscale8, "PNG", make_color(77, 77, 77, 255),
         make_color(200, 200, 200, 255)},
        {"PNG, palette", QImage::Format_Indexed8, "PNG", make_color(0, 128, 255, 255),
         make_color(255, 0, 0, 255)},
        {"PNG, 16 bits a channel", QImage::Format_RGBA64, "PNG", make_color(10, 20, 30, 255),
         make_color(250, 240, 230, 64)},
        {"another format than PNG", QImage::Format_RGB32, "BMP", make_color(9, 8, 7, 255),
         make_color(90, 80, 70, 255)},
    };
    for (const ImageCase& c : cases) {
        QImage image(2, 1, c.format);
        auto qtColour = [](rgb_color colour) {
            return QColor(colour.red, colour.green, colour.blue, colour.alpha);
        };
        // Indexed images hold palette positions: the table must exist before the pixels, and
        // setPixel then takes an index, not a colour. setPixelColor does not work on them.
        if (c.format == QImage::Format_Indexed8) {
            image.setColorTable({qtColour(c.first).rgb(), qtColour(c.second).rgb()});
            image.setPixel(0, 0, 0);
            image.setPixel(1, 0, 1);
        } else {
            image.setPixelColor(0, 0, qtColour(c.first));
            image.setPixelColor(1, 0, qtColour(c.second));
        }
        std::vector<uint8> bytes = Encode(image, c.encoding);
        std::unique_ptr<BBitmap> bitmap(
            BTranslationUtils::DecodeBitmap(bytes.data(), bytes.size()));
        ASSERT_NE(bitmap, nullptr) << c.what;
        EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 1, 0)) << c.what;
        EXPECT_EQ(PixelAt(*bitmap, 0, 0), c.first) << c.what;
        EXPECT_EQ(PixelAt(*bitmap, 1, 0), c.second) << c.what;
    }
}

// Cut short, or with any byte changed, an image decodes to null or to a bitmap of its size, and
// never reads or writes out of bounds (the sanitizer builds check that).
TEST(TranslationUtils, DamagedPngIsRefusedOrDecodedWithinItsBytes) {
    std::vector<uint8> png = MakePng(5, 4);
    // Only the closing chunk (12 bytes) may go missing: every pixel is there before it.
    const size_t endChunk = png.size() - 12;
    // Starts at no bytes at all and stops one short of the whole file. From endChunk on, null and
    // a bitmap are both acceptable, but a bitmap must hold the right first pixel.
    for (size_t length = 0; length < png.size(); ++length) {
        std::vector<uint8> cut(png.begin(), png.begin() + ptrdiff_t(length));
        std::unique_ptr<BBitmap> bitmap(BTranslationUtils::DecodeBitmap(cut.data(), cut.size()));
        if (length < endChunk) {
            EXPECT_EQ(bitmap, nullptr) << "cut to " << length << " bytes";
        } else if (bitmap != nullptr) {
            EXPECT_EQ(PixelAt(*bitmap, 0, 0), make_color(10, 20, 30, 255));
        }
    }
    for (size_t at = 0; at < png.size(); ++at) {
        std::vector<uint8> flipped = png;
        // The mask is not zero, so the byte really changes. Pixels may come out different, but a
        // changed width or height must lead to refusal, never to a bitmap of another size.
        flipped[at] ^= 0x5a;
        std::unique_ptr<BBitmap> bitmap(
            BTranslationUtils::DecodeBitmap(flipped.data(), flipped.size()));
        if (bitmap != nullptr) {
            EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 4, 3)) << "byte " << at;
        }
    }
}

struct RegionCase {
    const char* what;
    BPoint point;
    bool inside;
};

TEST(Region, IncludeAndExcludeKeepWholePixels) {
    BRegion region(BRect(0, 0, 99, 49));
    region.Include(BRect(50, 40, 149, 79));
    region.Exclude(BRect(10, 10, 19, 19));
    const RegionCase cases[] = {
        {"first rectangle", BPoint(5, 5), true},
        {"right and bottom edges are inclusive", BPoint(99, 49), true},
        {"second rectangle", BPoint(149, 79), true},
        {"past the edge", BPoint(150, 79), false},
        {"in the hole", BPoint(15, 15), false},
        {"a fraction into the last pixel", BPoint(149.5f, 79.5f), true},
        {"outside both", BPoint(20, 70), false},
    };
    for (const RegionCase& c : cases) EXPECT_EQ(region.Contains(c.point), c.inside) << c.what;
    EXPECT_EQ(region.Frame(), BRect(0, 0, 149, 79));
    // The pieces do not overlap: their pixels add up to the union's.
    int pixels = 0;
    for (int32 i = 0; i < region.CountRects(); ++i)
        pixels += (region.RectAt(i).IntegerWidth() + 1) * (region.RectAt(i).IntegerHeight() + 1);
    // The rectangles hold 5000 and 4000 pixels, share 50 * 10 and lose the 100 of the hole, which
    // leaves 8400; overlapping pieces would count more.
    EXPECT_EQ(pixels, 100 * 50 + 100 * 40 - 50 * 10 - 100);

    // Columns 90 to 149 still reach row 0 through the first rectangle and row 79 through the
    // second, so only the frame's left edge moves.
    BRegion other(BRect(90, 0, 200, 200));
    region.IntersectWith(&other);
    EXPECT_EQ(region.Frame(), BRect(90, 0, 149, 79));
    region.MakeEmpty();
    EXPECT_FALSE(region.Frame().IsValid());
}

TEST(Screen, FrameIsTheScreenInclusive) {
    BScreen screen;
    ASSERT_TRUE(screen.IsValid());
    QRect geometry = GuiThread::Call([] { return QGuiApplication::primaryScreen()->geometry(); });
    // QRect counts a width where BRect names the last pixel, hence the - 1: 1024 by 768 ends at
    // (1023, 767).
    EXPECT_EQ(screen.Frame(), BRect(float(geometry.x()), float(geometry.y()),
                                    float(geometry.x() + geometry.width() - 1),
                                    float(geometry.y() + geometry.height() - 1)));
    EXPECT_EQ(screen.Frame(), BRect(0, 0, 1023, 767));  // the tests' offscreen screen
}
