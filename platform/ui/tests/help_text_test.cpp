// The text of help topic pages for the context-help pop-up: tags, script
// and style dropped, white space folded, blocks on lines of their own,
// character references decoded, and the bound on the text kept.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/dialogs/help_text.h"

namespace zel::ui {
namespace {

TEST(HelpText, PagesBecomeTitleAndPlainLines) {
  const struct {
    const char* what;
    const char* html;
    std::u16string title, body;
  } cases[] = {
      {"title and paragraphs",
       "<html><head><title> Paper\n size </title></head><body><p>Choose the\n   paper.</p><p>Then OK.</p></body></html>",
       u"Paper size", u"Choose the paper.\r\nThen OK."},
      {"script and style skipped", "<style>p { color: red }</style><SCRIPT>var a = '<p>';</SCRIPT>text", u"", u"text"},
      {"line breaks and lists", "one<br>two<ul><li>a</li><li>b</li></ul>", u"", u"one\r\ntwo\r\na\r\nb"},
      {"references", "a &amp; b &lt;c&gt; &quot;d&quot; &#65;&#x42;&nbsp;x &copy;", u"", u"a & b <c> \"d\" AB x \u00A9"},
      {"unknown and broken references kept", "&bogus; &#xZZ; & alone &#1234567890123;", u"",
       u"&bogus; &#xZZ; & alone &#1234567890123;"},
      {"references that name no character", "x&#0;y&#xD800;z&#x110000;", u"", u"x\uFFFDy\uFFFDz\uFFFD"},
      {"an unclosed tag ends the text", "before<p class='x", u"", u"before"},
      {"UTF-8 kept, bad bytes replaced", "gr\xC3\xBC\xC3\x9F \xFF!", u"", u"gr\u00FC\u00DF \uFFFD!"},
      {"empty", "", u"", u""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const HelpText t = ExtractHelpText(k.html);
    EXPECT_EQ(t.title, k.title);
    EXPECT_EQ(t.body, k.body);
  }
}

TEST(HelpText, TheBodyIsBounded) {
  std::string html;
  for (int i = 0; i < 1000; ++i) html += "<p>word word</p>";
  const HelpText t = ExtractHelpText(html, 100);
  EXPECT_EQ(t.body.size(), 100u);
  EXPECT_EQ(t.body.substr(0, 11), u"word word\r\n");
  // A pair of surrogates is never cut in half.
  const HelpText e = ExtractHelpText("ab\xF0\x9F\x98\x80", 3);
  EXPECT_EQ(e.body, u"ab");
}

}  // namespace
}  // namespace zel::ui
