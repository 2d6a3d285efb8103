// Every message code of the program, grouped by the window or operation that sends it. A code is
// four characters with the first in the most significant byte ("bx03" is 0x62783033). Messages
// carry no fields of the program's own unless the comment names them.
#pragma once

#include "SupportDefs.h"

// Controls whose message needs no action; the writer forwards it and the application ignores it.
constexpr uint32 kMsgNothing = FourCC("bx00");

// Login window
constexpr uint32 kMsgShowSettings = FourCC("bx01");
constexpr uint32 kMsgQuit = FourCC("bx02");  // also the writer's "Quit"
constexpr uint32 kMsgLogOn = FourCC("bx03");
// Its "Cancel" while a log-on is under way: the window ends the exchange itself.
constexpr uint32 kMsgCancelLogOn = FourCC("lgcn");

// Friends tab, to the application: "bx04" with the "username" string to add; "bx05" with the
// "friendItem" pointer, the FriendListItem to delete.
constexpr uint32 kMsgAddFriend = FourCC("bx04");
constexpr uint32 kMsgRemoveFriend = FourCC("bx05");
constexpr char kUsernameField[] = "username";
constexpr char kFriendItemField[] = "friendItem";

// Friends Of tab's "Add Friend", to the Account Manager: adds the selected user as "bx04" does.
constexpr uint32 kMsgFriendsOfAdd = FourCC("bx06");

// Settings window
constexpr uint32 kMsgProxyAddress = FourCC("bx07");
constexpr uint32 kMsgProxyPort = FourCC("bx08");
constexpr uint32 kMsgImportSettings = FourCC("bx09");
constexpr uint32 kMsgUseProxy = FourCC("bx10");
constexpr uint32 kMsgNetworkTimeout = FourCC("bx11");
// Its proxy user name and password fields; to the application once either changed, so that the
// password is filed in the keyring under the user name.
constexpr uint32 kMsgProxyUser = FourCC("pxyu");
constexpr uint32 kMsgProxyPassword = FourCC("pxyp");
constexpr uint32 kMsgProxyCredentialsChanged = FourCC("pxyc");
// Its Server tab: the Host field's commit and every edit of it, the Path field, the HTTPS box.
constexpr uint32 kMsgServerHost = FourCC("srvh");
constexpr uint32 kMsgServerHostEdited = FourCC("srvm");
constexpr uint32 kMsgServerPath = FourCC("srvp");
constexpr uint32 kMsgServerSecure = FourCC("srvs");
// Its Spelling tab, to the tab itself: the "Check spelling as I type" box, a "Language" item
// (with kSpellLanguageField, the dictionary's code), and the spell checker's news.
constexpr uint32 kMsgSpellCheck = FourCC("spck");
constexpr uint32 kMsgSpellLanguage = FourCC("splg");
constexpr uint32 kMsgSpellingStatus = FourCC("spst");
constexpr char kSpellLanguageField[] = "code";
// The spell checker's news, to the application, which tells of a word list set aside.
constexpr uint32 kMsgSpellingNews = FourCC("spnw");
// Its Notices tab's "Notify me of friends' new entries" box.
constexpr uint32 kMsgCheckFriends = FourCC("ckfr");
// To the application when the store could not be saved as the window closed: "status" (int32).
constexpr uint32 kMsgSettingsNotSaved = FourCC("stns");
constexpr char kSaveStatusField[] = "status";

// Writer window
constexpr uint32 kMsgLogOff = FourCC("bx12");
constexpr uint32 kMsgShowAccountManager = FourCC("bx13");
constexpr uint32 kMsgSendEvent = FourCC("bx14");
constexpr uint32 kMsgClearWriter = FourCC("bx15");
constexpr uint32 kMsgShowPostOptions = FourCC("bx16");
// Its "Archive" menu item, to the application.
constexpr uint32 kMsgShowArchive = FourCC("arcv");
// The writer's own: its subject or entry text was edited; a note for its note line, "note"
// string ("" takes the note away).
constexpr uint32 kMsgWriterEdited = FourCC("wred");
constexpr uint32 kMsgWriterNote = FourCC("wrnt");
// The writer's "Undo" on its note line and its "Undo Clear" item: the cleared entry comes back.
constexpr uint32 kMsgUndoClear = FourCC("wrun");
// The link on the writer's note line was clicked, "link" string: it opens in the browser.
constexpr uint32 kMsgOpenNoteLink = FourCC("wrlk");

// Event Editor
constexpr uint32 kMsgSaveEvent = FourCC("bx17");
constexpr uint32 kMsgCancelEdit = FourCC("bx18");
// Its "Delete" button, and the answer of the question it asks, with the alert's "which".
constexpr uint32 kMsgDeleteEvent = FourCC("eddl");
constexpr uint32 kMsgDeleteAnswer = FourCC("edla");
// The editor's own: the answers of its discard question and of its warning before a save, with
// the alert's "which".
constexpr uint32 kMsgDiscardAnswer = FourCC("edda");
constexpr uint32 kMsgSaveAnswer = FourCC("edsa");
// To the application after a save the server accepted, with "usejournal" (empty for the
// user's own): the archive brings the change.
constexpr uint32 kMsgEntrySaved = FourCC("evsv");
// To the application after a deletion the server accepted, with "usejournal" and "itemid": the
// entry leaves the History tab and the archive.
constexpr uint32 kMsgEntryDeleted = FourCC("evdl");

// Post Options window: "bx19" carries the optional "mood_id", "mood_name", "music",
// "usejournal", "picture", "security" strings and the "autoformat" bool.
constexpr uint32 kMsgSavePostOptions = FourCC("bx19");
constexpr uint32 kMsgClearPostOptions = FourCC("bx20");
constexpr uint32 kMsgGetTrackName = FourCC("bx21");
// Its menu items: "mood_id" and "mood_name"; "usejournal"; "picture"; "security"; a friend
// group's item, with "group_number".
constexpr uint32 kMsgMoodChosen = FourCC("mood");
constexpr uint32 kMsgJournalChosen = FourCC("joul");
constexpr uint32 kMsgPictureChosen = FourCC("picl");
constexpr uint32 kMsgSecurityChosen = FourCC("secl");
constexpr uint32 kMsgFriendGroupChosen = FourCC("frgc");
// A "Comments" item: "comments" as below, none for "Allowed".
constexpr uint32 kMsgCommentsChosen = FourCC("cmtl");
// What "bx19" (and "rsto") carry of the entry's own settings, each only when set: the typed
// tags; the entry's date ("YYYY-MM-DD HH:MM", local time); backdating (bool, true); comments
// ("disabled", or the screening "F" or "A"); the ticked friend groups' bits (uint32), beside
// "security" "usemask".
constexpr char kTagsField[] = "tags";
constexpr char kEntryDateField[] = "entry_date";
constexpr char kBackdatedField[] = "backdated";
constexpr char kCommentsField[] = "comments";
constexpr char kAllowMaskField[] = "allowmask";

// Log-on, from the application thread to the Post Options window (and the History tab):
// "newl" before the lists, which then replace what an earlier log-on delivered; "mood_id" and
// "mood_name"; "usejournal"; "picture".
constexpr uint32 kMsgNewLists = FourCC("newl");
constexpr uint32 kMsgNewMood = FourCC("newm");
constexpr uint32 kMsgNewJournal = FourCC("newj");
constexpr uint32 kMsgNewPicture = FourCC("newp");
// Log-on, from the application thread to each window that offers friend groups: the whole list,
// which replaces the one before, as "group_number" (int32) and "group_name" pairs in sort order.
constexpr uint32 kMsgFriendGroups = FourCC("frgs");
constexpr char kGroupNumberField[] = "group_number";
constexpr char kGroupNameField[] = "group_name";
// Log-on, from the application thread to the Post Options window once the lists above are
// posted: the choices of a restored draft, in the fields of "bx19" but "autoformat".
constexpr uint32 kMsgRestorePostOptions = FourCC("rsto");

// History tab: "cled" then "ehev" with "itemid" and, for another journal, "usejournal";
// "hsel" with the "source" menu item.
constexpr uint32 kMsgClearEventEditor = FourCC("cled");
constexpr uint32 kMsgEditEvent = FourCC("ehev");
constexpr uint32 kMsgHistoryJournalChosen = FourCC("hsel");
// To the Account Manager: how the ask for friends' new entries stands ("state", "next"); no
// "state" hides it.
constexpr uint32 kMsgFriendsCheckStatus = FourCC("ckst");
constexpr char kCheckStateField[] = "state";
constexpr char kCheckNextField[] = "next";

// Archive window: its search field on every edit, its "Sync" button, its journal items (with
// "source"), its list when a row is invoked.
constexpr uint32 kMsgArchiveSearch = FourCC("arsq");
constexpr uint32 kMsgArchiveSync = FourCC("arsy");
constexpr uint32 kMsgArchiveJournalChosen = FourCC("arjl");
constexpr uint32 kMsgArchiveOpenEntry = FourCC("arop");
// Its "Show deleted entries" check box.
constexpr uint32 kMsgArchiveShowDeleted = FourCC("ardl");
// From its rows: a row without its texts came into view.
constexpr uint32 kMsgArchiveRowsShown = FourCC("arrw");
// Its sync thread's reports, each with the int64 "generation" of the sync: the archive is open
// ("rebuilt" bool); a page is in ("listing" bool, "done" and "total" int64); the sync ended
// ("outcome" int32, "errmsg" string, "pending" int64, "status" int32, "failure" string: what
// failed, when an exchange did; "cut" bool: the listing ended short of its total).
constexpr uint32 kMsgArchiveSyncOpened = FourCC("arok");
constexpr uint32 kMsgArchiveSyncProgress = FourCC("arpg");
constexpr uint32 kMsgArchiveSyncEnded = FourCC("aren");
// Its "Export…" button.
constexpr uint32 kMsgArchiveExport = FourCC("arex");

// Export window: its "Export", "Cancel" and "Choose…" buttons, the folder its panel chose (with
// "path"); its export thread's reports, each with the int64 "generation" of the export: how far
// it is ("written", "total" int64), and its end ("status" int32, "folder" string, "written"
// int64).
constexpr uint32 kMsgExportStart = FourCC("exgo");
constexpr uint32 kMsgExportCancel = FourCC("exca");
constexpr uint32 kMsgExportChooseFolder = FourCC("exch");
constexpr uint32 kMsgExportFolderChosen = FourCC("exfc");
constexpr uint32 kMsgExportProgress = FourCC("expg");
constexpr uint32 kMsgExportEnded = FourCC("exen");

// Sent by nothing in the program; the application shows the writer.
constexpr uint32 kMsgShowWriter = FourCC("shwr");

// The what-code of the "saved_moods" record in the settings; never sent.
constexpr uint32 kSavedMoodsRecord = FourCC("smod");
