// An editable (or read-only) text: one font and colour for all of it, laid out in the text
// rectangle and, with word wrap on, wrapped at that rectangle's width. Drawn by a Qt text editor;
// the text view of a BTextControl is a single-line field drawn by a Qt line edit.
//
// The text lives here, under the window lock. What the user types reaches it through widget
// events that the window thread handles, so Text() sees a keystroke once its event has been
// handled. Each programmatic change (SetText, Insert, Delete) starts a new generation; the GUI
// thread stamps every user edit with the generation its widget showed. An edit stamped with an
// older generation was made on text that a later programmatic change has replaced, and is dropped:
// the programmatic text wins, and it is also what the widget shows, so member and widget agree.
//
// The modification message, when one is set, is posted to the window after every user edit that
// changed the text, in the window thread, with Text() already the edited text; programmatic
// changes send none. (A text control's field reports to its control instead.)
//
// Lines are the text's paragraphs, each broken at the text rectangle's width when word wrap is
// on (none of the widget's own scrolling comes into it). CountLines, LineWidth and TextHeight
// measure them on the GUI thread and keep the result until the text, the font, the text
// rectangle or the wrapping changes. An empty text is one empty line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BFont.h"
#include "BView.h"

class BTextControl;
class EditorSpelling;
class FieldSpelling;
class QLineEdit;
class QTextEdit;
class SpellChecker;

class BTextView : public BView {
public:
    // textRect is in the view's coordinates.
    BTextView(BRect frame, const char* name, BRect textRect,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
    ~BTextView() override;

    void SetText(const char* text);
    // The first length bytes of text (all of it when length is negative).
    void SetText(const char* text, int32 length);
    const char* Text() const;
    int32 TextLength() const;
    // Inserts length bytes of text at byte offset (clamped to the text).
    void Insert(int32 offset, const char* text, int32 length);
    // Appends text.
    void Insert(const char* text);
    // Removes the bytes from start up to, not including, finish (both clamped to the text).
    void Delete(int32 start, int32 finish);

    void SetTextRect(BRect rect);
    BRect TextRect() const;
    // All the text takes the properties of font that mode selects (B_FONT_FAMILY_AND_STYLE,
    // B_FONT_SIZE, B_FONT_FACE) and, when color is given, that colour.
    void SetFontAndColor(const BFont* font, uint32 mode = B_FONT_ALL,
                         const rgb_color* color = nullptr);
    void GetFontAndColor(BFont* font, rgb_color* color) const;

    void MakeEditable(bool editable = true);
    bool IsEditable() const;
    void MakeSelectable(bool selectable = true);
    bool IsSelectable() const;
    void SetWordWrap(bool wrap);
    bool DoesWordWrap() const;
    // Shows every typed character as a bullet; Text() still returns what was typed.
    void HideTyping(bool enabled);
    bool IsTypingHidden() const;
    // Takes ownership of message (null for none).
    void SetModificationMessage(BMessage* message);
    BMessage* ModificationMessage() const;
    // Selects the whole text, as the widget shows it once the changes made before are shown.
    void SelectAll();

    // Underlines the words checker finds misspelt as the text changes, and offers their
    // corrections in the context menu; null stops it. The checker's own settings (on or off,
    // the language) apply to every view that uses it.
    void SetSpellChecking(std::shared_ptr<SpellChecker> checker);
    bool IsSpellChecking() const;

    int32 CountLines() const;
    // The width of a line's text, in pixels; 0 for a line that does not exist.
    float LineWidth(int32 lineIndex = 0) const;
    // The summed heights of the lines startLine to endLine, both included and clamped to the
    // lines there are.
    float TextHeight(int32 startLine, int32 endLine) const;

protected:
    void _WidgetEvent(BMessage* event) override;

private:
    friend class BTextControl;

    struct Line {
        float width = 0;
        float height = 0;
    };

    // The single-line field of a text control; its commits go to control.
    BTextView(BRect frame, const char* name, BTextControl* control);

    void _MakeEditor();
    void _MakeField();
    void _Replace(std::string text);
    void _PushText();
    void _PushFormat();
    void _PushTextRect();
    void _PushInteraction();
    void _SetFieldEnabled(bool enabled);
    void _EditorChanged();
    // False for an edit made on text that a programmatic change has replaced since; changed
    // tells whether the text is another now.
    bool _ApplyUserText(BMessage* event, bool* changed);
    const std::vector<Line>& _Lines() const;

    BTextControl* const fControl;  // null for a free-standing text view
    std::string fText;
    BRect fTextRect;
    BFont fFont;
    rgb_color fColor = {0, 0, 0, 255};
    bool fEditable = true;
    bool fSelectable = true;
    bool fWordWrap = true;
    bool fHidden = false;
    // Set by a user edit, cleared by a programmatic change and by a commit of the control.
    bool fUserModified = false;
    uint32 fGeneration = 0;
    std::unique_ptr<BMessage> fModificationMessage;
    std::shared_ptr<SpellChecker> fSpellChecker;
    mutable std::vector<Line> fLines;
    mutable bool fLinesValid = false;

    // The one of them this view uses, set in the constructor; made and used on the GUI thread.
    QTextEdit* fEditor = nullptr;
    QLineEdit* fField = nullptr;
    // GUI thread only.
    std::unique_ptr<EditorSpelling> fEditorSpelling;
    std::unique_ptr<FieldSpelling> fFieldSpelling;
    uint32 fShownGeneration = 0;
    bool fShownHidden = false;
    std::string fShownText;  // the real text behind the bullets while typing is hidden
};
