/*
 * Keeps a text in two places, the view's members for the window thread and a Qt widget for the GUI
 * thread, and carries changes between them. Programmatic changes go through one replacing step
 * that starts a generation and posts text and number together to the widget. User edits come back
 * as widget events stamped with the number last shown, and are taken over only if it is still
 * current. Members whose names begin with fShown are the GUI thread's own copies, so neither
 * thread reads the other's state. Line measurements are cached, and whatever affects them must
 * clear the valid flag.
 */
#include "BTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>
#include <cstring>

#include "BMessage.h"
#include "BTextControl.h"
#include "BWindow.h"
#include "GuiThread.h"
#include "QtConvert.h"
#include "TextSpelling.h"
#include "ViewWidget.h"
#include "WidgetQueue.h"

namespace {

// Widget events of a text view.
constexpr uint32 kTextEdited = FourCC("_qTE");
constexpr uint32 kTextCommitted = FourCC("_qTC");

constexpr char16_t kBullet = u'\u2022';

// What a hidden text shows: a bullet for every character but the line breaks.
QString Bullets(const QString& text) {
    QString shown = text;
    // Replaces one UTF-16 unit by one bullet, so the result has the length of the input and a
    // position in the bullets is the same position in the real text. _EditorChanged depends on
    // this.
    for (QChar& c : shown)
        if (c != u'\n') c = QChar(kBullet);
    return shown;
}

// Calls back when its widget loses the keyboard focus, except to its own context menu.
class FocusOutWatcher : public QObject {
public:
    FocusOutWatcher(QObject* parent, std::function<void()> onFocusOut)
        : QObject(parent), fOnFocusOut(std::move(onFocusOut)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        // Opening a context menu also takes the focus, but the user has not left the field, so it
        // must not count as a commit.
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            fOnFocusOut();
        // The event is only observed; returning true would keep the widget from handling its own
        // loss of focus.
        return false;
    }

private:
    std::function<void()> fOnFocusOut;
};

// Lays the text out in the text rectangle: its left-top corner as the root frame's margins,
// its width as the wrapping width. GUI thread only.
void ApplyTextRect(QTextEdit* editor, BRect rect, bool wrap) {
    QTextFrameFormat format = editor->document()->rootFrame()->frameFormat();
    format.setLeftMargin(std::max(0.0f, rect.left));
    format.setTopMargin(std::max(0.0f, rect.top));
    format.setRightMargin(0);
    format.setBottomMargin(0);
    editor->document()->rootFrame()->setFrameFormat(format);
    if (wrap) {
        editor->setLineWrapMode(QTextEdit::FixedPixelWidth);
        // The wrapping width counts from the document's left edge, so the left margin is added to
        // it. The + 1 is there because a rectangle from 5 to 105 covers 101 pixels: 5 + 100 + 1 =
        // 106.
        editor->setLineWrapColumnOrWidth(int(std::max(0.0f, rect.left)) + rect.IntegerWidth() + 1);
    } else {
        editor->setLineWrapMode(QTextEdit::NoWrap);
    }
}

}  // namespace

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags),
      fControl(nullptr),
      fTextRect(textRect),
      fFont(*be_plain_font) {
    _MakeEditor();
}

// The field does not wrap, so fWordWrap is false from the start and _Lines measures the text
// unwrapped.
BTextView::BTextView(BRect frame, const char* name, BTextControl* control)
    : BView(frame, name, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW | B_NAVIGABLE),
      fControl(control),
      fTextRect(Bounds()),
      fFont(*be_plain_font),
      fWordWrap(false) {
    _MakeField();
}

BTextView::~BTextView() {
    // No signal of the widget may reach this object once its members are gone; the widget
    // itself goes with the view.
    _Queue()->CallIfMade([this] {
        if (fEditor != nullptr) {
            // The document emits signals of its own, so it is disconnected separately from the
            // editor.
            fEditor->disconnect();
            fEditor->document()->disconnect();
        }
        if (fField != nullptr) {
            fField->disconnect();
            // Iterates over a copy, since deleting a child changes the field's own list.
            // disconnect() does not remove event filters, so the watchers, whose callbacks hold
            // this, are deleted here; for other children the cast gives null and delete does
            // nothing.
            const QObjectList children = fField->children();
            for (QObject* child : children) delete dynamic_cast<FocusOutWatcher*>(child);
        }
        // Their underlines are taken away, which the widget would otherwise report as an edit.
        fEditorSpelling.reset();
        fFieldSpelling.reset();
    });
}

void BTextView::_MakeEditor() {
    fEditor = _Queue()->Create<QTextEdit>([this, widget = _QueuedWidget()](QTextEdit* editor) {
        editor->setAcceptRichText(false);
        editor->setFrameShape(QFrame::NoFrame);
        // The view colour, painted by the view widget, is the text's background.
        editor->setAutoFillBackground(false);
        editor->viewport()->setAutoFillBackground(false);
        QPalette palette = editor->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        editor->setPalette(palette);
        // The document's margin would add to the text rectangle's offset, which ApplyTextRect sets
        // as root frame margins.
        editor->document()->setDocumentMargin(0);
        // A scroll view around the text view shows the bars; the text scrolls either way.
        editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab moves on to the next control, as in every other field; the text needs no tabs.
        editor->setTabChangesFocus(true);
        widget->SetContent(editor);
        QObject::connect(editor, &QTextEdit::textChanged, editor, [this] { _EditorChanged(); });
    });
    // Format, text rectangle and interaction are posted from the members, so a new editor starts
    // with the same defaults that the getters report.
    _PushFormat();
    _PushTextRect();
    _PushInteraction();
}

void BTextView::_MakeField() {
    fField = _Queue()->Create<QLineEdit>([this, widget = _QueuedWidget()](QLineEdit* field) {
        widget->SetContent(field);
        // Text and generation are read together when the signal fires, so the stamp belongs to
        // exactly the text it travels with. A commit carries the text too, and does not depend on
        // an earlier edit event.
        auto post = [this, widget](uint32 what, bool enter) {
            BMessage event(what);
            event.AddString("text", fField->text().toStdString());
            event.AddInt32("generation", int32(fShownGeneration));
            event.AddBool("enter", enter);
            widget->PostEvent(event);
        };
        // QLineEdit emits textEdited for user edits but not for setText, so programmatic text does
        // not come back as typing.
        QObject::connect(field, &QLineEdit::textEdited, field,
                         [post] { post(kTextEdited, false); });
        QObject::connect(field, &QLineEdit::returnPressed, field,
                         [post] { post(kTextCommitted, true); });
        field->installEventFilter(
            new FocusOutWatcher(field, [post] { post(kTextCommitted, false); }));
    });
    _PushFormat();
}

// Runs on the GUI thread after every change of the editor's text, user edits only (programmatic
// ones block the signal). With typing hidden, a user edit replaced one stretch of the bullets, and
// the cursor stands at the end of what it put there: what follows the cursor is the text's old
// end, what precedes the stretch its old start. The stretch's new characters are what was typed;
// the real text takes them, and the stretch turns into bullets too.
void BTextView::_EditorChanged() {
    QB_ASSERT_GUI_THREAD("BTextView::_EditorChanged");
    // Spell checking changes formats in the document, which the editor signals as a text change
    // although no character is different.
    if (fEditorSpelling != nullptr && fEditorSpelling->IsReformatting()) return;
    QString shown = fEditor->toPlainText();
    if (fShownHidden) {
        QString real = QString::fromStdString(fShownText);
        QString before = Bullets(real);
        // Example: in "abcd" the user selects "bc" and types X. The editor shows bullet, X, bullet
        // with the cursor at 2. The suffix is 3 - 2 = 1, the prefix stops at 1 where X differs
        // from a bullet, and the typed part is "X", so the real text becomes "a" + "X" + "d".
        qsizetype cursor = std::clamp<qsizetype>(fEditor->textCursor().position(), 0, shown.size());
        qsizetype suffix = std::min(shown.size() - cursor, before.size());
        qsizetype prefix = 0;
        // The second bound keeps prefix and suffix from overlapping in the old text. It also finds
        // a typed bullet: appended to "ab" it looks like the rest, but the prefix stops at 2, so
        // the third character counts as typed.
        while (prefix < cursor && prefix < before.size() - suffix &&
               before[prefix] == shown[prefix])
            ++prefix;
        QString typed = shown.mid(prefix, cursor - prefix);
        real = real.left(prefix) + typed + real.right(suffix);
        fShownText = real.toStdString();
        // A pure deletion leaves typed empty, and there is nothing to cover.
        if (!typed.isEmpty()) {
            // Without the blocker this replacement would signal a change and enter _EditorChanged
            // again.
            QSignalBlocker blocker(fEditor);
            int position = fEditor->textCursor().position();
            QTextCursor cursor(fEditor->document());
            cursor.setPosition(int(prefix));
            cursor.setPosition(int(prefix + typed.size()), QTextCursor::KeepAnchor);
            cursor.insertText(Bullets(typed));
            // The bullets are as long as what they replace, so the saved position is still valid;
            // setting it again keeps the caret right after the typed characters.
            QTextCursor restored = fEditor->textCursor();
            restored.setPosition(position);
            fEditor->setTextCursor(restored);
        }
    } else {
        // The editor also signals changes of layout alone; those are no edit, and taking their
        // text would replace bytes it cannot show (text that is not UTF-8) in a text no one
        // touched.
        if (shown == QString::fromStdString(fShownText)) return;
        fShownText = shown.toStdString();
    }
    BMessage event(kTextEdited);
    event.AddString("text", fShownText);
    event.AddInt32("generation", int32(fShownGeneration));
    _QueuedWidget()->PostEvent(event);
}

void BTextView::SetText(const char* text) { SetText(text, -1); }

void BTextView::SetText(const char* text, int32 length) {
    if (text == nullptr) text = "";
    // strnlen also stops at a terminating zero: "hello" with length 3 gives "hel", "hi" with
    // length 10 gives "hi".
    size_t size = length < 0 ? strlen(text) : strnlen(text, size_t(length));
    // The bytes are copied before _Replace touches fText, so text may point into the view's own
    // text.
    _Replace(std::string(text, size));
}

const char* BTextView::Text() const { return fText.c_str(); }

int32 BTextView::TextLength() const { return int32(fText.size()); }

void BTextView::Insert(int32 offset, const char* text, int32 length) {
    // Nothing to insert starts no generation, so user edits still on their way remain valid.
    if (text == nullptr || length == 0) return;
    size_t size = length < 0 ? strlen(text) : strnlen(text, size_t(length));
    // A negative offset inserts at the start, and one past the end appends: offset 10 in "abc"
    // becomes 3.
    size_t at = std::clamp<size_t>(size_t(std::max(0, offset)), 0, fText.size());
    // Works on a copy because text may point into fText, whose buffer an insertion could move.
    std::string changed = fText;
    changed.insert(at, text, size);
    _Replace(std::move(changed));
}

void BTextView::Insert(const char* text) { Insert(TextLength(), text, -1); }

void BTextView::Delete(int32 start, int32 finish) {
    size_t from = std::min(size_t(std::max(0, start)), fText.size());
    size_t to = std::min(size_t(std::max(0, finish)), fText.size());
    // An empty or reversed range changes nothing and starts no generation. On "abcd", Delete(2,
    // 100) is clamped to 2 and 4 and leaves "ab".
    if (from >= to) return;
    std::string changed = fText;
    changed.erase(from, to - from);
    _Replace(std::move(changed));
}

void BTextView::_Replace(std::string text) {
    fText = std::move(text);
    // Must precede _PushText, which captures the number. Setting an equal text also counts as a
    // new generation, so edits made before it are dropped.
    ++fGeneration;
    fUserModified = false;
    fLinesValid = false;
    _PushText();
}

void BTextView::_PushText() {
    _Queue()->Post([this, text = fText, generation = fGeneration] {
        // Number and text change in one step on the GUI thread, so an edit signalled later is
        // stamped with the generation it was really made on.
        fShownGeneration = generation;
        fShownText = text;
        QString shown = QString::fromStdString(text);
        if (fEditor != nullptr) {
            // setPlainText signals textChanged, which would otherwise report the programmatic text
            // as a user edit.
            QSignalBlocker blocker(fEditor);
            fEditor->setPlainText(fShownHidden ? Bullets(shown) : shown);
        } else {
            QSignalBlocker blocker(fField);
            fField->setText(shown);
        }
    });
    // setPlainText clears the document together with its root frame's margins, so the text
    // rectangle has to be applied again.
    if (fEditor != nullptr) _PushTextRect();
}

void BTextView::SetTextRect(BRect rect) {
    fTextRect = rect;
    fLinesValid = false;
    _PushTextRect();
}

BRect BTextView::TextRect() const { return fTextRect; }

void BTextView::_PushTextRect() {
    _Queue()->Post([this, rect = fTextRect, wrap = fWordWrap] {
        if (fEditor != nullptr) ApplyTextRect(fEditor, rect, wrap);
    });
}

void BTextView::SetFontAndColor(const BFont* font, uint32 mode, const rgb_color* color) {
    if (font != nullptr) {
        // Properties whose bit is missing from mode keep their value: with B_FONT_SIZE alone, the
        // family and the face stay.
        if (mode & B_FONT_FAMILY_AND_STYLE) fFont.SetFamilyAndStyle(font->Family(), font->Style());
        if (mode & B_FONT_SIZE) fFont.SetSize(font->Size());
        if (mode & B_FONT_FACE) fFont.SetFace(font->Face());
    }
    if (color != nullptr) fColor = *color;
    fLinesValid = false;
    _PushFormat();
}

void BTextView::GetFontAndColor(BFont* font, rgb_color* color) const {
    if (font != nullptr) *font = fFont;
    if (color != nullptr) *color = fColor;
}

void BTextView::_PushFormat() {
    _Queue()->Post([this, font = fFont, color = fColor] {
        // Exactly one of the two widgets exists, depending on the constructor used.
        QWidget* target = fEditor != nullptr ? static_cast<QWidget*>(fEditor) : fField;
        QFont qfont = FontToQt(font);
        target->setFont(qfont);
        if (fEditor != nullptr) fEditor->document()->setDefaultFont(qfont);
        QPalette palette = target->palette();
        palette.setColor(QPalette::Text, ColorToQt(color));
        target->setPalette(palette);
    });
}

void BTextView::MakeEditable(bool editable) {
    fEditable = editable;
    _PushInteraction();
}

bool BTextView::IsEditable() const { return fEditable; }

void BTextView::MakeSelectable(bool selectable) {
    fSelectable = selectable;
    _PushInteraction();
}

bool BTextView::IsSelectable() const { return fSelectable; }

void BTextView::_PushInteraction() {
    _Queue()->Post([this, editable = fEditable, selectable = fSelectable] {
        if (fField != nullptr) {
            fField->setReadOnly(!editable);
            return;
        }
        // setReadOnly chooses interaction flags itself, so the explicit flags must come after it.
        // An editable text gets the full editor interaction whatever selectable says.
        fEditor->setReadOnly(!editable);
        if (editable)
            fEditor->setTextInteractionFlags(Qt::TextEditorInteraction);
        else if (selectable)
            fEditor->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
        else
            fEditor->setTextInteractionFlags(Qt::NoTextInteraction);
        // A text that can be neither edited nor selected takes no focus, so Tab and clicks pass it
        // by.
        fEditor->setFocusPolicy(editable || selectable ? Qt::StrongFocus : Qt::NoFocus);
    });
}

void BTextView::_SetFieldEnabled(bool enabled) {
    _Queue()->Post([this, enabled] {
        QWidget* target = fEditor != nullptr ? static_cast<QWidget*>(fEditor) : fField;
        target->setEnabled(enabled);
    });
}

void BTextView::SetWordWrap(bool wrap) {
    // Without a change the measured lines stay valid and nothing is posted.
    if (fWordWrap == wrap) return;
    fWordWrap = wrap;
    fLinesValid = false;
    _PushTextRect();
}

bool BTextView::DoesWordWrap() const { return fWordWrap; }

void BTextView::SelectAll() {
    _Queue()->Post([this] {
        if (fField != nullptr)
            fField->selectAll();
        else
            fEditor->selectAll();
    });
}

void BTextView::HideTyping(bool enabled) {
    if (fHidden == enabled) return;
    fHidden = enabled;
    _Queue()->Post([this, enabled] {
        fShownHidden = enabled;
        if (fField != nullptr) {
            // In password mode the line edit still holds the real text and its text() returns it,
            // so the field needs no bullets of ours.
            fField->setEchoMode(enabled ? QLineEdit::Password : QLineEdit::Normal);
            return;
        }
        // Undoing would bring bullets back as typed text.
        fEditor->setUndoRedoEnabled(!enabled);
    });
    // Posted after the mode switch, so that the text is set again in the new form, bullets or
    // plain. The generation stays the same, as the text itself has not changed.
    _PushText();
}

bool BTextView::IsTypingHidden() const { return fHidden; }

void BTextView::SetSpellChecking(std::shared_ptr<SpellChecker> checker) {
    // The member keeps a reference for IsSpellChecking; the parameter itself moves on to the GUI
    // thread.
    fSpellChecker = checker;
    _Queue()->Post([this, checker = std::move(checker)] {
        // The old spelling objects go before new ones are made, so two checkers do not work on one
        // widget at the same time.
        fEditorSpelling.reset();
        fFieldSpelling.reset();
        if (checker == nullptr) return;
        if (fEditor != nullptr)
            fEditorSpelling = std::make_unique<EditorSpelling>(fEditor, checker);
        else
            fFieldSpelling = std::make_unique<FieldSpelling>(fField, checker);
    });
}

bool BTextView::IsSpellChecking() const { return fSpellChecker != nullptr; }

void BTextView::SetModificationMessage(BMessage* message) { fModificationMessage.reset(message); }

BMessage* BTextView::ModificationMessage() const { return fModificationMessage.get(); }

void BTextView::_WidgetEvent(BMessage* event) {
    bool changed = false;
    switch (event->what) {
        case kTextEdited:
            if (!_ApplyUserText(event, &changed)) break;
            // The control is told of each edit of the current generation, while a free-standing
            // view posts its message only if the text differs from the one it had.
            if (fControl != nullptr)
                fControl->_TextEdited();
            else if (changed && fModificationMessage != nullptr && Window() != nullptr)
                Window()->PostMessage(fModificationMessage.get());
            break;
        case kTextCommitted: {
            bool enter = false;
            event->FindBool("enter", &enter);
            // The text is applied first: this may set fUserModified, which _TextCommitted reads to
            // decide whether leaving the field counts as a commit.
            if (_ApplyUserText(event, &changed) && fControl != nullptr)
                fControl->_TextCommitted(enter);
            break;
        }
        default:
            BView::_WidgetEvent(event);
            break;
    }
}

// Takes the widget's text when the widget showed the current generation. A user edit sets the
// modified flag; a commit that changed nothing leaves it as it was.
bool BTextView::_ApplyUserText(BMessage* event, bool* changed) {
    int32 generation = 0;
    std::string text;
    // If SetText moves the generation from 4 to 5 while an edit stamped 4 is waiting, that edit is
    // refused here and fText keeps the programmatic text. The number travels as int32, and the
    // cast back restores the same uint32.
    if (event->FindInt32("generation", &generation) != B_OK || uint32(generation) != fGeneration ||
        event->FindString("text", &text) != B_OK)
        return false;
    *changed = text != fText;
    if (*changed) {
        fText = std::move(text);
        fLinesValid = false;
        fUserModified = true;
    }
    return true;
}

const std::vector<BTextView::Line>& BTextView::_Lines() const {
    if (fLinesValid) return fLines;
    // A rectangle with an integer width of 100 wraps at 101 pixels, matching ApplyTextRect; -1
    // stands for no wrapping.
    float width = fWordWrap ? float(fTextRect.IntegerWidth() + 1) : -1;
    // Works on copies of text and font, and returns the finished lines by value, so the GUI thread
    // does not touch the view's members.
    fLines = GuiThread::Call([text = fText, font = fFont, width] {
        QFont qfont = FontToQt(font);
        QTextOption option;
        option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                     : QTextOption::NoWrap);
        std::vector<Line> lines;
        // Splitting keeps empty parts: "a\n\nb" gives three paragraphs, and an empty text gives
        // one.
        for (const QString& paragraph : QString::fromStdString(text).split(u'\n')) {
            QTextLayout layout(paragraph, qfont);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // Set before the height is read, so that the font's leading is part of it.
                line.setLeadingIncluded(true);
                // Unwrapped lines get a width far beyond ordinary text; the recorded width is the
                // natural one, not this limit.
                line.setLineWidth(width > 0 ? width : 1.0e6);
                lines.push_back({float(line.naturalTextWidth()), float(line.height())});
            }
            layout.endLayout();
        }
        return lines;
    });
    fLinesValid = true;
    return fLines;
}

int32 BTextView::CountLines() const { return int32(_Lines().size()); }

float BTextView::LineWidth(int32 lineIndex) const {
    const std::vector<Line>& lines = _Lines();
    // The sign is tested first, since a negative index cast to size_t would become a huge number.
    if (lineIndex < 0 || size_t(lineIndex) >= lines.size()) return 0;
    return lines[size_t(lineIndex)].width;
}

float BTextView::TextHeight(int32 startLine, int32 endLine) const {
    const std::vector<Line>& lines = _Lines();
    if (lines.empty()) return 0;
    int32 first = std::max(0, startLine);
    int32 last = std::min(endLine, int32(lines.size()) - 1);
    float height = 0;
    for (int32 i = first; i <= last; ++i) height += lines[size_t(i)].height;
    return height;
}
