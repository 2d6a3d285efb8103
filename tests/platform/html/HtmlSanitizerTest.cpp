/*
 * Feeds HTML fragments to HtmlSanitizer and compares the text that comes back. A table covers
 * which tags, attributes and addresses survive; two further tests cover line breaking and very
 * deep nesting. The output is rebuilt markup, not the input with pieces cut out, so even harmless
 * input may come back in another form.
 */
#include <gtest/gtest.h>

#include "HtmlSanitizer.h"

namespace {

// The braces fill the sanitizer's options, of which these tests set just the line breaking.
std::string Sanitized(const std::string& html, bool breakLines = false) {
    std::string out;
    HtmlSanitizer::Sanitize(html, &out, {breakLines});
    return out;
}

struct Case {
    const char* html;
    const char* safe;
};

TEST(HtmlSanitizer, KeepsTheAllowedAndDropsWhatRunsOrLoads) {
    // Expected texts are exact, including what parsing normalises: an open <i> is closed, <br>
    // becomes <br />, a table gains its tbody, and &nbsp; becomes the UTF-8 bytes C2 A0. A refused
    // address costs the link its href but not its text.
    const Case cases[] = {
        {"<p>Hello <b>world</b></p>", "<p>Hello <b>world</b></p>"},
        {"a<script>alert(1)</script>b", "ab"},
        {"<SCRIPT SRC=x.js></SCRIPT>c", "c"},
        {"<style>body{background:url(http://x/)}</style>d", "d"},
        {"<p onclick=\"x()\" onload=y title=\"t\">e</p>", "<p title=\"t\">e</p>"},
        {"<a href=\"javascript:alert(1)\">f</a>", "<a>f</a>"},
        {"<a href=\" JaVa\tScRiPt:alert(1)\">g</a>", "<a>g</a>"},
        {"<a href=\"data:text/html,x\">h</a>", "<a>h</a>"},
        {"<a href=\"vbscript:x\">i</a>", "<a>i</a>"},
        {"<a href=\"https://example.org/?a=1&amp;b=2\">j</a>",
         "<a href=\"https://example.org/?a=1&amp;b=2\">j</a>"},
        {"<a href=\"mailto:me@example.org\">k</a>", "<a href=\"mailto:me@example.org\">k</a>"},
        {"<a href=\"#top\">l</a>", "<a href=\"#top\">l</a>"},
        // A relative address would be read against the disk the page lies on.
        {"<a href=\"/users/me\">m</a>", "<a>m</a>"},
        {"<img src=\"http://example.org/cat.png\" alt=\"cat\">",
         "<a href=\"http://example.org/cat.png\">[image: cat]</a>"},
        {"<img src=\"javascript:x\" onerror=\"y()\">", "[image]"},
        {"<iframe src=\"https://example.org/\"></iframe>n", "n"},
        {"<object data=\"x.swf\"><embed src=\"x.swf\"></object>o", "o"},
        {"<svg onload=\"x()\"><script>y()</script></svg>p", "p"},
        {"<form action=\"http://x/\"><input name=q><button>Go</button></form>q", "q"},
        {"<div style=\"background:url(http://x/)\" class=c>r</div>", "<div>r</div>"},
        {"<lj-cut text=\"more\">s</lj-cut>", "s"},
        {"<p>unclosed <i>t", "<p>unclosed <i>t</i></p>"},
        {"u<br>v<hr>", "u<br />v<hr />"},
        {"1 &lt; 2 &amp;&amp; \"q\"", "1 &lt; 2 &amp;&amp; &quot;q&quot;"},
        {"&nbsp;&eacute;", "\xC2\xA0\xC3\xA9"},
        {"<td colspan=2 onmouseover=x>w</td>", "w"},
        {"<table><tr><td colspan=\"2\">x</td></tr></table>",
         "<table><tbody><tr><td colspan=\"2\">x</td></tr></tbody></table>"},
        {"<p dir=\"rtl\">\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D</p>",
         "<p dir=\"rtl\">\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D</p>"},
        {"<!-- <script>x()</script> -->y", "y"},
        {"<title>z</title><meta http-equiv=refresh content=\"0;url=http://x/\">z2", "z2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sanitized(c.html), c.safe) << c.html;
}

// With breaking on, the newline stays and gains a <br /> before it; inside pre it is left alone.
TEST(HtmlSanitizer, BreaksLinesOutsidePreformattedText) {
    EXPECT_EQ(Sanitized("one\ntwo<pre>a\nb</pre>", true), "one<br />\ntwo<pre>a\nb</pre>");
    EXPECT_EQ(Sanitized("one\ntwo", false), "one\ntwo");
}

// A tree deeper than a thread's stack is walked all the same, and stays balanced.
TEST(HtmlSanitizer, DeepNestingIsUnwrappedBelowALimit) {
    std::string html;
    for (int i = 0; i < 5000; i++) html += "<span>";
    html += "deep";
    const std::string out = Sanitized(html);
    size_t opened = 0, closed = 0;
    // Stepping one past each match keeps the same tag from being found again. The slash keeps
    // closing tags out of the first count.
    for (size_t at = 0; (at = out.find("<span>", at)) != std::string::npos; at++) opened++;
    for (size_t at = 0; (at = out.find("</span>", at)) != std::string::npos; at++) closed++;
    EXPECT_EQ(opened, closed);
    // An upper bound, not the exact limit: of 5000 spans at most 100 may remain, while the
    // innermost text must still come through.
    EXPECT_LE(opened, 100u);
    EXPECT_NE(out.find("deep"), std::string::npos);
}

}  // namespace
