// DriverWizard: installs and removes the printer driver, its queues and
// applications as its setup scripts direct. The switches follow the
// program's name as on its command line: a value with blanks is quoted
// after its ":" or "=".
#include <string>

#include "platform/text.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "setup/driverwizard/app/setup_app.h"

namespace {

std::u16string CommandLine(int argc, char** argv) {
  std::u16string line = u"\"" + zel::ToUtf16(argc > 0 ? argv[0] : "DriverWizard") + u"\"";
  for (int i = 1; i < argc; ++i) {
    std::u16string arg = zel::ToUtf16(argv[i]);
    const bool blank = arg.find_first_of(u" \t") != std::u16string::npos;
    if (blank && arg.find(u'"') == std::u16string::npos) {
      std::size_t at = 0;
      if (!arg.empty() && (arg[0] == u'/' || arg[0] == u'-')) {
        const std::size_t sep = arg.find_first_of(u":=");
        at = sep == std::u16string::npos ? 0 : sep + 1;
      }
      arg = arg.substr(0, at) + u"\"" + arg.substr(at) + u"\"";
    }
    line += u" " + arg;
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  zel::ui::StartPresenterIfWanted();
  const int status = driverwizard::RunDriverWizard(CommandLine(argc, argv));
  // Its thread ends before the process does.
  zel::ui::StopPresenter();
  return status;
}
