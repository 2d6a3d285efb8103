// A labelled one-line text field. The label is drawn left of the divider; the field, a
// single-line BTextView (TextView()), fills the rest from the divider to the right edge and
// follows the control's size.
//
// The control sends its message when the user commits the text: on Enter, or on leaving the
// field after a change since the last commit. The modification message, when set, goes out on
// every user edit, carrying the text that edit left as the string kEditedTextField: by the
// time it is handled, Text() may already hold later edits. Both go out in the window thread,
// with Text() already the typed text. A commit made on text that a later SetText replaced sends
// nothing (see BTextView).
//
// To a screen reader the field is a text field named by the label (or by the accessible name
// set on the control), and the drawn label is a label of its own that names the field.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BControl.h"

class BTextView;
class CompletionList;
class SpellChecker;

class BTextControl : public BControl {
public:
    // The field of the modification message that holds the edited text.
    static constexpr char kEditedTextField[] = "be:text";
    // The field of the completion message that holds the typed part of the fragment.
    static constexpr char kCompletionFragmentField[] = "qb:fragment";

    // Takes ownership of message. The divider starts just right of the label (at 0 without one).
    BTextControl(BRect frame, const char* name, const char* label, const char* initialText,
                 BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                 uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BTextControl() override;

    void Draw(BRect updateRect) override;
    void MakeFocus(bool focus = true) override;

    virtual void SetText(const char* text);
    const char* Text() const;
    // The field; owned by the control.
    BTextView* TextView() const;
    // In the control's coordinates; clamped to its bounds. A positive position left of where
    // the label ends, in this system's font, moves right to 2 pixels past the label.
    virtual void SetDivider(float position);
    float Divider() const;
    // Spell checking of the field, as BTextView::SetSpellChecking.
    void SetSpellChecking(std::shared_ptr<SpellChecker> checker);

    // Takes ownership of message (null for none).
    virtual void SetModificationMessage(BMessage* message);
    BMessage* ModificationMessage() const;

    // Ours: a list under the field completes the fragment of the text the caret is in,
    // fragments being separated by any character of separators and blanks around one not
    // counting. At every user edit the control sends message (owned; null stops completing) to
    // target with kCompletionFragmentField, the fragment's part before the caret ("" when
    // there is none), and the target answers with SetCompletions. The list shows the candidates
    // that start with what is typed by then (case aside), unless the only one is what is typed;
    // Up and Down choose a row, Enter or a click puts it in the fragment's place (a user edit,
    // with its modification message), Escape closes it. A screen reader reads the list as a
    // list named "Completions", with a row for each shown candidate. Call once, before the
    // window shows.
    void SetCompletionMessage(BMessage* message, const char* separators, BMessenger target);
    // The candidates for the fragment a completion message named, or for a later one.
    void SetCompletions(const std::vector<std::string>& candidates);

protected:
    void _LabelChanged() override;
    void _EnabledChanged() override;
    void _PushAccessibleName() override;
    void _WidgetEvent(BMessage* event) override;

private:
    friend class BTextView;

    // From the field's widget events, in the window thread.
    void _TextEdited();
    void _TextCommitted(bool byEnter);

    BTextView* fTextView;  // a child view; the view tree owns it
    float fDivider = 0;
    std::unique_ptr<BMessage> fModificationMessage;
    std::unique_ptr<BMessage> fCompletionMessage;
    BMessenger fCompletionTarget;
    CompletionList* fCompletions = nullptr;  // made on the GUI thread; the field owns it
};
