#include "PostCommandLine.h"

#include "ProgramVersion.h"

namespace {

constexpr char kUsage[] =
    "Usage: quillbeam-post --subject TEXT [OPTION]...\n"
    "Posts the text on standard input (or in --file) as a journal entry, with the server, proxy\n"
    "and user name of Quillbeam's settings and the password Quillbeam remembered.\n"
    "\n"
    "  --subject TEXT         the entry's subject\n"
    "  --mood NAME            the mood: one the server sent by its name, or any text\n"
    "  --music TEXT           what is playing\n"
    "  --security LEVEL       public, private or friends\n"
    "  --journal NAME         a journal the user may post to, instead of the own\n"
    "  --preformatted         the text is HTML of its own: no automatic formatting\n"
    "  --file PATH            take the text from PATH instead of standard input\n"
    "  --profile DIR          the settings and password of Quillbeam's profile DIR\n"
    "  --user NAME            post as NAME instead of the saved user name\n"
    "  --password-file PATH   the password is the first line of PATH\n"
    "  --help                 show this help and exit\n"
    "  --version              show the version and exit\n"
    "\n"
    "Prints the new entry's link, or its item id. Exit status: 0 posted, 1 refused by the\n"
    "server, 2 bad usage (a missing password too), 3 a network failure.\n";

}  // namespace

PostCommandLine::PostCommandLine(int argc, const char* const* argv)
    : CommandLineVerdict("quillbeam-post") {
    _Parse(argc, argv);
    if (ShouldRun() && !fSubjectGiven) Refuse("option '--subject' is required");
}

void PostCommandLine::_Parse(int argc, const char* const* argv) {
    for (int i = 1; i < argc && ShouldRun(); i++) {
        const std::string word = argv[i];
        const std::string option = word.substr(0, word.find('='));
        std::string value;
        if (word == "--help") {
            Answer(kUsage);
        } else if (word == "--version") {
            Answer(std::string("quillbeam-post (") + kProgramName + ") " + kProgramVersion + "\n");
        } else if (word == "--preformatted") {
            fOptions.autoformat = false;
        } else if (option == "--subject") {
            if (!_Value(option, argc, argv, &i, &fSubject)) return;
            fSubjectGiven = true;
        } else if (option == "--mood" || option == "--music" || option == "--journal" ||
                   option == "--file" || option == "--user" || option == "--password-file" ||
                   option == "--profile" || option == "--security") {
            if (!_Value(option, argc, argv, &i, &value)) return;
            if (option == "--mood") fMood = value;
            if (option == "--music") fOptions.music = value;
            if (option == "--journal") fOptions.journal = value;
            if (option == "--file") fFile = value;
            if (option == "--user") fUser = value;
            if (option == "--password-file") fPasswordFile = value;
            if (option == "--profile") fProfile = value;
            if (option == "--security") {
                if (value != "public" && value != "private" && value != "friends")
                    return Refuse("option '--security' takes public, private or friends");
                fOptions.security = value;
            }
        } else if (word.starts_with("-")) {
            return Refuse("unrecognized option '" + word + "'");
        } else {
            return Refuse("unexpected argument '" + word + "'");
        }
    }
}

bool PostCommandLine::_Value(const std::string& option, int argc, const char* const* argv, int* i,
                             std::string* value) {
    const std::string word = argv[*i];
    if (word.size() > option.size()) {
        *value = word.substr(option.size() + 1);
    } else if (*i + 1 < argc) {
        *value = argv[++*i];
    } else {
        Refuse("option '" + option + "' needs a value");
        return false;
    }
    if (!value->empty() || option == "--subject" || option == "--music") return true;
    Refuse("option '" + option + "' needs a value");
    return false;
}
