#include "BTranslationUtils.h"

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

BBitmap* BTranslationUtils::DecodeBitmap(const void* data, size_t size) {
    if (data == nullptr || size == 0 || size > size_t(INT32_MAX)) return nullptr;
    // Decoded on the calling thread: Qt's image readers are reentrant and need no GUI. The
    // pixels come out as 32-bit words (0xAARRGGBB, which is blue, green, red, alpha in memory).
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
