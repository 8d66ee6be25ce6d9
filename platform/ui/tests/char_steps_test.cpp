// Stepping through text by whole characters, and the window behind a DC.
#include "platform/ui/gdi/char_steps.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

// Walks strings with CharNextW from the front and CharPrevW from the back, collects the index
// where each character starts, and compares both walks with one table. The last test asks which
// window a DC belongs to. Both loops end only because each call moves the index.
std::vector<std::size_t> Forward(std::u16string_view t) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < t.size(); i = CharNextW(t, i)) at.push_back(i);
  return at;
}

// The index is stored after the step, so the list holds starts, ends with 0 and leaves out the
// text's length.
std::vector<std::size_t> Backward(std::u16string_view t) {
  std::vector<std::size_t> at;
  for (std::size_t i = t.size(); i > 0;) at.push_back(i = CharPrevW(t, i));
  return at;
}

TEST(CharSteps, PairsAndCombiningMarksMoveAsOne) {
  const struct {
    std::u16string_view text;
    std::vector<std::size_t> starts;
  } cases[] = {
      {u"abc", {0, 1, 2}},
      {u"e\u0301x", {0, 2}},
      {u"a\U0001F600b", {0, 1, 3}},
      {u"\u304B\u3099\u0301z", {0, 3}},
      {u"\u0301a", {0, 1}},       // a leading mark stands alone
      {u"a\xD800", {0, 1}},       // a lone high surrogate is one unit
      {u"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Forward(c.text), c.starts);
    std::vector<std::size_t> back(c.starts.rbegin(), c.starts.rend());
    EXPECT_EQ(Backward(c.text), back);
  }
  // Indexes outside the text are clamped: 5 in a text of two gives the end, 2, and 9 gives the
  // last start, 1.
  EXPECT_EQ(CharNextW(u"ab", 5), 2u);
  EXPECT_EQ(CharPrevW(u"ab", 0), 0u);
  EXPECT_EQ(CharPrevW(u"ab", 9), 1u);
}

TEST(CharSteps, WindowDcsKnowTheirWindow) {
  RegisterPredefinedClasses();
  HWND w = CreateWindowExW(0, u"Static", u"x", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  HDC client = GetDC(w);
  HDC whole = GetWindowDC(w);
  EXPECT_EQ(WindowFromDC(client), w);
  EXPECT_EQ(WindowFromDC(whole), w);
  ReleaseDC(w, whole);
  ReleaseDC(w, client);
  // A memory DC has no window, and neither has a null DC.
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_EQ(WindowFromDC(memory), nullptr);
  DeleteDC(memory);
  EXPECT_EQ(WindowFromDC(nullptr), nullptr);
  DestroyWindow(w);
}

}  // namespace
}  // namespace zel::ui
