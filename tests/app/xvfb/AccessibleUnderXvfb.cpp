// Quillbeam as a screen-reader user meets it: with accessibility switched on in a desktop session
// of the test's own, the driver reads the program's tree over the accessibility bus (AT-SPI, as
// a screen reader does) and works it with the keyboard alone, against the journal test server.
// It reads the login window's fields, check box and button; is refused once and reads the alert;
// logs on by focusing the fields and pressing "Log On" through the accessibility interface;
// reads Settings' two tabs, the writer, Post Options (its friend groups too), the Account Manager's
// tabs, its Friends and Friends Of rows (a mutual friend's saying so), the Event Editor's fields,
// options and "Delete" and the Archive, finding no control without a name in any of them; hears
// the completions of Post Options' "Tags" field as the keys move through them; and goes through
// Tab orders, arrow keys and Escape with keys sent through the X server. Runs inside
// drive-under-xvfb.sh (DISPLAY, the user's directories) in a scripts/test-session.sh of its own
// (the bus). Exits 0 when every check held.
#include <atspi/atspi.h>

#include <functional>
#include <string>
#include <vector>

#include "JournalTestServer.h"
#include "XvfbDriver.h"

using namespace xvfb;

namespace {

// One object of the tree, holding its reference.
class Node {
public:
    Node() = default;
    explicit Node(AtspiAccessible* object) : fObject(object) {}
    Node(const Node& other) : fObject(other.fObject) {
        if (fObject != nullptr) g_object_ref(fObject);
    }
    Node& operator=(Node other) {
        std::swap(fObject, other.fObject);
        return *this;
    }
    ~Node() {
        if (fObject != nullptr) g_object_unref(fObject);
    }

    explicit operator bool() const { return fObject != nullptr; }
    bool operator==(const Node& other) const { return fObject == other.fObject; }
    AtspiAccessible* Get() const { return fObject; }

    std::string Name() const { return Text(atspi_accessible_get_name(fObject, nullptr)); }
    std::string Description() const {
        return Text(atspi_accessible_get_description(fObject, nullptr));
    }
    AtspiRole Role() const { return atspi_accessible_get_role(fObject, nullptr); }
    std::string RoleName() const { return Text(atspi_accessible_get_role_name(fObject, nullptr)); }

    bool Has(AtspiStateType state) const {
        AtspiStateSet* states = atspi_accessible_get_state_set(fObject);
        bool has = states != nullptr && atspi_state_set_contains(states, state);
        if (states != nullptr) g_object_unref(states);
        return has;
    }

    std::vector<Node> Children() const {
        std::vector<Node> children;
        gint count = atspi_accessible_get_child_count(fObject, nullptr);
        for (gint i = 0; i < count; i++)
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(fObject, i, nullptr))
                children.emplace_back(child);
        return children;
    }

    // The first object below this one (this one included) that matches, depth first.
    Node Find(const std::function<bool(const Node&)>& match) const {
        if (match(*this)) return *this;
        for (const Node& child : Children())
            if (Node found = child.Find(match)) return found;
        return Node();
    }

    Node Find(AtspiRole role, const std::string& name) const {
        return Find([&](const Node& node) { return node.Role() == role && node.Name() == name; });
    }

    std::vector<Node> All(AtspiRole role) const {
        std::vector<Node> found;
        Collect(role, &found);
        return found;
    }

    // The objects this one stands in a relation of the type to.
    std::vector<Node> Related(AtspiRelationType type) const {
        std::vector<Node> targets;
        GArray* relations = atspi_accessible_get_relation_set(fObject, nullptr);
        if (relations == nullptr) return targets;
        for (guint i = 0; i < relations->len; i++) {
            AtspiRelation* relation = g_array_index(relations, AtspiRelation*, i);
            if (atspi_relation_get_relation_type(relation) == type)
                for (gint t = 0; t < atspi_relation_get_n_targets(relation); t++)
                    targets.emplace_back(atspi_relation_get_target(relation, t));
            g_object_unref(relation);
        }
        g_array_free(relations, TRUE);
        return targets;
    }

    // Runs the action of that name; false when the object has none such.
    bool Act(const std::string& action) const {
        AtspiAction* actions = atspi_accessible_get_action_iface(fObject);
        if (actions == nullptr) return false;
        bool done = false;
        gint count = atspi_action_get_n_actions(actions, nullptr);
        for (gint i = 0; i < count && !done; i++)
            if (Text(atspi_action_get_action_name(actions, i, nullptr)) == action)
                done = atspi_action_do_action(actions, i, nullptr);
        g_object_unref(actions);
        return done;
    }

    bool GrabFocus() const {
        AtspiComponent* component = atspi_accessible_get_component_iface(fObject);
        if (component == nullptr) return false;
        bool done = atspi_component_grab_focus(component, nullptr);
        g_object_unref(component);
        return done;
    }

    std::string Contents() const {
        AtspiText* text = atspi_accessible_get_text_iface(fObject);
        if (text == nullptr) return "";
        std::string contents = Text(atspi_text_get_text(text, 0, -1, nullptr));
        g_object_unref(text);
        return contents;
    }

    // The subtree as indented lines of role and name, for a failure's report.
    std::string Dump(int depth = 0) const {
        std::string line = std::string(size_t(depth) * 2, ' ') + RoleName() + " \"" + Name() + "\"";
        if (Has(ATSPI_STATE_FOCUSED)) line += " (focused)";
        if (Has(ATSPI_STATE_SELECTED)) line += " (selected)";
        line += "\n";
        for (const Node& child : Children()) line += child.Dump(depth + 1);
        return line;
    }

private:
    AtspiAccessible* fObject = nullptr;

    static std::string Text(gchar* text) {
        std::string result = text != nullptr ? text : "";
        g_free(text);
        return result;
    }

    void Collect(AtspiRole role, std::vector<Node>* found) const {
        if (Role() == role) found->push_back(*this);
        for (const Node& child : Children()) child.Collect(role, found);
    }
};

Node gProgram;  // the program's application object on the bus

// What the program announced, as a screen reader hears it: each event's type and the role and
// name of the object it came from. Filled while the driver's main context runs.
struct Announcement {
    std::string type;
    std::string role;
    std::string source;
    Node from;
    int detail;  // of a state change: 1 for the state gained, 0 for lost
};
std::vector<Announcement> gHeard;

void Hear(AtspiEvent* event, void*) {
    std::string role, source;
    Node from;
    if (event->source != nullptr) {
        from = Node(ATSPI_ACCESSIBLE(g_object_ref(event->source)));
        role = from.RoleName();
        source = from.Name();
    }
    gHeard.push_back(
        {event->type != nullptr ? event->type : "", role, source, from, event->detail1});
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// Listens for what a screen reader listens for; the program's bridge sends only events that
// somebody has asked for.
void ListenForAnnouncements() {
    AtspiEventListener* listener = atspi_event_listener_new(Hear, nullptr, nullptr);
    for (const char* type : {"object:children-changed", "object:state-changed:selected",
                             "object:state-changed:focused", "object:text-changed",
                             "object:property-change:accessible-name"})
        atspi_event_listener_register(listener, type, nullptr);
}

// True once an event whose type begins with type has come from an object of that role and name.
bool Heard(const std::string& type, const std::string& role, const std::string& source) {
    return WaitFor([&] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        for (const Announcement& heard : gHeard)
            if (heard.type.rfind(type, 0) == 0 && heard.role == role && heard.source == source)
                return true;
        return false;
    });
}

std::string HeardSoFar() {
    std::string list;
    for (const Announcement& heard : gHeard)
        list += "\n  " + heard.type + " " + heard.role + " \"" + heard.source + "\"";
    return list;
}

// Waits for something the tree should come to show; the program answers on its own thread.
Node WaitForNode(const std::function<Node()>& look) {
    Node found;
    WaitFor([&] {
        atspi_accessible_clear_cache(gProgram.Get());
        found = look();
        return bool(found);
    });
    return found;
}

bool WaitForState(const Node& node, AtspiStateType state, bool wanted = true) {
    return WaitFor([&] {
        atspi_accessible_clear_cache(node.Get());
        return node.Has(state) == wanted;
    });
}

// The program's window of that title, shown.
Node Window(AtspiRole role, const std::string& title) {
    return WaitForNode([&] {
        for (const Node& window : gProgram.Children())
            if (window.Role() == role && window.Name() == title && window.Has(ATSPI_STATE_SHOWING))
                return window;
        return Node();
    });
}

bool Hides(const Node& window) { return WaitForState(window, ATSPI_STATE_SHOWING, false); }

// Finds the object under root or reports it missing with the tree it looked in.
Node Expect(const Node& root, AtspiRole role, const std::string& name) {
    Node found = WaitForNode([&] { return root.Find(role, name); });
    if (found) return found;
    gchar* roleName = atspi_role_get_name(role);
    Check(false,
          "\"" + root.Name() + "\" holds " + roleName + " \"" + name + "\" in:\n" + root.Dump());
    g_free(roleName);
    return found;
}

Node Focused(const Node& root) {
    return root.Find([](const Node& node) { return node.Has(ATSPI_STATE_FOCUSED); });
}

// Every control a screen reader lands on in the window has a name to say: no field, button,
// box, chooser, tab, row or menu item is announced as a bare role.
void CheckEveryControlNamed(const Node& window) {
    constexpr AtspiRole kSpoken[] = {
        ATSPI_ROLE_TEXT,         ATSPI_ROLE_PASSWORD_TEXT, ATSPI_ROLE_PUSH_BUTTON,
        ATSPI_ROLE_CHECK_BOX,    ATSPI_ROLE_COMBO_BOX,     ATSPI_ROLE_PUSH_BUTTON_MENU,
        ATSPI_ROLE_RADIO_BUTTON, ATSPI_ROLE_PAGE_TAB,      ATSPI_ROLE_LIST_ITEM,
        ATSPI_ROLE_MENU_ITEM,    ATSPI_ROLE_MENU};
    atspi_accessible_clear_cache(window.Get());
    std::vector<std::string> unnamed;
    std::function<void(const Node&)> visit = [&](const Node& node) {
        for (AtspiRole role : kSpoken)
            if (node.Role() == role && node.Name().empty()) unnamed.push_back(node.RoleName());
        for (const Node& child : node.Children()) visit(child);
    };
    visit(window);
    std::string list;
    for (const std::string& role : unnamed) list += " " + role;
    Check(unnamed.empty(), "every control of \"" + window.Name() + "\" is named; unnamed:" + list +
                               "\n" + window.Dump());
}

// Presses Tab until the focus is on the wanted object, at most limit times; each key is given
// a second to move the focus.
bool TabTo(const Node& window, const Node& wanted, int limit = 12) {
    for (int i = 0; i <= limit; i++) {
        for (int poll = 0; poll < 20; poll++) {
            if (Focused(window) == wanted) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (i < limit) Keys("Tab");
    }
    return false;
}

// The focus after one Tab, awaited until it moves off from.
Node TabFrom(const Node& window, const Node& from, const char* key = "Tab") {
    Keys(key);
    return WaitForNode([&] {
        Node focus = Focused(window);
        return focus && !(focus == from) ? focus : Node();
    });
}

void TurnAccessibilityOn() {
    Run("dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
        "org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled "
        "variant:boolean:true >/dev/null");
}

Node FindProgram() {
    Node desktop(atspi_get_desktop(0));
    Node program;
    WaitFor([&] {
        atspi_accessible_clear_cache(desktop.Get());
        for (const Node& application : desktop.Children())
            if (application.Name() == "quillbeam") program = application;
        return bool(program);
    });
    if (program) atspi_accessible_set_cache_mask(program.Get(), ATSPI_CACHE_NONE);
    return program;
}

void TypeInto(const Node& field, const std::string& text) {
    Check(field.GrabFocus() && WaitForState(field, ATSPI_STATE_FOCUSED),
          "\"" + field.Name() + "\" took the focus");
    Keys("ctrl+a");
    Type(text);
    // A password field keeps what was typed to itself.
    if (field.Role() == ATSPI_ROLE_PASSWORD_TEXT) return;
    Check(WaitFor([&] { return field.Contents() == text; }),
          "\"" + field.Name() + "\" holds what was typed: " + field.Contents());
}

void CheckLogin(const Node& login, Node* username, Node* password, Node* logOn) {
    *username = Expect(login, ATSPI_ROLE_TEXT, "Username");
    *password = Expect(login, ATSPI_ROLE_PASSWORD_TEXT, "Password");
    Node remember = Expect(login, ATSPI_ROLE_CHECK_BOX, "Remember Password");
    *logOn = Expect(login, ATSPI_ROLE_PUSH_BUTTON, "Log On");
    Node label = Expect(login, ATSPI_ROLE_LABEL, "Username");
    std::vector<Node> named = label ? label.Related(ATSPI_RELATION_LABEL_FOR) : std::vector<Node>{};
    Check(named.size() == 1 && named[0] == *username, "the label \"Username\" names its field");

    // Keyboard alone: the Tab order from the first field, and back.
    Check(TabTo(login, *username), "Tab reaches Username");
    Node next = TabFrom(login, *username);
    Check(next == *password, "Username, then Password: " + next.Name());
    next = TabFrom(login, next);
    Check(next == remember, "then Remember Password: " + next.Name());
    next = TabFrom(login, next);
    Check(next == *logOn, "then Log On: " + next.Name());
    next = TabFrom(login, next, "shift+Tab");
    Check(next == remember, "Shift+Tab goes back to Remember Password: " + next.Name());
}

// A wrong password: the alert is a dialog named by its text, with its button; Escape closes it.
void CheckAlert(const Node& username, const Node& password, const Node& logOn) {
    TypeInto(username, "demo");
    Check(Heard("object:text-changed:insert", "text", "Username"),
          "the typed name was announced:" + HeardSoFar());
    TypeInto(password, "wrong");
    Check(logOn.Act("Press"), "\"Log On\" pressed through its action");
    Node alert = Window(ATSPI_ROLE_DIALOG, "Invalid password");
    Check(bool(alert), "the refusal is a dialog named by its text");
    if (!alert) return;
    Expect(alert, ATSPI_ROLE_LABEL, "Invalid password");
    Expect(alert, ATSPI_ROLE_PUSH_BUTTON, "OK");
    Shot("1-alert");
    Keys("Escape");
    Check(Hides(alert), "Escape closed the alert");
    // No window manager here to hand the focus back to the window below.
    Run("xdotool search --onlyvisible --name '^Quillbeam v1\\.61$' windowfocus --sync 2>/dev/null");
}

// A pop-up menu's button, which Qt shows as a push button (or a menu button).
Node Chooser(const Node& root, const std::string& name) {
    return WaitForNode([&] {
        return root.Find([&](const Node& node) {
            AtspiRole role = node.Role();
            return node.Name() == name &&
                   (role == ATSPI_ROLE_PUSH_BUTTON || role == ATSPI_ROLE_PUSH_BUTTON_MENU ||
                    role == ATSPI_ROLE_COMBO_BOX);
        });
    });
}

// Presses the object of that role and name through its action and returns the window of that
// title it opens, a frame named by its title.
Node Open(const Node& from, AtspiRole role, const std::string& name, const std::string& title) {
    Node control = Expect(from, role, name);
    Check(control && control.Act("Press"), "\"" + name + "\" pressed through its action");
    Node window = Window(ATSPI_ROLE_FRAME, title);
    Check(bool(window), "\"" + title + "\" is a frame named by its title");
    return window;
}

// Escape in the window, given the focus first (no window manager here gives it), closes it.
void CloseByEscape(const Node& window) {
    Run("xdotool search --onlyvisible --name '^" + window.Name() +
        "$' windowfocus --sync 2>/dev/null");
    Keys("Escape");
    Check(Hides(window), "Escape closed " + window.Name());
}

// Settings through the login window's File menu: both tabs' fields named, Escape closes it.
void CheckSettings(const Node& login) {
    Node settings = Open(login, ATSPI_ROLE_MENU_ITEM, "Settings", "Settings");
    if (!settings) return;
    for (const char* field : {"Address", "Port #", "Wait"})
        Expect(settings, ATSPI_ROLE_TEXT, field);
    Expect(settings, ATSPI_ROLE_CHECK_BOX, "User Proxy Server");
    CheckEveryControlNamed(settings);
    Node server = Expect(settings, ATSPI_ROLE_PAGE_TAB, "Server");
    Check(server && server.Act("Press"), "the Server tab pressed");
    Check(server && WaitForState(server, ATSPI_STATE_SELECTED), "the Server tab is selected");
    Expect(settings, ATSPI_ROLE_TEXT, "Host");
    Expect(settings, ATSPI_ROLE_TEXT, "Path");
    Expect(settings, ATSPI_ROLE_CHECK_BOX, "Use Secure Connection (HTTPS)");
    CheckEveryControlNamed(settings);
    Node spelling = Expect(settings, ATSPI_ROLE_PAGE_TAB, "Spelling");
    Check(spelling && spelling.Act("Press"), "the Spelling tab pressed");
    Expect(settings, ATSPI_ROLE_CHECK_BOX, "Check spelling as I type");
    // The tab's last control: the others are there once it is.
    Expect(settings, ATSPI_ROLE_TEXT, "Spelling status");
    CheckEveryControlNamed(settings);
    Shot("1-settings");
    CloseByEscape(settings);
    Run("xdotool search --onlyvisible --name '^Quillbeam v1\\.61$' windowfocus --sync 2>/dev/null");
}

// The name of the next menu item that takes the focus after the first seen announcements, as a
// screen reader hears it; "" when none does.
std::string NextFocusedMenuItem(size_t* seen) {
    std::string name;
    WaitFor([&] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        for (; *seen < gHeard.size() && name.empty(); ++*seen)
            if (gHeard[*seen].type.rfind("object:state-changed:focused", 0) == 0 &&
                gHeard[*seen].role == "menu item")
                name = gHeard[*seen].source;
        return !name.empty();
    });
    return name;
}

// A misspelt word in the writer's entry: its menu, opened from the keyboard, offers the
// corrections as items a screen reader hears by their names, the likeliest first. The word is
// underlined once the spell checker's worker has answered; a menu opened before that is the
// usual one, closed and asked for again.
void CheckSpelling(const Node& entry) {
    Check(entry.GrabFocus() && WaitForState(entry, ATSPI_STATE_FOCUSED),
          "the entry took the focus");
    Type("Teh");
    std::string first;
    size_t seen = gHeard.size();
    for (int tries = 0; tries < 20 && first != "The"; tries++) {
        if (tries > 0) Keys("Escape");
        Keys("shift+F10 Down");
        first = NextFocusedMenuItem(&seen);
    }
    Check(first == "The", "the menu's first item is \"The\": " + first);
    Shot("7-spelling-menu");
    Keys("Return");
    Check(WaitFor([&] { return entry.Contents() == "The"; }),
          "the entry holds the correction: " + entry.Contents());
}

// The Archive through the writer's File menu: its search field named, Escape closes it.
void CheckArchive(const Node& writer) {
    Node archive = Open(writer, ATSPI_ROLE_MENU_ITEM, "Archive", "Archive");
    if (!archive) return;
    Expect(archive, ATSPI_ROLE_TEXT, "Find");
    Expect(archive, ATSPI_ROLE_PUSH_BUTTON, "Sync");
    Check(bool(WaitForNode([&] {
              return archive.Find([](const Node& node) {
                  return node.Name().find("last synced") != std::string::npos;
              });
          })),
          "the Archive's status line tells of its first sync:\n" + archive.Dump());
    CheckEveryControlNamed(archive);
    Shot("6-archive");
    CloseByEscape(archive);
}

// The list item a screen reader hears take the focus next, from *seen on; empty when none did.
Node NextFocusedListItem(size_t* seen) {
    Node item;
    WaitFor([&] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        for (; *seen < gHeard.size() && !item; ++*seen)
            if (gHeard[*seen].type.rfind("object:state-changed:focused", 0) == 0 &&
                gHeard[*seen].role == "list item" && gHeard[*seen].detail == 1)
                item = gHeard[*seen].from;
        return bool(item);
    });
    return item;
}

// Post Options' "Tags" field, typed into through the X server after the Archive has synced the
// journal's tagged entries: Down moves the focus a screen reader follows into the list under
// the field, a list named "Completions" whose rows are the archive's tags that start as typed,
// the most used first; Up and Enter put the first in place, and Escape closes the list alone.
void CheckTagCompletion(const Node& writer) {
    Node options = Open(writer, ATSPI_ROLE_PUSH_BUTTON, "Post Options", "Post Options");
    if (!options) return;
    Node tags = Expect(options, ATSPI_ROLE_TEXT, "Tags");
    if (!tags) return;
    Check(tags.GrabFocus() && WaitForState(tags, ATSPI_STATE_FOCUSED), "\"Tags\" took the focus");
    Type("walks, ga");
    size_t seen = gHeard.size();
    Keys("Down");
    Node first = NextFocusedListItem(&seen);
    Check(first && first.Name() == "garden",
          "Down reads the first completion: " + (first ? first.Name() : "") + HeardSoFar());
    Shot("9-tag-completion");
    if (first) {
        Node list(atspi_accessible_get_parent(first.Get(), nullptr));
        std::vector<std::string> rows;
        if (list)
            for (const Node& row : list.All(ATSPI_ROLE_LIST_ITEM)) rows.push_back(row.Name());
        Check(list && list.Role() == ATSPI_ROLE_LIST && list.Name() == "Completions",
              "the rows are in a list named \"Completions\"");
        Check(rows == std::vector<std::string>{"garden", "games"},
              "its rows are the archive's tags that start so, the most used first");
    }
    Keys("Down");
    Node second = NextFocusedListItem(&seen);
    Check(second && second.Name() == "games", "Down reads the next completion");
    Keys("Up Return");
    Check(WaitFor([&] { return tags.Contents() == "walks, garden"; }),
          "Up and Enter put the tag in place: " + tags.Contents());
    // Escape in the list closes the list alone: typing goes on in the window's field.
    Type(", g");
    Keys("Down");
    Check(bool(NextFocusedListItem(&seen)), "the next tag's completions show");
    Keys("Escape");
    Type("x");
    Check(WaitFor([&] { return tags.Contents() == "walks, garden, gx"; }),
          "Escape closed the list and left Post Options open: " + tags.Contents());
    Keys("Escape");
    Check(Hides(options), "Escape closed Post Options");
}

void CheckPostOptions(const Node& writer) {
    Node options = Open(writer, ATSPI_ROLE_PUSH_BUTTON, "Post Options", "Post Options");
    if (!options) return;
    Expect(options, ATSPI_ROLE_TEXT, "Other");
    Node music = Expect(options, ATSPI_ROLE_TEXT, "Music");
    for (const char* chooser : {"Mood", "Journals", "Pictures", "Security", "Comments"}) {
        Check(bool(Chooser(options, chooser)),
              std::string("the chooser \"") + chooser + "\" is named:\n" + options.Dump());
    }
    Node security = Chooser(options, "Security");
    Check(security && security.Description() == "Security",
          "the Security chooser tells what it shows: " + (security ? security.Description() : ""));
    Expect(options, ATSPI_ROLE_CHECK_BOX, "Auto-Formatting");
    Expect(options, ATSPI_ROLE_TEXT, "Tags");
    Expect(options, ATSPI_ROLE_TEXT, "Entry Date");
    Expect(options, ATSPI_ROLE_CHECK_BOX, "Backdate");
    CheckEveryControlNamed(options);
    Shot("3-post-options");
    // The Tab order reads the rows: the mood and "Other:", "Music:" and "...", the three
    // choosers, the box and the buttons, then the entry's own settings below them.
    Node mood = Chooser(options, "Mood");
    Check(TabTo(options, mood), "Tab reaches the Mood chooser first");
    std::vector<std::string> order{"Mood"};
    for (int i = 0; i < 13; i++) order.push_back(TabFrom(options, Focused(options)).Name());
    const std::vector<std::string> expected{"Mood",     "Other",    "Music",    "...",
                                            "Journals", "Pictures", "Security", "Auto-Formatting",
                                            "Clear",    "Save",     "Tags",     "Entry Date",
                                            "Backdate", "Comments"};
    Check(order == expected, "Post Options' Tab order reads its rows");
    // The Security menu, opened from the keyboard, offers the friend groups by name.
    Check(TabTo(options, security), "Tab reaches the Security chooser");
    // Up from the first item wraps round to the last; the items passed on the way are heard
    // first.
    size_t seen = gHeard.size();
    Keys("space Up");
    auto hear = [&seen](const std::string& wanted) {
        std::string item;
        do item = NextFocusedMenuItem(&seen);
        while (!item.empty() && item != wanted);
        return item;
    };
    Check(hear("Friend Groups") == "Friend Groups", "the Security menu holds \"Friend Groups\"");
    // Its groups in their sort order, the first heard as the submenu opens.
    Keys("Right");
    Check(hear("Book club") == "Book club", "\"Friend Groups\" opens on its first group");
    Shot("3a-security-menu");
    Keys("Escape Escape");
    Check(WaitForState(security, ATSPI_STATE_FOCUSED), "Escape closed the Security menu");
    Keys("Escape");
    Check(Hides(options), "Escape closed Post Options");
    (void)music;
}

// The File menu's item, chosen through its action as a screen reader does.
void CheckAccountManager(const Node& writer) {
    Node account = Open(writer, ATSPI_ROLE_MENU_ITEM, "Account Manager", "Account Manager");
    if (!account) return;
    Node tabs = Expect(account, ATSPI_ROLE_PAGE_TAB_LIST, "");
    for (const char* tab : {"Friends", "Friends Of", "History"})
        Expect(account, ATSPI_ROLE_PAGE_TAB, tab);
    Node list = Expect(account, ATSPI_ROLE_LIST, "");
    Node alice = Expect(list, ATSPI_ROLE_LIST_ITEM, "alice");
    // The rows came from the server after the window opened: their adding was announced.
    Check(Heard("object:children-changed:add", "list", ""),
          "the rows' adding was announced:" + HeardSoFar());
    Node bob = Expect(list, ATSPI_ROLE_LIST_ITEM, "bob");
    Node name = Expect(account, ATSPI_ROLE_TEXT, "Name");
    Node remove = Expect(account, ATSPI_ROLE_PUSH_BUTTON, "Delete Selected");
    Expect(account, ATSPI_ROLE_LABEL,
           "This is your Friends List, you can add a username or delete one.");

    // The list takes the focus by Tab; the arrows move its selection, announced on the rows.
    Check(TabTo(account, list) || TabTo(account, alice), "Tab reaches the Friends list");
    Keys("Down");
    Check(WaitForState(alice, ATSPI_STATE_SELECTED), "Down selects alice");
    Check(Heard("object:state-changed:selected", "list item", "alice"),
          "alice's selection was announced:" + HeardSoFar());
    Keys("Down");
    Check(
        WaitForState(bob, ATSPI_STATE_SELECTED) && WaitForState(alice, ATSPI_STATE_SELECTED, false),
        "Down again selects bob instead");
    Keys("Up");
    Check(WaitForState(alice, ATSPI_STATE_SELECTED), "Up selects alice again");
    CheckEveryControlNamed(account);
    Shot("4-friends");
    Node next = TabFrom(account, Focused(account));
    Check(next == name, "after the list, Tab goes to the Name field: " + next.Name());
    Check(TabTo(account, remove, 3), "Tab reaches \"Delete Selected\"");

    // Friends Of through its tab's action: bob stands in both lists, and his row says so.
    Node friendsOf = account.Find(ATSPI_ROLE_PAGE_TAB, "Friends Of");
    Check(friendsOf && friendsOf.Act("Press"), "the Friends Of tab pressed");
    Expect(account, ATSPI_ROLE_LIST_ITEM, "bob, mutual friend");
    Expect(account, ATSPI_ROLE_LIST_ITEM, "carol");

    // The History tab through its action; a row's press opens the Event Editor.
    Node history = account.Find(ATSPI_ROLE_PAGE_TAB, "History");
    Check(history && history.Act("Press"), "the History tab pressed");
    Check(history && WaitForState(history, ATSPI_STATE_SELECTED), "the History tab is selected");
    Node journal = Chooser(account, "Journal to Edit");
    Check(journal && journal.Description() == "default",
          "the History tab's journal chooser is named and tells what it shows:\n" + account.Dump());
    Node row = WaitForNode([&] {
        std::vector<Node> rows = account.All(ATSPI_ROLE_LIST_ITEM);
        return rows.empty() ? Node() : rows.front();
    });
    Check(row && !row.Name().empty(), "the History list has rows named by their texts");
    Check(row && row.Act("Press"), "a History row pressed");
    Node editor = Window(ATSPI_ROLE_FRAME, "Event Editor");
    Check(bool(editor), "the Event Editor is a frame with its title");
    if (editor) {
        for (const char* field : {"Month", "Day", "Year", "H", "M", "S", "Subject"})
            Expect(editor, ATSPI_ROLE_TEXT, field);
        Expect(editor, ATSPI_ROLE_PUSH_BUTTON, "Delete");
        Expect(editor, ATSPI_ROLE_TEXT, "Tags");
        Expect(editor, ATSPI_ROLE_CHECK_BOX, "Backdate");
        for (const char* chooser : {"Comments", "Security"})
            Check(bool(Chooser(editor, chooser)), std::string("the editor's chooser \"") + chooser +
                                                      "\" is named:\n" + editor.Dump());
        Node entry = Expect(editor, ATSPI_ROLE_TEXT, "Entry");
        Check(entry && entry.Has(ATSPI_STATE_MULTI_LINE), "the entry is a multi-line text");
        Check(WaitFor([&] { return !entry.Contents().empty(); }), "the entry's text came");
        CheckEveryControlNamed(editor);
        Shot("5-editor");
        Keys("Escape");
        Check(Hides(editor), "Escape closed the Event Editor");
    }
    Run("xdotool search --name '^Account Manager$' windowfocus --sync 2>/dev/null");
    Keys("Escape");
    Check(Hides(account), "Escape closed the Account Manager");
    (void)writer;
    (void)tabs;
}

}  // namespace

int main(int argc, char** argv) {
    if (!TakeArguments(argc, argv, "accessible")) return 2;
    TurnAccessibilityOn();
    if (atspi_init() < 0) return 1;
    ListenForAnnouncements();
    JournalTestServer server;
    if (server.Start() != B_OK || !PointAt(server)) return 1;
    // Tagged entries, for the tags the Archive's sync brings and Post Options completes.
    for (const char* tags : {"garden, walks", "garden", "games"})
        server.Service().Handle(std::string("mode=postevent&event=Tagged&year=2024&mon=01&day=02"
                                            "&hour=10&min=00&user=demo&password=demo"
                                            "&prop_taglist=") +
                                tags);
    const pid_t program = StartProgram(argv[1]);
    if (program < 0) return 1;
    gProgram = FindProgram();
    Check(bool(gProgram), "the program is on the accessibility bus");
    if (!gProgram) return Finish();

    Node login = Window(ATSPI_ROLE_FRAME, "Quillbeam v1.61");
    Check(bool(login), "the login window is a frame named by its title");
    Node username, password, logOn;
    if (login) {
        CheckLogin(login, &username, &password, &logOn);
        CheckEveryControlNamed(login);
        CheckAlert(username, password, logOn);
        CheckSettings(login);
        // Logging on without the pointer: the fields focused and the button pressed through
        // the accessibility interface.
        TypeInto(password, "demo");
        Check(logOn.Act("Press"), "\"Log On\" pressed through its action");
    }
    const std::string writerWindow = WaitForWindow("Demo Writer.s Dayleaf");
    Node writer = Window(ATSPI_ROLE_FRAME, "Demo Writer's Dayleaf");
    Check(bool(writer), "the writer is a frame named by its title");
    if (writer) {
        Shot("2-writer");
        Expect(writer, ATSPI_ROLE_TEXT, "Subject");
        Node entry = Expect(writer, ATSPI_ROLE_TEXT, "Entry");
        Check(entry && entry.Has(ATSPI_STATE_MULTI_LINE), "the writer's entry is multi-line");
        CheckEveryControlNamed(writer);
        CheckSpelling(entry);
        CheckPostOptions(writer);
        CheckAccountManager(writer);
        CheckArchive(writer);
        CheckTagCompletion(writer);
    }
    QuitFrom(writerWindow, program);
    server.Stop();
    gProgram = Node();
    return Finish();
}
