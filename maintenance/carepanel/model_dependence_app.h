#pragma once
// CarePanel's start: the user-interface language from the shared settings
// file, then the toolkit's layout resource and image folder that every
// CarePanel window uses.
#include <string>

namespace carepanel {

// The language and country that "Word" selects: empty language for no
// "Word" (null), "default" for any text that is not one of the numbers.
void LanguageOfWord(const char16_t* word, std::u16string* language, std::u16string* country);

// The folder of the host process's program; empty when it cannot be read.
const std::u16string& GetHostFolder();

class CModelDependenceApp {
 public:
  // False fails the library's load.
  bool InitInstance();
  int ExitInstance() { return 0; }
};

}  // namespace carepanel
