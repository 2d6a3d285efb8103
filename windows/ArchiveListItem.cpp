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
    std::vector<Piece> pieces(1, {"", false});
    for (char c : marked) {
        if (c == JournalArchive::kMatchStart || c == JournalArchive::kMatchEnd) {
            pieces.push_back({"", c == JournalArchive::kMatchStart});
            continue;
        }
        pieces.back().text += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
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
            owner->FillRect(BRect(x, baseline - std::ceil(height.ascent), x + width - 1,
                                  baseline + std::ceil(height.descent)));
            owner->SetLowColor(kMatchBackground);
        } else {
            owner->SetLowColor(background);
        }
        owner->SetHighColor(text);
        owner->DrawString(piece.text.c_str(), BPoint(x, baseline));
        x += width;
    }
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
      fDeleted(entry.deleted),
      fRow(entry.row),
      fTexts(entry.withTexts ? Texts::kMade : Texts::kMissing) {
    _MakeSpoken();
}

ArchiveListItem::~ArchiveListItem() = default;

void ArchiveListItem::_MakeSpoken() {
    const std::string subject = Subject();
    fSpoken = fDate + (subject.empty() ? "" : ", " + subject) +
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
    // The note is drawn after the subject, over the end of one too long for the room before it.
    const float noteLeft = frame.right - 4 - owner->StringWidth(kDeletedNote);
    owner->SetFont(&bold, B_FONT_ALL);
    DrawPieces(owner, Pieces(fSubject), subjectLeft, first, fDeleted ? noteLeft - 10 : frame.right,
               height, text, background);
    owner->SetFont(&plain, B_FONT_ALL);
    if (fDeleted) {
        owner->SetHighColor(background);
        owner->FillRect(BRect(noteLeft - 8, frame.top + kLineGap, frame.right,
                              first + std::ceil(height.descent)));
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

std::vector<std::string> ArchiveListItem::MarkedWords() const {
    std::vector<std::string> words;
    for (const std::string* marked : {&fSubject, &fExcerpt})
        for (const Piece& piece : Pieces(*marked))
            if (piece.matched) words.push_back(piece.text);
    return words;
}
