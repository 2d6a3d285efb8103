/*
 * Keeps three things in step: the stored settings, the spell checker and the tab's controls. The
 * constructor reads the store and sets up the checker, so the settings take effect even if the tab
 * is never selected. After that a click or a menu choice comes back as a message to
 * MessageReceived, which has the store written and then the checker told. The checker's own
 * reports arrive the same way, as kMsgSpellingStatus, and refresh the status line.
 */
#include "DLSettingsViewSpelling.h"

#include <stdlib.h>

#include "BCheckBox.h"
#include "BMenuField.h"
#include "BMenuItem.h"
#include "BMessage.h"
#include "BPopUpMenu.h"
#include "BTextView.h"
#include "MessageCodes.h"
#include "SettingsFile.h"
#include "SettingsTabStyle.h"
#include "SettingsValues.h"
#include "SpellChecker.h"

namespace {

constexpr rgb_color kBackground = {216, 216, 216, 255};

std::string StatusLine(const SpellingStatus& status) {
    switch (status.state) {
        case SpellingState::kNoDictionaries:
            return "No spelling dictionaries are installed, so spelling is not checked.";
        case SpellingState::kFailed:
            // The error has to be a whole sentence with its full stop, since a second sentence is
            // put straight after it.
            return status.error + " Spelling is not checked.";
        case SpellingState::kLoading:
            return "Loading the dictionary\u2026";
        default:
            return "";
    }
}

}  // namespace

DLSettingsViewSpelling::DLSettingsViewSpelling(BRect frame, SettingsFile* store,
                                               std::shared_ptr<SpellChecker> checker)
    : BView(frame, "Spelling", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE),
      fStore(store),
      fChecker(std::move(checker)) {
    SetViewColor(kBackground);
    const auto& dictionaries = fChecker->Dictionaries();
    fEnabled = FindOrAddBool(fStore, kSpellCheckKey, !dictionaries.empty());
    fCode = FindOrAddString(fStore, kSpellLanguageKey,
                            DefaultDictionary(dictionaries, getenv("LANG")).c_str());
    // A language no longer installed gives way to the default, without changing the setting.
    bool installed = false;
    // With "de" stored and only "en" and "fr" installed, this stays false: the checker gets the
    // default, while fCode and the store keep "de".
    for (const DictionaryInfo& info : dictionaries) installed = installed || info.code == fCode;
    fChecker->SetLanguage(installed ? fCode : DefaultDictionary(dictionaries, getenv("LANG")));
    fChecker->SetEnabled(fEnabled);
}

DLSettingsViewSpelling::~DLSettingsViewSpelling() {
    // The checker is shared and may outlive the tab, so it must not keep a listener for it.
    if (fListener >= 0) fChecker->RemoveListener(fListener);
}

// Runs in the window thread, each time the tab is selected: a tab not shown is no handler of the
// window, so the targets are set anew.
void DLSettingsViewSpelling::AttachedToWindow() {
    BView::AttachedToWindow();
    if (fCheck == nullptr) _AddControls();
    fCheck->SetTarget(this);
    fLanguage->Menu()->SetTargetForItems(this);
    // Each selection registers anew, so the earlier listener goes first; otherwise they would pile
    // up. A negative number means none is registered yet.
    if (fListener >= 0) fChecker->RemoveListener(fListener);
    // Watching starts before the status is read, so a change in between still arrives as a
    // message.
    fListener = fChecker->StartWatching(BMessenger(this), kMsgSpellingStatus);
    _ShowStatus();
}

void DLSettingsViewSpelling::_AddControls() {
    const auto& dictionaries = fChecker->Dictionaries();
    fCheck = new BCheckBox(BRect(10, 10, 330, 28), "checkbox", "Check spelling as I type",
                           new BMessage(kMsgSpellCheck), B_FOLLOW_LEFT | B_FOLLOW_TOP,
                           kSettingsControlFlags);
    fCheck->SetValue(fEnabled ? B_CONTROL_ON : B_CONTROL_OFF);
    AddChild(fCheck);

    auto* menu = new BPopUpMenu("Language", true, true);
    for (const DictionaryInfo& info : dictionaries) {
        auto* message = new BMessage(kMsgSpellLanguage);
        message->AddString(kSpellLanguageField, info.code);
        auto* item = new BMenuItem(info.name.c_str(), message);
        menu->AddItem(item);
        // Marks the language the checker reports, not fCode, so the menu can show the default when
        // the stored language is not installed. The menu takes its label from the marked item.
        item->SetMarked(info.code == fChecker->Status().language);
    }
    fLanguage = new BMenuField(BRect(10, 38, 330, 58), "language", "Language", menu, true,
                               B_FOLLOW_LEFT | B_FOLLOW_TOP, kSettingsControlFlags);
    fLanguage->SetDivider(70);
    fLanguage->SetViewColor(kBackground);
    AddChild(fLanguage);

    fStatus = new BTextView(BRect(12, 68, 330, 110), "status", BRect(0, 0, 318, 42));
    fStatus->SetViewColor(kBackground);
    fStatus->MakeEditable(false);
    fStatus->MakeSelectable(false);
    fStatus->SetAccessibleName("Spelling status");
    AddChild(fStatus);

    // Only the display is turned off: SetValue sends no message, so _StoreCheck does not run and
    // the stored setting stays as it was.
    if (dictionaries.empty()) {
        fCheck->SetValue(B_CONTROL_OFF);
        fCheck->SetEnabled(false);
        fLanguage->SetEnabled(false);
    }
}

void DLSettingsViewSpelling::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kMsgSpellCheck:
            _StoreCheck();
            break;
        case kMsgSpellLanguage:
            _StoreLanguage(message);
            break;
        case kMsgSpellingStatus:
            _ShowStatus();
            break;
        default:
            BView::MessageReceived(message);
            break;
    }
}

std::string DLSettingsViewSpelling::StatusText() const {
    return fStatus != nullptr ? fStatus->Text() : "";
}

void DLSettingsViewSpelling::_StoreCheck() {
    fEnabled = fCheck->Value() == B_CONTROL_ON;
    ReplaceOrAddBool(fStore, kSpellCheckKey, fEnabled);
    fChecker->SetEnabled(fEnabled);
}

void DLSettingsViewSpelling::_StoreLanguage(BMessage* message) {
    const char* code = nullptr;
    // A message without a code leaves the store and the checker as they were.
    if (message->FindString(kSpellLanguageField, &code) != B_OK || code == nullptr) return;
    fCode = code;
    ReplaceOrAddString(fStore, kSpellLanguageKey, code);
    fChecker->SetLanguage(fCode);
}

void DLSettingsViewSpelling::_ShowStatus() {
    // Needs fStatus, so _AddControls must have run. An unchanged line is not set again.
    std::string line = StatusLine(fChecker->Status());
    if (line != fStatus->Text()) fStatus->SetText(line.c_str());
}
