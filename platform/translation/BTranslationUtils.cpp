#include "BTranslationUtils.h"

#include <png.h>

#include <QImage>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "BBitmap.h"

namespace {

struct Resources {
    std::mutex mutex;
    std::map<std::pair<type_code, int32>, std::vector<uint8>> images;
};

Resources& TheResources() {
    static Resources* resources = new Resources;
    return *resources;
}

}  // namespace

status_t BTranslationUtils::AddResource(type_code type, int32 id, const void* data, size_t size) {
    if (data == nullptr || size == 0) return B_BAD_VALUE;
    const auto* bytes = static_cast<const uint8*>(data);
    Resources& resources = TheResources();
    std::lock_guard lock(resources.mutex);
    resources.images[{type, id}].assign(bytes, bytes + size);
    return B_OK;
}

BBitmap* BTranslationUtils::GetBitmap(type_code type, int32 id) {
    std::vector<uint8> bytes;
    {
        Resources& resources = TheResources();
        std::lock_guard lock(resources.mutex);
        auto found = resources.images.find({type, id});
        if (found == resources.images.end()) return nullptr;
        bytes = found->second;
    }
    return DecodeBitmap(bytes.data(), bytes.size());
}

namespace {

// A dimension no program image comes near; it bounds what hostile bytes can make us allocate.
constexpr png_uint_32 kLargestSide = 16384;

BBitmap* DecodeWithQt(const void* data, size_t size) {
    // The pixels come out as 32-bit words (0xAARRGGBB, which is blue, green, red, alpha in
    // memory).
    QImage image = QImage::fromData(static_cast<const uchar*>(data), int(size));
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return nullptr;
    image = image.convertToFormat(QImage::Format_ARGB32);
    auto bitmap = std::make_unique<BBitmap>(
        BRect(0, 0, float(image.width() - 1), float(image.height() - 1)), B_RGBA32);
    if (!bitmap->IsValid()) return nullptr;
    for (int y = 0; y < image.height(); ++y)
        memcpy(static_cast<uint8*>(bitmap->Bits()) + size_t(y) * size_t(bitmap->BytesPerRow()),
               image.constScanLine(y), size_t(image.width()) * 4);
    return bitmap.release();
}

// libpng directly: Qt's readers look through every installed image plug-in on their first use,
// some milliseconds of start-up for the program's icons.
BBitmap* DecodePng(const void* data, size_t size) {
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return nullptr;
    // libpng's simple reader takes 16-bit channels for linear light and would brighten them;
    // Qt's reader only narrows them, as the image's maker meant.
    if (image.format & PNG_FORMAT_FLAG_LINEAR) {
        png_image_free(&image);
        return DecodeWithQt(data, size);
    }
    if (image.width == 0 || image.height == 0 || image.width > kLargestSide ||
        image.height > kLargestSide) {
        png_image_free(&image);
        return nullptr;
    }
    // Blue, green, red, alpha in memory: the 0xAARRGGBB words of a B_RGBA32 bitmap.
    image.format = PNG_FORMAT_BGRA;
    auto bitmap = std::make_unique<BBitmap>(
        BRect(0, 0, float(image.width - 1), float(image.height - 1)), B_RGBA32);
    if (!bitmap->IsValid()) {
        png_image_free(&image);
        return nullptr;
    }
    // On failure libpng frees what it holds itself.
    if (!png_image_finish_read(&image, nullptr, bitmap->Bits(), bitmap->BytesPerRow(), nullptr))
        return nullptr;
    return bitmap.release();
}

}  // namespace

// Decoded on the calling thread: libpng and Qt's image readers are reentrant and need no GUI.
BBitmap* BTranslationUtils::DecodeBitmap(const void* data, size_t size) {
    if (data == nullptr || size == 0 || size > size_t(INT32_MAX)) return nullptr;
    constexpr size_t kSignatureSize = 8;
    if (size >= kSignatureSize &&
        png_sig_cmp(static_cast<png_const_bytep>(data), 0, kSignatureSize) == 0)
        return DecodePng(data, size);
    return DecodeWithQt(data, size);
}
