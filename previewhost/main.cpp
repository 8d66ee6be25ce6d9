// PreviewHost64: shows the print preview of one spooled job. The driver
// starts it with one argument, the job's fields (see command_line.h).
#include <string>

#include "platform/text.h"
#include "previewhost/preview_app.h"

int main(int argc, char** argv) {
  std::u16string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += u' ';
    text += zel::ToUtf16(argv[i]);
  }
  previewhost::CNVIPRGApp app;
  app.InitInstance(text);
  return 0;
}
