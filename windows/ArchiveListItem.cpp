#include "ArchiveListItem.h"

#include <algorithm>
#include <cmath>

#include "BFont.h"
#include "BRect.h"
#include "BView.h"
#include "BWindow.h"
#include "MessageCodes.h"
#include "SyncRequest.h"

namespace {

constexpr float kFontSize = 11;
constexpr float kLineGap = 3;
constexpr rgb_color kDateColor = {90, 90, 90, 255};
constexpr rgb_color kMatchBackground = {255, 226, 120, 255};
constexpr rgb_color kDeletedColor = {170, 30, 30, 255};
constexpr rgb_color kTagBackground = {232, 238, 248, 255};
constexpr rgb_color kTagBorder = {176, 190, 214, 255};
constexpr rgb_color kTagText = {40, 60, 100, 255};
// Room inside a tag's box on each side, between boxes, and at most the share of the row's first
// line the tags take.
constexpr float kTagPadding = 4;
constexpr float kTagGap = 4;
constexpr float kTagShare = 0.4f;
constexpr char kDeletedNote[] = "deleted on the server";
constexpr char kEllipsis[] = "…";
// Of the row's width, at most this part goes before the first match when its text is cut.
constexpr float kContextShare = 0.3f;

// One piece of a marked text: plain or matched.
struct Piece {
    std::string text;
    bool matched;
};

// The pieces between the marks, with line breaks, tabs and other control bytes shown as spaces.
std::vector<Piece> Pieces(const std::string& marked) {
    // The first piece is there from the start, so back() is valid even before any mark. With [ and
    // ] standing for the marks, "a [cat] sat" becomes "a " plain, "cat" matched and " sat" plain.
    std::vector<Piece> pieces(1, {"", false});
    for (char c : marked) {
        if (c == JournalArchive::kMatchStart || c == JournalArchive::kMatchEnd) {
            pieces.push_back({"", c == JournalArchive::kMatchStart});
            continue;
        }
        // The cast keeps UTF-8 bytes from 0x80 up whole: as a signed char they would be negative,
        // fall below 0x20 and turn into spaces.
        pieces.back().text += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
    // A mark at either end, or two side by side, leaves an empty piece: "[cat]" gives three, of
    // which only "cat" stays.
    std::erase_if(pieces, [](const Piece& piece) { return piece.text.empty(); });
    return pieces;
}

std::string Plain(const std::string& marked) {
    std::string plain;
    for (const Piece& piece : Pieces(marked)) plain += piece.text;
    return plain;
}

// The pieces with the start of the text before the first match cut away, behind an ellipsis,
// until the match ends within width or only a share of width is left before it; unchanged when
// it already ends within width or nothing matched.
std::vector<Piece> FitFirstMatch(const BView* owner, std::vector<Piece> pieces, float width) {
    const auto first = std::find_if(pieces.begin(), pieces.end(),
                                    [](const Piece& piece) { return piece.matched; });
    if (first == pieces.end()) return pieces;
    std::string before;
    for (auto piece = pieces.begin(); piece != first; ++piece) before += piece->text;
    const float matchWidth = owner->StringWidth(first->text.c_str());
    if (owner->StringWidth(before.c_str()) + matchWidth <= width) return pieces;
    const float room = std::max(0.0f, std::min(width - matchWidth, width * kContextShare));
    // Whole characters go from the front, a word at a time where there is one.
    size_t cut = 0;
    while (cut < before.size() &&
           owner->StringWidth((kEllipsis + before.substr(cut)).c_str()) > room) {
        const size_t space = before.find(' ', cut + 1);
        if (space != std::string::npos) {
            cut = space;
            continue;
        }
        cut++;
        while (cut < before.size() && (static_cast<unsigned char>(before[cut]) & 0xC0) == 0x80)
            cut++;
    }
    std::vector<Piece> fitted{{kEllipsis + before.substr(cut), false}};
    fitted.insert(fitted.end(), first, pieces.end());
    return fitted;
}

// Draws the pieces from x on the baseline, each match on its highlight, until the row's end.
void DrawPieces(BView* owner, const std::vector<Piece>& pieces, float x, float baseline,
                float right, const font_height& height, rgb_color text, rgb_color background) {
    for (const Piece& piece : pieces) {
        if (x > right) return;
        const float width = owner->StringWidth(piece.text.c_str());
        if (piece.matched) {
            owner->SetHighColor(kMatchBackground);
            // A BRect includes its right edge, so the highlight ends at x + width - 1 and does not
            // touch the next piece.
            owner->FillRect(BRect(x, baseline - std::ceil(height.ascent), x + width - 1,
                                  baseline + std::ceil(height.descent)));
            owner->SetLowColor(kMatchBackground);
        } else {
            owner->SetLowColor(background);
        }
        // Set again for each piece, as the highlight has just used the high colour.
        owner->SetHighColor(text);
        owner->DrawString(piece.text.c_str(), BPoint(x, baseline));
        x += width;
    }
}

// The tags of a marked list (", " between them; no mark holds one).
std::vector<std::string> SplitMarkedTags(const std::string& marked) {
    std::vector<std::string> tags;
    for (size_t start = 0; start < marked.size();) {
        const size_t comma = marked.find(", ", start);
        const size_t end = comma == std::string::npos ? marked.size() : comma;
        if (end > start) tags.push_back(marked.substr(start, end - start));
        start = comma == std::string::npos ? marked.size() : comma + 2;
    }
    return tags;
}

// The boxes the tags take, ending at right and starting no further left than least: as many
// tags as fit, in their order, and "+N" for the others when some do not.
struct TagBoxes {
    std::vector<std::string> shown;
    std::string more;
    float left;
};

TagBoxes FitTags(const BView* owner, const std::vector<std::string>& tags, float least,
                 float right) {
    const auto boxWidth = [&](const std::string& text) {
        return owner->StringWidth(text.c_str()) + 2 * kTagPadding;
    };
    TagBoxes boxes{{}, "", right};
    for (size_t i = 0; i < tags.size(); i++) {
        const std::string more =
            i + 1 < tags.size() ? "+" + std::to_string(tags.size() - i - 1) : "";
        const float needed = boxWidth(Plain(tags[i])) + kTagGap +
                             (more.empty() ? 0 : owner->StringWidth(more.c_str()) + kTagGap);
        if (boxes.left - needed < least) {
            boxes.more = "+" + std::to_string(tags.size() - i);
            boxes.left -= owner->StringWidth(boxes.more.c_str()) + kTagGap;
            break;
        }
        boxes.shown.push_back(tags[i]);
        boxes.left -= boxWidth(Plain(tags[i])) + kTagGap;
    }
    return boxes;
}

// Draws the boxes from their left on the baseline, and "+N" after them.
void DrawTags(BView* owner, const TagBoxes& boxes, float baseline, const font_height& height,
              rgb_color background) {
    float x = boxes.left + kTagGap;
    // A pixel beyond a match's highlight on either side, so the border frames it.
    const float top = baseline - std::ceil(height.ascent) - 2;
    const float bottom = baseline + std::ceil(height.descent) + 1;
    for (const std::string& tag : boxes.shown) {
        const float width = owner->StringWidth(Plain(tag).c_str()) + 2 * kTagPadding;
        const BRect box(x, top, x + width - 1, bottom);
        owner->SetHighColor(kTagBackground);
        owner->FillRect(box);
        owner->SetHighColor(kTagBorder);
        owner->StrokeRect(box);
        DrawPieces(owner, Pieces(tag), x + kTagPadding, baseline, box.right, height, kTagText,
                   kTagBackground);
        x += width + kTagGap;
    }
    owner->SetLowColor(background);
    owner->SetHighColor(kTagText);
    owner->DrawString(boxes.more.c_str(), BPoint(x, baseline));
}

}  // namespace

ArchiveListItem::ArchiveListItem(const FoundEntry& entry, std::string journal)
    : BListItem(0, true),
      fItemId(std::to_string(entry.itemId)),
      fJournal(std::move(journal)),
      fDate(SyncRequest::IsSyncTime(entry.eventTime) ? entry.eventTime.substr(0, 16)
                                                     : entry.eventTime),
      fSubject(entry.subject),
      fExcerpt(entry.excerpt),
      fTags(SplitMarkedTags(entry.tags)),
      fDeleted(entry.deleted),
      fRow(entry.row),
      fTexts(entry.withTexts ? Texts::kMade : Texts::kMissing) {
    _MakeSpoken();
}

ArchiveListItem::~ArchiveListItem() = default;

void ArchiveListItem::_MakeSpoken() {
    const std::string subject = Subject();
    std::string tags;
    for (const std::string& tag : Tags()) tags += (tags.empty() ? ", tags: " : ", ") + tag;
    fSpoken = fDate + (subject.empty() ? "" : ", " + subject) + tags +
              (fDeleted ? std::string(", ") + kDeletedNote : "") + ": " + Excerpt();
}

void ArchiveListItem::Update(BView* owner, const BFont* font) {
    BListItem::Update(owner, font);
    SetHeight(HeightFor(Height()));
}

float ArchiveListItem::HeightFor(float lineHeight) { return lineHeight * 2 + kLineGap * 2; }

void ArchiveListItem::SetTexts(const FoundEntry& entry) {
    fSubject = entry.subject;
    fExcerpt = entry.excerpt;
    fTags = SplitMarkedTags(entry.tags);
    fTexts = Texts::kMade;
    _MakeSpoken();
}

bool ArchiveListItem::TakeTextsWanted() {
    if (fTexts != Texts::kWanted) return false;
    fTexts = Texts::kAsked;
    return true;
}

// Runs in the list's window thread, from the list's Draw.
void ArchiveListItem::DrawItem(BView* owner, BRect frame, bool complete) {
    if (fTexts == Texts::kMissing && owner->Window() != nullptr) {
        fTexts = Texts::kWanted;
        owner->Window()->PostMessage(kMsgArchiveRowsShown);
    }
    DrawRowBackground(owner, frame, IsSelected(), complete, fColors);
    const rgb_color background = IsSelected() ? fColors.selectedBackground : fColors.background;
    const rgb_color text = IsSelected() ? fColors.selectedText : fColors.text;
    BFont plain(be_plain_font);
    plain.SetSize(kFontSize);
    BFont bold(be_bold_font);
    bold.SetSize(kFontSize);
    font_height height;
    plain.GetHeight(&height);
    const float line = std::ceil(height.ascent + height.descent + height.leading);
    const float first = frame.top + kLineGap + std::ceil(height.ascent);
    const float left = frame.left + 4;

    owner->SetFont(&plain, B_FONT_ALL);
    owner->SetLowColor(background);
    owner->SetHighColor(kDateColor);
    owner->DrawString(fDate.c_str(), BPoint(left, first));
    const float subjectLeft = left + owner->StringWidth(fDate.c_str()) + 10;
    // The tags and the note are drawn after the subject, over the end of one too long for the
    // room before them.
    const float noteLeft =
        fDeleted ? frame.right - 4 - owner->StringWidth(kDeletedNote) : frame.right - 4;
    const TagBoxes tags =
        FitTags(owner, fTags, std::max(subjectLeft, noteLeft - frame.Width() * kTagShare),
                fDeleted ? noteLeft - 10 : noteLeft);
    const float subjectRight = std::min(tags.left, noteLeft);
    owner->SetFont(&bold, B_FONT_ALL);
    DrawPieces(owner, Pieces(fSubject), subjectLeft, first, subjectRight, height, text, background);
    owner->SetFont(&plain, B_FONT_ALL);
    if (subjectRight < frame.right - 4) {
        owner->SetHighColor(background);
        owner->FillRect(BRect(subjectRight - 4, frame.top + kLineGap, frame.right,
                              first + std::ceil(height.descent)));
    }
    DrawTags(owner, tags, first, height, background);
    if (fDeleted) {
        owner->SetLowColor(background);
        owner->SetHighColor(IsSelected() ? text : kDeletedColor);
        owner->DrawString(kDeletedNote, BPoint(noteLeft, first));
    }
    DrawPieces(owner, FitFirstMatch(owner, Pieces(fExcerpt), frame.right - left), left,
               first + line, frame.right, height, text, background);
}

std::string ArchiveListItem::ShownExcerpt(BView* owner, float width) const {
    BFont plain(be_plain_font);
    plain.SetSize(kFontSize);
    owner->SetFont(&plain, B_FONT_ALL);
    std::string shown;
    for (const Piece& piece : FitFirstMatch(owner, Pieces(fExcerpt), width)) shown += piece.text;
    return shown;
}

std::string ArchiveListItem::Subject() const { return Plain(fSubject); }
std::string ArchiveListItem::Excerpt() const { return Plain(fExcerpt); }

std::vector<std::string> ArchiveListItem::Tags() const {
    std::vector<std::string> tags;
    for (const std::string& tag : fTags) tags.push_back(Plain(tag));
    return tags;
}

std::vector<std::string> ArchiveListItem::MarkedWords() const {
    std::vector<const std::string*> marked{&fSubject, &fExcerpt};
    for (const std::string& tag : fTags) marked.push_back(&tag);
    std::vector<std::string> words;
    for (const std::string* text : marked)
        for (const Piece& piece : Pieces(*text))
            if (piece.matched) words.push_back(piece.text);
    return words;
}
