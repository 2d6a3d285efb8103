#include "HtmlSanitizer.h"

#include <gumbo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Elements kept, with the attributes each may keep besides the common ones.
struct AllowedElement {
    GumboTag tag;
    std::vector<std::string_view> attributes;
};

const std::vector<AllowedElement>& AllowedElements() {
    static const std::vector<AllowedElement> elements = {
        {GUMBO_TAG_A, {"href"}},   {GUMBO_TAG_ABBR, {}},
        {GUMBO_TAG_B, {}},         {GUMBO_TAG_BLOCKQUOTE, {}},
        {GUMBO_TAG_BR, {}},        {GUMBO_TAG_CAPTION, {}},
        {GUMBO_TAG_CENTER, {}},    {GUMBO_TAG_CITE, {}},
        {GUMBO_TAG_CODE, {}},      {GUMBO_TAG_DD, {}},
        {GUMBO_TAG_DEL, {}},       {GUMBO_TAG_DIV, {}},
        {GUMBO_TAG_DL, {}},        {GUMBO_TAG_DT, {}},
        {GUMBO_TAG_EM, {}},        {GUMBO_TAG_H1, {}},
        {GUMBO_TAG_H2, {}},        {GUMBO_TAG_H3, {}},
        {GUMBO_TAG_H4, {}},        {GUMBO_TAG_H5, {}},
        {GUMBO_TAG_H6, {}},        {GUMBO_TAG_HR, {}},
        {GUMBO_TAG_I, {}},         {GUMBO_TAG_INS, {}},
        {GUMBO_TAG_KBD, {}},       {GUMBO_TAG_LI, {}},
        {GUMBO_TAG_OL, {"start"}}, {GUMBO_TAG_P, {}},
        {GUMBO_TAG_PRE, {}},       {GUMBO_TAG_Q, {}},
        {GUMBO_TAG_S, {}},         {GUMBO_TAG_SMALL, {}},
        {GUMBO_TAG_SPAN, {}},      {GUMBO_TAG_STRIKE, {}},
        {GUMBO_TAG_STRONG, {}},    {GUMBO_TAG_SUB, {}},
        {GUMBO_TAG_SUP, {}},       {GUMBO_TAG_TABLE, {}},
        {GUMBO_TAG_TBODY, {}},     {GUMBO_TAG_TD, {"colspan", "rowspan"}},
        {GUMBO_TAG_TFOOT, {}},     {GUMBO_TAG_TH, {"colspan", "rowspan"}},
        {GUMBO_TAG_THEAD, {}},     {GUMBO_TAG_TR, {}},
        {GUMBO_TAG_TT, {}},        {GUMBO_TAG_U, {}},
        {GUMBO_TAG_UL, {}},
    };
    return elements;
}

constexpr std::string_view kCommonAttributes[] = {"title", "lang", "dir"};

// Elements left out with everything inside them: what runs, styles, loads, embeds or asks.
constexpr GumboTag kDroppedWhole[] = {
    GUMBO_TAG_SCRIPT,   GUMBO_TAG_STYLE,  GUMBO_TAG_IFRAME, GUMBO_TAG_FRAME,    GUMBO_TAG_FRAMESET,
    GUMBO_TAG_OBJECT,   GUMBO_TAG_EMBED,  GUMBO_TAG_APPLET, GUMBO_TAG_NOSCRIPT, GUMBO_TAG_TEMPLATE,
    GUMBO_TAG_TEXTAREA, GUMBO_TAG_SELECT, GUMBO_TAG_BUTTON, GUMBO_TAG_INPUT,    GUMBO_TAG_SVG,
    GUMBO_TAG_MATH,     GUMBO_TAG_AUDIO,  GUMBO_TAG_VIDEO,  GUMBO_TAG_SOURCE,   GUMBO_TAG_TRACK,
    GUMBO_TAG_HEAD,     GUMBO_TAG_TITLE,  GUMBO_TAG_LINK,   GUMBO_TAG_META,     GUMBO_TAG_BASE,
    GUMBO_TAG_PARAM,    GUMBO_TAG_MAP,    GUMBO_TAG_CANVAS, GUMBO_TAG_NOEMBED,  GUMBO_TAG_NOFRAMES,
};

// Elements are unwrapped below so many levels, so that no page nests without end.
constexpr size_t kDeepestNesting = 100;

const AllowedElement* FindAllowed(GumboTag tag) {
    for (const AllowedElement& element : AllowedElements())
        if (element.tag == tag) return &element;
    return nullptr;
}

bool DroppedWhole(const GumboNode* node) {
    if (node->type == GUMBO_NODE_TEMPLATE) return true;
    if (node->type != GUMBO_NODE_ELEMENT) return false;
    const GumboElement& element = node->v.element;
    if (element.tag_namespace != GUMBO_NAMESPACE_HTML) return true;
    return std::find(std::begin(kDroppedWhole), std::end(kDroppedWhole), element.tag) !=
           std::end(kDroppedWhole);
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

// An address a link may keep: http, https and mailto, or a fragment of the page. Browsers
// ignore blanks and control characters inside a scheme, so they are taken out before it is
// read; anything else with a colon before its first "/", "?" or "#" names a scheme that is not
// allowed, and an address without a scheme would be read against the disk the page lies on.
bool AllowedLink(std::string_view address) {
    std::string squeezed;
    for (char c : address)
        if (static_cast<unsigned char>(c) > ' ') squeezed += c;
    if (squeezed.starts_with("#")) return true;
    const std::string lower = Lower(squeezed);
    return lower.starts_with("http://") || lower.starts_with("https://") ||
           lower.starts_with("mailto:");
}

void AppendAttribute(std::string_view name, const std::string& value, std::string* out) {
    *out += ' ';
    *out += name;
    *out += "=\"";
    HtmlSanitizer::AppendEscaped(value, out);
    *out += '"';
}

bool IsVoid(GumboTag tag) { return tag == GUMBO_TAG_BR || tag == GUMBO_TAG_HR; }

class Writer {
public:
    Writer(std::string* out, const HtmlSanitizer::Options& options)
        : fOut(out), fOptions(options) {}

    // Walks the tree with a stack of its own: an entry may nest deeper than a thread's stack.
    void Write(const GumboNode* root) {
        struct Step {
            const GumboNode* node;
            size_t next;
            std::string closing;
        };
        std::vector<Step> stack;
        stack.push_back({root, 0, ""});
        size_t opened = 0;
        while (!stack.empty()) {
            Step& top = stack.back();
            const GumboVector& children = top.node->v.element.children;
            if (top.next >= children.length) {
                *fOut += top.closing;
                if (!top.closing.empty()) opened--;
                if (top.node->type == GUMBO_NODE_ELEMENT &&
                    top.node->v.element.tag == GUMBO_TAG_PRE)
                    fPreformatted--;
                stack.pop_back();
                continue;
            }
            const GumboNode* child = static_cast<const GumboNode*>(children.data[top.next++]);
            switch (child->type) {
                case GUMBO_NODE_TEXT:
                case GUMBO_NODE_WHITESPACE:
                case GUMBO_NODE_CDATA:
                    _Text(child->v.text.text);
                    break;
                case GUMBO_NODE_ELEMENT: {
                    if (DroppedWhole(child)) break;
                    if (child->v.element.tag == GUMBO_TAG_IMG) {
                        _Image(child->v.element);
                        break;
                    }
                    std::string closing;
                    if (opened < kDeepestNesting) closing = _Open(child->v.element);
                    if (!closing.empty()) opened++;
                    if (child->v.element.tag == GUMBO_TAG_PRE) fPreformatted++;
                    stack.push_back({child, 0, std::move(closing)});
                    break;
                }
                default:
                    break;
            }
        }
    }

private:
    void _Text(const char* text) {
        if (fPreformatted > 0 || !fOptions.breakLines) {
            HtmlSanitizer::AppendEscaped(text, fOut);
            return;
        }
        std::string_view rest = text;
        for (size_t newline; (newline = rest.find('\n')) != std::string_view::npos;) {
            HtmlSanitizer::AppendEscaped(std::string(rest.substr(0, newline)), fOut);
            *fOut += "<br />\n";
            rest.remove_prefix(newline + 1);
        }
        HtmlSanitizer::AppendEscaped(std::string(rest), fOut);
    }

    // Writes the start tag of an allowed element and returns its end tag; an element not
    // allowed is left out, its content kept, and "" returned.
    std::string _Open(const GumboElement& element) {
        const AllowedElement* allowed = FindAllowed(element.tag);
        if (allowed == nullptr) return "";
        const std::string name = gumbo_normalized_tagname(element.tag);
        *fOut += '<';
        *fOut += name;
        for (unsigned int i = 0; i < element.attributes.length; i++) {
            const GumboAttribute* attribute =
                static_cast<const GumboAttribute*>(element.attributes.data[i]);
            const std::string_view attributeName = attribute->name;
            const bool common =
                std::find(std::begin(kCommonAttributes), std::end(kCommonAttributes),
                          attributeName) != std::end(kCommonAttributes);
            const bool own = std::find(allowed->attributes.begin(), allowed->attributes.end(),
                                       attributeName) != allowed->attributes.end();
            if (!common && !own) continue;
            if (attributeName == "href" && !AllowedLink(attribute->value)) continue;
            AppendAttribute(attributeName, attribute->value, fOut);
        }
        if (IsVoid(element.tag)) {
            *fOut += " />";
            return "";
        }
        *fOut += '>';
        return "</" + name + ">";
    }

    // An image would load from where it lies: it becomes a link there, named by its text.
    void _Image(const GumboElement& element) {
        const GumboAttribute* source = gumbo_get_attribute(&element.attributes, "src");
        const GumboAttribute* alt = gumbo_get_attribute(&element.attributes, "alt");
        const std::string label = std::string("[image") +
                                  (alt != nullptr && *alt->value != '\0' ? ": " : "") +
                                  (alt != nullptr ? alt->value : "") + "]";
        if (source != nullptr && AllowedLink(source->value)) {
            *fOut += "<a";
            AppendAttribute("href", source->value, fOut);
            *fOut += '>';
            HtmlSanitizer::AppendEscaped(label, fOut);
            *fOut += "</a>";
        } else {
            HtmlSanitizer::AppendEscaped(label, fOut);
        }
    }

    std::string* fOut;
    const HtmlSanitizer::Options& fOptions;
    int fPreformatted = 0;
};

const GumboNode* FindBody(const GumboNode* node) {
    const GumboVector& children = node->v.element.children;
    for (unsigned int i = 0; i < children.length; i++) {
        const GumboNode* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_BODY)
            return child;
    }
    return nullptr;
}

}  // namespace

void HtmlSanitizer::Sanitize(const std::string& html, std::string* out, const Options& options) {
    const auto destroy = [](GumboOutput* output) {
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    };
    std::unique_ptr<GumboOutput, decltype(destroy)> parsed(
        gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size()), destroy);
    if (parsed == nullptr) return;
    // The document's <html> holds <head> and <body>; what a fragment puts in the head (a
    // style, a title) is left out with it.
    const GumboNode* root = parsed->root;
    const GumboNode* body = root != nullptr ? FindBody(root) : nullptr;
    if (body == nullptr) return;
    Writer(out, options).Write(body);
}

void HtmlSanitizer::AppendEscaped(const std::string& text, std::string* out) {
    for (char c : text) {
        switch (c) {
            case '&':
                *out += "&amp;";
                break;
            case '<':
                *out += "&lt;";
                break;
            case '>':
                *out += "&gt;";
                break;
            case '"':
                *out += "&quot;";
                break;
            default:
                // Control characters other than tab and line breaks are not allowed in XML.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    break;
                *out += c;
        }
    }
}
