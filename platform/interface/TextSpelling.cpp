/*
 * Underlines misspelt words in editors and single-line fields and puts suggestions into their
 * context menus. After an edit the known word ranges are carried over and drawn at once, and a
 * check is requested where they are not of the checker's current generation. The answer is posted
 * to the GUI thread, dropped if the text has changed, and otherwise stored and drawn.
 * EditorSpelling does this per paragraph through a syntax highlighter, FieldSpelling for its one
 * text; both use TextSpelling for the checker calls, the menu and the link that tells late
 * callbacks their target is gone.
 */
#include "TextSpelling.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <atomic>

#include "GuiThread.h"

namespace {

QTextCharFormat MisspeltFormat() {
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(Qt::red);
    return format;
}

// The underlines of before's words carried into after, which one edit made of before: those
// in front of the edit stay, those behind it move with it, those it touched wait for the check.
std::vector<WordRange> CarryOver(const std::vector<WordRange>& words, const QString& before,
                                 const QString& after) {
    // Taking "teh cat adn" to "teh cats adn" gives prefix 7, suffix 4, editEnd 7 and shift 1: {0,
    // 3} stays, {8, 3} becomes {9, 3}, and a range {4, 3} would be dropped because it touches the
    // edit.
    qsizetype prefix = 0;
    qsizetype shorter = std::min(before.size(), after.size());
    while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
    qsizetype suffix = 0;
    // The suffix may use only what the prefix left over, or repeated letters would count twice:
    // "aa" to "aaa" has prefix 2 and suffix 0.
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const int32 editEnd = int32(before.size() - suffix);
    const int32 shift = int32(after.size() - before.size());
    std::vector<WordRange> carried;
    for (const WordRange& word : words) {
        // Both comparisons are strict: a word that ends where the edit begins, or begins where it
        // ends, may have been joined to new letters.
        if (word.start + word.length < prefix)
            carried.push_back(word);
        else if (word.start > editEnd)
            carried.push_back({word.start + shift, word.length});
    }
    return carried;
}

const WordRange* MisspeltAt(const std::vector<WordRange>& words, int32 offset) {
    // Both ends count, so a cursor just behind the last letter still finds its word: {4, 3}
    // matches offsets 4 to 7. The pointer returned is into words and holds only until that vector
    // changes.
    for (const WordRange& word : words)
        if (offset >= word.start && offset <= word.start + word.length) return &word;
    return nullptr;
}

// Shift+F10 asks for the context menu as the Menu key does (which the window system turns into
// a context menu event itself): the menu opens at at, in target's coordinates. True when the
// event was that key.
bool OpenedByMenuKey(QEvent* event, QWidget* target, QPoint at) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier) return false;
    // Sent synchronously, so the event can live on the stack. It passes through target's event
    // filters and so comes back to the calling eventFilter as a keyboard context menu request.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
    QCoreApplication::sendEvent(target, &menu);
    return true;
}

// Numbers the spellings for the upper half of their check keys: the third one gets 3 << 32. An
// editor puts its block ids into the lower 32 bits, so paragraphs of different targets get
// different keys.
std::atomic<uint32> gNextSpelling{1};

QRect FieldCursor(QLineEdit* field) {
    return field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

}  // namespace

// A paragraph of an editor: its check's key and what the checker said of it.
struct BlockSpelling : QTextBlockUserData {
    // Stays with the paragraph when its block number shifts, which is how _Apply recognises it.
    uint32 id = 0;
    QString text;  // the text misspelt belongs to
    std::vector<WordRange> misspelt;
    uint32 generation = 0;  // of misspelt; 0 while they are only carried over from an edit
};

TextSpelling::TextSpelling(QObject* target, std::shared_ptr<SpellChecker> checker)
    : fChecker(std::move(checker)),
      fLink(std::make_shared<SpellingLink>(SpellingLink{target})),
      fKeyBase(uint64(gNextSpelling++) << 32) {
    // The listener only posts; the recheck itself runs on the GUI thread. The link has to be
    // tested before this is used, as the object may have gone while the task waited.
    fListener = fChecker->AddListener([link = fLink, this] {
        GuiThread::Post([link, this] {
            if (link->target != nullptr) _Recheck();
        });
    });
}

TextSpelling::~TextSpelling() {
    // Turns callbacks that are already queued into no-ops. The link is shared with them and so
    // outlives this object.
    fLink->target = nullptr;
    fChecker->RemoveListener(fListener);
}

bool TextSpelling::_NeedsCheck(const QString& paragraph) {
    // One letter is enough: "12:30" needs no check, "12 pm" does.
    return std::any_of(paragraph.begin(), paragraph.end(), [](QChar c) { return c.isLetter(); });
}

void TextSpelling::_Check(uint64 paragraphKey, const QString& paragraph,
                          std::function<void(const SpellCheckResult&)> apply) {
    // The checker gets UTF-16, the units QString counts in, so the ranges it returns serve
    // directly as text positions. The result is applied on the GUI thread, where documents and
    // widgets may be touched.
    fChecker->Check(paragraphKey, paragraph.toStdU16String(),
                    [link = fLink, apply = std::move(apply)](SpellCheckResult result) {
                        GuiThread::Post([link, apply, result = std::move(result)] {
                            if (link->target != nullptr) apply(result);
                        });
                    });
}

// Asks for suggestions first and builds the menu when they arrive. By then the text may differ, so
// standard and replace run later than the click and replace has to verify the word itself.
void TextSpelling::_ShowMenu(const QString& word, QPoint globalPos,
                             std::function<QMenu*()> standard,
                             std::function<void(const QString&)> replace) {
    auto show = [this, link = fLink, word, globalPos, standard = std::move(standard),
                 replace = std::move(replace)](std::vector<std::u16string> suggestions) {
        if (link->target == nullptr) return;
        QMenu* menu = standard();
        // New entries all go in front of the first standard action, which keeps them in the order
        // they are inserted. For an empty menu this is null, and inserting before null appends.
        QAction* before = menu->actions().value(0);
        for (const std::u16string& suggestion : suggestions) {
            auto* action = new QAction(QString::fromStdU16String(suggestion), menu);
            QObject::connect(action, &QAction::triggered, menu, [link, replace, action] {
                // Tested again because the target may go while the menu is open.
                if (link->target != nullptr) replace(action->text());
            });
            menu->insertAction(before, action);
        }
        if (suggestions.empty()) {
            auto* none = new QAction(QObject::tr("No Suggestions"), menu);
            none->setEnabled(false);
            menu->insertAction(before, none);
        }
        menu->insertSeparator(before);
        auto* ignore = new QAction(QObject::tr("Ignore"), menu);
        // Holds the checker rather than this, so the action does not depend on the spelling object
        // still being there.
        QObject::connect(ignore, &QAction::triggered, menu,
                         [checker = fChecker, word] { checker->Ignore(word.toStdU16String()); });
        menu->insertAction(before, ignore);
        auto* add = new QAction(QObject::tr("Add to Dictionary"), menu);
        QObject::connect(add, &QAction::triggered, menu, [checker = fChecker, word] {
            checker->AddToDictionary(word.toStdU16String());
        });
        menu->insertAction(before, add);
        if (before != nullptr) menu->insertSeparator(before);
        // popup returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPos);
    };
    fChecker->Suggest(word.toStdU16String(),
                      [link = fLink, show = std::move(show)](std::vector<std::u16string> found) {
                          GuiThread::Post([link, show, found = std::move(found)] {
                              if (link->target != nullptr) show(found);
                          });
                      });
}

// The cast picks the highlighter's QObject constructor, and the null parent leaves the object
// without a Qt owner. The document is attached in the body, once the members highlightBlock uses
// are set.
EditorSpelling::EditorSpelling(QTextEdit* editor, std::shared_ptr<SpellChecker> checker)
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr)),
      TextSpelling(static_cast<QSyntaxHighlighter*>(this), std::move(checker)),
      fEditor(editor) {
    setDocument(editor->document());
    editor->installEventFilter(this);
    // Keys arrive at the editor but mouse context menu requests at its viewport, so both are
    // filtered.
    editor->viewport()->installEventFilter(this);
}

EditorSpelling::~EditorSpelling() {
    // The editor must still exist here, as must its viewport.
    fEditor->removeEventFilter(this);
    fEditor->viewport()->removeEventFilter(this);
}

void EditorSpelling::highlightBlock(const QString& text) {
    // The highlighter starts each pass with no formats, so returning here takes the block's
    // underlines away.
    if (!fChecker->IsActive()) return;
    auto* data = static_cast<BlockSpelling*>(currentBlockUserData());
    if (data == nullptr) {
        data = new BlockSpelling;
        data->id = fNextBlockId++;
        // The block owns the data from here on and deletes it when the block goes.
        setCurrentBlockUserData(data);
    }
    if (data->text != text) {
        // New data has an empty text and no words, so for a first pass this carries nothing over.
        data->misspelt = CarryOver(data->misspelt, data->text, text);
        data->text = text;
        data->generation = 0;
    }
    const QTextCharFormat format = MisspeltFormat();
    for (const WordRange& word : data->misspelt) setFormat(word.start, word.length, format);
    // This also ends the pass _Apply starts after a current answer: text and generation match by
    // then, so nothing is requested twice. An answer of an older generation gets past it and is
    // asked for again.
    if (data->generation == fChecker->Generation()) return;
    // A paragraph without letters is settled here: an empty text at start-up loads nothing.
    if (!_NeedsCheck(text)) {
        data->misspelt.clear();
        data->generation = fChecker->Generation();
        return;
    }
    _Request(currentBlock().blockNumber(), data);
}

void EditorSpelling::_Request(int blockNumber, const BlockSpelling* data) {
    // The callback captures the id, not data, because the paragraph and its data may be deleted
    // before the answer comes.
    _Check(fKeyBase | data->id, data->text,
           [this, id = data->id, blockNumber, text = data->text](const SpellCheckResult& result) {
               _Apply(id, blockNumber, text, result);
           });
}

void EditorSpelling::_Apply(uint32 blockId, int blockNumber, const QString& text,
                            const SpellCheckResult& result) {
    // The block is where it was asked for unless paragraphs came or went before it since.
    QTextBlock block = document()->findBlockByNumber(blockNumber);
    auto* data = static_cast<BlockSpelling*>(block.userData());
    // If a paragraph was inserted above block 5, the wanted one is now block 6 and the number
    // finds another id; the whole document is then searched. A deleted paragraph is not found and
    // its answer is dropped.
    if (data == nullptr || data->id != blockId) {
        for (block = document()->begin(); block.isValid(); block = block.next()) {
            data = static_cast<BlockSpelling*>(block.userData());
            if (data != nullptr && data->id == blockId) break;
        }
        if (!block.isValid()) return;
    }
    // A block edited since has its own check on the way.
    if (block.text() != text) return;
    // Must be worked out before data is overwritten. An unchanged current result needs no
    // formatting; an outdated one is formatted anyway, since highlightBlock then sends the next
    // request.
    const bool same = data->text == text && data->misspelt == result.misspelt;
    data->text = text;
    data->misspelt = result.misspelt;
    data->generation = result.generation;
    if (!same || result.generation != fChecker->Generation()) _Rehighlight(block);
}

void EditorSpelling::_Rehighlight(const QTextBlock& block) {
    // Raised only for the length of the call, which runs highlightBlock before it returns.
    fReformatting = true;
    rehighlightBlock(block);
    fReformatting = false;
}

// Every paragraph is asked about again, and only those whose words change are formatted anew:
// formatting a whole long text at once would hold the GUI thread for tens of milliseconds.
void EditorSpelling::_Recheck() {
    const bool active = fChecker->IsActive();
    // Read once, so that every paragraph in this pass is measured against the same generation.
    const uint32 generation = fChecker->Generation();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        auto* data = static_cast<BlockSpelling*>(block.userData());
        // With the checker off, only paragraphs that have underlines are reformatted; generation 0
        // marks their ranges as unchecked.
        if (!active) {
            if (data != nullptr && !data->misspelt.empty()) {
                data->misspelt.clear();
                data->generation = 0;
                _Rehighlight(block);
            }
            continue;
        }
        // Paragraphs highlighted while the checker was off have no data, as highlightBlock returns
        // before making it.
        if (data == nullptr) {
            data = new BlockSpelling;
            data->id = fNextBlockId++;
            data->text = block.text();
            block.setUserData(data);
        }
        // Edits made while the checker was off did not reach data either. Its ranges belong to the
        // old text and are dropped, not carried over.
        if (data->text != block.text()) {
            data->text = block.text();
            data->misspelt.clear();
            data->generation = 0;
        }
        if (data->generation == generation) continue;
        if (_NeedsCheck(data->text)) {
            _Request(block.blockNumber(), data);
        } else if (!data->misspelt.empty()) {
            data->misspelt.clear();
            _Rehighlight(block);
        }
    }
}

bool EditorSpelling::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fEditor &&
        OpenedByMenuKey(event, fEditor,
                        fEditor->viewport()->mapTo(fEditor, fEditor->cursorRect().center())))
        return true;
    if (event->type() != QEvent::ContextMenu) return false;
    auto* request = static_cast<QContextMenuEvent*>(event);
    const bool byKey = request->reason() == QContextMenuEvent::Keyboard;
    // cursorForPosition and the standard menu expect viewport coordinates, while a request that
    // came to the editor has its own.
    const QPoint inViewport =
        watched == fEditor ? fEditor->viewport()->mapFrom(fEditor, request->pos()) : request->pos();
    QTextCursor cursor = byKey ? fEditor->textCursor() : fEditor->cursorForPosition(inViewport);
    QTextBlock block = cursor.block();
    auto* data = static_cast<BlockSpelling*>(block.userData());
    // Returning false leaves the request to the editor's standard menu. Ranges of a different text
    // would cut out the wrong word, so they are not used.
    if (!fChecker->IsActive() || data == nullptr || data->text != block.text()) return false;
    const WordRange* misspelt = MisspeltAt(data->misspelt, cursor.positionInBlock());
    if (misspelt == nullptr) return false;
    const QString word = block.text().mid(misspelt->start, misspelt->length);
    // Ranges count from the paragraph, cursors from the document: offset 8 in a block at position
    // 120 is 128.
    const int start = block.position() + misspelt->start;
    const QPoint globalPos =
        byKey ? fEditor->viewport()->mapToGlobal(fEditor->cursorRect().bottomLeft())
              : request->globalPos();
    // The callbacks take copies, since misspelt points into block data that may change before the
    // suggestions arrive.
    QTextEdit* editor = fEditor;
    _ShowMenu(
        word, globalPos,
        [editor, inViewport, byKey] {
            return byKey ? editor->createStandardContextMenu()
                         : editor->createStandardContextMenu(inViewport);
        },
        [editor, start, word](const QString& replacement) {
            QTextCursor target(editor->document());
            target.setPosition(start);
            target.setPosition(start + int(word.size()), QTextCursor::KeepAnchor);
            // The text may have been edited since the menu was asked for; if the word is no longer
            // at start, nothing is replaced.
            if (target.selectedText() != word) return;
            target.insertText(replacement);
        });
    return true;
}

FieldSpelling::FieldSpelling(QLineEdit* field, std::shared_ptr<SpellChecker> checker)
    : TextSpelling(this, std::move(checker)), fField(field) {
    // Later, not inside the field's own change, which an input method event would re-enter.
    connect(
        field, &QLineEdit::textChanged, this, [this](const QString& text) { _TextChanged(text); },
        Qt::QueuedConnection);
    field->installEventFilter(this);
    // Covers the text already in the field, for which no textChanged will come.
    _Recheck();
}

FieldSpelling::~FieldSpelling() {
    fField->removeEventFilter(this);
    // With no ranges left, _Underline sends an empty format list, which clears the underlines. The
    // field must still exist for that.
    fMisspelt.clear();
    _Underline();
}

// Serves edits, rechecks and answers alike, and decides from fText and fGeneration whether another
// check is due.
void FieldSpelling::_TextChanged(const QString& text) {
    if (!fChecker->IsActive()) {
        fText = text;
        if (!fMisspelt.empty()) {
            fMisspelt.clear();
            _Underline();
        }
        return;
    }
    if (fText != text) {
        fMisspelt = CarryOver(fMisspelt, fText, text);
        fText = text;
        fGeneration = 0;
    }
    if (!_NeedsCheck(text)) fMisspelt.clear();
    _Underline();
    // An answer calls this method again, and this test ends the round when its generation is
    // current; an older one leads to a new request.
    if (fGeneration == fChecker->Generation() || !_NeedsCheck(text)) return;
    _Check(fKeyBase, text, [this, text](const SpellCheckResult& result) {
        // Compared with the field itself, because the queued textChanged may not have updated
        // fText yet.
        if (fField->text() != text) return;
        fMisspelt = result.misspelt;
        fGeneration = result.generation;
        _TextChanged(text);
    });
}

void FieldSpelling::_Recheck() {
    // Generation 0 marks the ranges as unconfirmed, so that text that has not changed is asked
    // about again.
    fGeneration = 0;
    _TextChanged(fField->text());
}

// A line edit takes formats only as an input method's; with nothing being composed they lie on
// the text itself, counted from the cursor.
void FieldSpelling::_Underline() {
    if (fField->isReadOnly()) return;
    QList<QInputMethodEvent::Attribute> attributes;
    const int cursor = fField->cursorPosition();
    const QTextCharFormat format = MisspeltFormat();
    // A word at 8 with the cursor at 11 gets the start -3.
    for (const WordRange& word : fMisspelt)
        attributes.append(QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                                       word.start - cursor, word.length, format));
    // The event commits and composes no text; its formats replace those of the event before.
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(fField, &event);
}

bool FieldSpelling::eventFilter(QObject*, QEvent* event) {
    if (OpenedByMenuKey(event, fField, FieldCursor(fField).center())) return true;
    if (event->type() != QEvent::ContextMenu) return false;
    auto* request = static_cast<QContextMenuEvent*>(event);
    const bool byKey = request->reason() == QContextMenuEvent::Keyboard;
    // fText lags behind the field until the queued change arrives, and fMisspelt with it; until
    // then the field shows its standard menu.
    if (!fChecker->IsActive() || fText != fField->text()) return false;
    const int offset = byKey ? fField->cursorPosition() : fField->cursorPositionAt(request->pos());
    const WordRange* misspelt = MisspeltAt(fMisspelt, offset);
    if (misspelt == nullptr) return false;
    const QString word = fText.mid(misspelt->start, misspelt->length);
    const int start = misspelt->start;
    const QPoint globalPos =
        byKey ? fField->mapToGlobal(FieldCursor(fField).bottomLeft()) : request->globalPos();
    QLineEdit* field = fField;
    _ShowMenu(
        word, globalPos, [field] { return field->createStandardContextMenu(); },
        [field, start, word](const QString& replacement) {
            // Past the end of a shortened text mid returns less than the word, so this comparison
            // covers that case too.
            if (field->text().mid(start, word.size()) != word) return;
            field->setSelection(start, int(word.size()));
            // insert replaces the selection as an edit that can be undone, whereas setText would
            // clear the undo history.
            field->insert(replacement);
        });
    return true;
}
