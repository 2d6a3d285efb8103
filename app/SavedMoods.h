// The "saved_moods" record of the settings: every mood ever received, numbered from 1 in order
// of arrival, and the highest numeric id so far. New moods are only appended. An entry that the
// count announces but the record lacks is skipped when reading and its number stays used.
// Plain value; the application thread reads and writes it.
#pragma once

#include <vector>

#include "BMessage.h"
#include "LoginReply.h"

class SavedMoods {
public:
    // A copy of the record; a missing counter reads as 0.
    explicit SavedMoods(const BMessage& record);

    int16 Count() const { return fCount; }
    int16 HighId() const { return fHighId; }
    // The saved moods 1 .. Count that the record holds.
    std::vector<Mood> Moods() const;
    // Appends the mood as entry Count + 1 and raises the high id to its numeric value.
    void Append(const Mood& mood);
    // The record with both counters set.
    const BMessage& Record();

    // A mood id's numeric value: its leading decimal number, 0 when there is none.
    static int32 NumericId(const std::string& id);

private:
    BMessage fRecord;
    int16 fCount = 0;
    int16 fHighId = 0;
};

// The mood list's order: byte-wise (strcmp) by "mood_name", ascending. Each argument points at a
// list slot that holds a mood message; a message without a name sorts as "".
int sortMoods(const void* first, const void* second);
