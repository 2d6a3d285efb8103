// Makes HTML from elsewhere safe to open: it is parsed as a browser parses it (HTML5) and written
// back with only the elements and attributes of an allow-list, so no script, style, event
// attribute, form, frame or embedded object comes through, links keep only http, https and
// mailto addresses or a fragment, and nothing loads from anywhere when the page opens: an image
// becomes a link to where it was. The output is well-formed (every element closed, void ones
// written "<br />", attributes quoted, only the entities XML knows), so it also reads as XML.
//
// Threads: any; it keeps no state.
#pragma once

#include <string>

class HtmlSanitizer {
public:
    struct Options {
        // Line breaks of the text, outside <pre>, become <br />: the server shows an entry so
        // unless it was written preformatted.
        bool breakLines = true;
    };

    // Appends the safe form of html, a fragment of a body, to out.
    static void Sanitize(const std::string& html, std::string* out, const Options& options);
    // Appends text with "&", "<", ">" and '"' written as entities.
    static void AppendEscaped(const std::string& text, std::string* out);
};
