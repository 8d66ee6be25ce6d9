#pragma once
// CarePanel's dialog templates as the tests compile them into a bundle of
// their own: every dialog file of the window core, the information window
// and the pages, then the test's own templates.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "testsupport/temp_root.h"

namespace carepaneltest {

inline std::string CarePanelDialogScript(std::string_view extra = {}) {
  // The dialog scripts the bundle description lists, in its order.
  const std::filesystem::path folder = zel::test::SourceDir() / "data/Maintenance/CarePanel";
  std::ifstream list(folder / "CarePanel.resources");
  std::string script, line;
  while (std::getline(list, line)) {
    if (line.rfind("dialogs ", 0) != 0) continue;
    std::string rc = line.substr(8);
    while (!rc.empty() && (rc.back() == '\r' || rc.back() == ' ')) rc.pop_back();
    std::ifstream in(folder / rc);
    script += std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
  }
  return script + std::string(extra);
}

// A page template of the test's own with one text.
inline std::string TestPageTemplate(const char* id) {
  return std::string(id) + " DIALOGEX 0, 0, 210, 304\nSTYLE DS_SETFONT | WS_CHILD\nFONT 9, \"MS Shell Dlg\", 400, 0, 0x1\n"
         "BEGIN\n    LTEXT \"page\",3001,5,5,100,10\nEND\n";
}

}  // namespace carepaneltest
