// One row of the Archive: the entry's date and subject on its first line, its tags at that
// line's end, each in a box (as many as fit in a share of the row, then "+N" for the others),
// with "deleted on the server" after them for an entry the server listed as deleted, the start
// of its text (or the part around the first match, cut at its front when the match would not
// fit) on the second, every matching word on a highlight. Knows
// the entry's item id and journal, to open it in the Event Editor. Used by the thread that holds
// the Archive window's lock, like its list.
#pragma once

#include <string>

#include "BListItem.h"
#include "JournalArchive.h"
#include "ListRowDrawing.h"

class ArchiveListItem : public BListItem {
public:
    // The subject, excerpt and tags carry the search's match marks (JournalArchive::kMatchStart
    // and kMatchEnd). A row found without them shows its date alone until SetTexts gives them.
    ArchiveListItem(const FoundEntry& entry, std::string journal);
    ~ArchiveListItem() override;

    void DrawItem(BView* owner, BRect frame, bool complete = false) override;
    // "date, subject, tags: a, b: excerpt", for a screen reader.
    const char* AccessibleText() const override { return fSpoken.c_str(); }
    // Two lines of the list's font, with room between them.
    void Update(BView* owner, const BFont* font) override;
    // The height of a row whose font's lines are so high.
    static float HeightFor(float lineHeight);

    // Where the entry stands in the archive (FoundEntry::row).
    int64 Row() const { return fRow; }
    // The row's subject, excerpt and tags, from a row of the same search with its texts.
    void SetTexts(const FoundEntry& entry);
    // A row without its texts asks for them when it is first drawn: it tells its window with
    // kMsgArchiveRowsShown, and TakeTextsWanted, true once for such a row, says it has asked.
    bool TakeTextsWanted();

    const char* ItemId() const { return fItemId.c_str(); }
    const std::string& Journal() const { return fJournal; }
    // "YYYY-MM-DD hh:mm" of the event time, or the time as it came when it is no time text.
    const std::string& Date() const { return fDate; }
    // The texts as shown, without their marks, and the words marked in them.
    std::string Subject() const;
    std::string Excerpt() const;
    std::vector<std::string> Tags() const;
    std::vector<std::string> MarkedWords() const;
    bool Deleted() const { return fDeleted; }
    // The excerpt as a row of width draws it in owner, whose font it sets: from its start, or
    // from an ellipsis and the words just before the first match when that would not end
    // within width.
    std::string ShownExcerpt(BView* owner, float width) const;

private:
    enum class Texts { kMissing, kWanted, kAsked, kMade };

    void _MakeSpoken();

    std::string fItemId;
    std::string fJournal;
    std::string fDate;
    std::string fSubject;
    std::string fExcerpt;
    std::vector<std::string> fTags;
    std::string fSpoken;
    bool fDeleted;
    int64 fRow;
    Texts fTexts;
    RowColors fColors;
};
