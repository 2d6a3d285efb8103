// Whatever HTML an entry holds, what the sanitizer writes is well-formed (every element closed
// in order, attributes quoted, no raw "<" or "&" outside an entity) and holds only allowed
// elements and attributes, with no link the allow-list refuses.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSeed.h"
#include "HtmlSanitizer.h"

namespace {

// Names are compared exactly, so the output must spell them in lower case: a "<B>" aborts the run
// just as "<script>" does.
const std::set<std::string_view> kElements = {
    "a",     "abbr",  "b",     "blockquote", "br",     "caption", "center", "cite",  "code",  "dd",
    "del",   "div",   "dl",    "dt",         "em",     "h1",      "h2",     "h3",    "h4",    "h5",
    "h6",    "hr",    "i",     "ins",        "kbd",    "li",      "ol",     "p",     "pre",   "q",
    "s",     "small", "span",  "strike",     "strong", "sub",     "sup",    "table", "tbody", "td",
    "tfoot", "th",    "thead", "tr",         "tt",     "u",       "ul"};
const std::set<std::string_view> kAttributes = {"href",  "title",   "lang",   "dir",
                                                "start", "colspan", "rowspan"};

// Calls abort rather than assert, so the checks also hold in a build with NDEBUG, and the fuzzer
// records the input as a crash.
void Check(bool condition) {
    if (!condition) abort();
}

// As a browser reads the address: blanks and control characters skipped, case ignored.
bool AllowedLink(std::string_view value) {
    std::string squeezed;
    for (char c : value)
        if (static_cast<unsigned char>(c) > ' ') squeezed += char(std::tolower(c));
    // A link must match one of these starts, so relative and empty addresses are refused too. "
    // JavaScript:x" squeezes to "javascript:x" and matches none.
    return squeezed.starts_with("#") || squeezed.starts_with("http://") ||
           squeezed.starts_with("https://") || squeezed.starts_with("mailto:");
}

// Checks one tag from its "<" on; returns the index after its ">".
size_t CheckTag(const std::string& out, size_t at, std::vector<std::string>* open) {
    // The first ">" ends the tag, even inside quotes. A value holding a raw ">" is thus cut short
    // and fails the closing quote check below.
    const size_t end = out.find('>', at);
    Check(end != std::string::npos);
    std::string_view tag(out.data() + at + 1, end - at - 1);
    if (tag.starts_with("/")) {
        // Only the innermost open element may be closed, so "<b><i></b>" aborts. The emptiness
        // test comes first because back() needs an element.
        Check(!open->empty() && open->back() == tag.substr(1));
        open->pop_back();
        return end + 1;
    }
    // "<br />" is cut to "br" here; a leftover " /" would be read as an attribute without a value
    // and abort.
    const bool empty = tag.ends_with(" /");
    if (empty) tag.remove_suffix(2);
    const size_t space = tag.find(' ');
    const std::string name(tag.substr(0, space));
    Check(kElements.contains(name));
    // Without a space, substr(npos) would throw, so a bare tag gets an empty rest.
    std::string_view rest = space == std::string_view::npos ? "" : tag.substr(space);
    while (!rest.empty()) {
        Check(rest.starts_with(" "));
        // For ' href="#a"', equals is 5 and close is 9, giving "href" and "#a"; removing 10
        // characters leaves nothing, which ends the loop.
        const size_t equals = rest.find("=\"");
        Check(equals != std::string_view::npos);
        const std::string_view attribute = rest.substr(1, equals - 1);
        Check(kAttributes.contains(attribute));
        const size_t close = rest.find('"', equals + 2);
        Check(close != std::string_view::npos);
        const std::string_view value = rest.substr(equals + 2, close - equals - 2);
        if (attribute == "href") Check(AllowedLink(value));
        rest.remove_prefix(close + 1);
    }
    // These two never get a closing tag, so pushing them would make the next close mismatch.
    if (!empty && name != "br" && name != "hr") open->push_back(name);
    return end + 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    WriteSeed(*argc, *argv, "seed-entry",
              "<p onclick=x>Hi <b>there<a href=' javascript:x'>x</a><img src=http://x/y.png>"
              "<script>alert(1)</script><table><td>1</table>\n<pre>a\nb</pre>&amp;&lt;");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string html(reinterpret_cast<const char*>(data), size);
    std::string out;
    HtmlSanitizer::Sanitize(html, &out, {});
    std::vector<std::string> open;
    // Each branch moves at forward itself, past a whole tag, a whole entity or one character.
    for (size_t at = 0; at < out.size();) {
        if (out[at] == '<') {
            at = CheckTag(out, at, &open);
        } else if (out[at] == '&') {
            const size_t end = out.find(';', at);
            Check(end != std::string::npos);
            const std::string_view entity(out.data() + at, end - at + 1);
            Check(entity == "&amp;" || entity == "&lt;" || entity == "&gt;" || entity == "&quot;");
            at = end + 1;
        } else {
            Check(out[at] != '>');
            at++;
        }
    }
    // Catches elements never closed, which no closing tag would reveal.
    Check(open.empty());
    return 0;
}
