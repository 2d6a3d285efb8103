/*
 * Works on its own copy of a settings record in which mood n takes the fields mood_n_id and
 * mood_n_name. Append updates the mood fields at once but the counters only as members; Record
 * writes them into the copy, so the record to save is the one Record returns after the last
 * Append.
 */
#include "SavedMoods.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "MessageCodes.h"

namespace {

std::string Key(int32 index, const char* part) {
    return "mood_" + std::to_string(index) + "_" + part;
}

}  // namespace

SavedMoods::SavedMoods(const BMessage& record) : fRecord(record) {
    // Each counter falls back to 0 on its own. Without the count, Moods returns nothing even if
    // mood fields are there.
    if (fRecord.FindInt16("mood_count", &fCount) != B_OK) fCount = 0;
    if (fRecord.FindInt16("high_mood_id", &fHighId) != B_OK) fHighId = 0;
}

std::vector<Mood> SavedMoods::Moods() const {
    std::vector<Mood> moods;
    for (int32 i = 1; i <= fCount; i++) {
        std::string id, name;
        if (fRecord.FindString(Key(i, "id").c_str(), &id) == B_OK &&
            fRecord.FindString(Key(i, "name").c_str(), &name) == B_OK)
            moods.push_back({id, name});
    }
    return moods;
}

void SavedMoods::Append(const Mood& mood) {
    // The counters are 16 bits wide; a record that is full takes no more.
    if (fCount == std::numeric_limits<int16>::max()) return;
    fCount++;
    // AddString adds a further value under an existing name and FindString returns the first, so a
    // leftover field with this number has to go first.
    fRecord.RemoveName(Key(fCount, "id").c_str());
    fRecord.RemoveName(Key(fCount, "name").c_str());
    fRecord.AddString(Key(fCount, "id").c_str(), mood.id);
    fRecord.AddString(Key(fCount, "name").c_str(), mood.name);
    // An id beyond 16 bits is kept as the largest the counter holds rather than wrapping to a
    // negative value, which would make the next log-on ask for every mood again.
    const int32 numeric = NumericId(mood.id);
    // Ids may come out of order: with the high id at 50, mood 12 is appended and the high id stays
    // 50.
    if (numeric > fHighId)
        fHighId = int16(std::min<int32>(numeric, std::numeric_limits<int16>::max()));
}

const BMessage& SavedMoods::Record() {
    fRecord.what = kSavedMoodsRecord;
    // Removed before adding for the same reason as in Append: the old counter would otherwise
    // remain the first value found.
    fRecord.RemoveName("mood_count");
    fRecord.RemoveName("high_mood_id");
    fRecord.AddInt16("mood_count", fCount);
    fRecord.AddInt16("high_mood_id", fHighId);
    return fRecord;
}

int32 SavedMoods::NumericId(const std::string& id) {
    const long value = std::strtol(id.c_str(), nullptr, 10);
    return int32(std::clamp<long>(value, std::numeric_limits<int32>::min(),
                                  std::numeric_limits<int32>::max()));
}

int sortMoods(const void* first, const void* second) {
    auto name = [](const void* slot) {
        // The slot holds a pointer to the message, so the argument is a pointer to a pointer.
        const BMessage* message = *static_cast<BMessage* const*>(slot);
        const char* text = nullptr;
        if (message == nullptr || message->FindString("mood_name", &text) != B_OK) return "";
        return text;
    };
    return std::strcmp(name(first), name(second));
}
