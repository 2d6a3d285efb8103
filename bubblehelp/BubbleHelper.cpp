#include "BubbleHelper.h"

#include <algorithm>

BubbleHelper::BubbleHelper() = default;

BubbleHelper::~BubbleHelper() = default;

void BubbleHelper::SetHelp(BView* view, const char* text) {
    if (view == nullptr) return;
    std::lock_guard lock(fLock);
    std::erase_if(fEntries, [view](const Entry& entry) { return entry.view == view; });
    if (text != nullptr) fEntries.push_back({view, text});
}

const char* BubbleHelper::GetHelp(BView* view) {
    std::lock_guard lock(fLock);
    auto found = std::find_if(fEntries.begin(), fEntries.end(),
                              [view](const Entry& entry) { return entry.view == view; });
    return found == fEntries.end() ? nullptr : found->text.c_str();
}

void BubbleHelper::EnableHelp(bool enable) {
    std::lock_guard lock(fLock);
    fEnabled = enable;
}

bool BubbleHelper::IsEnabled() {
    std::lock_guard lock(fLock);
    return fEnabled;
}
