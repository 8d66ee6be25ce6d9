// WizardLauncher: no arguments; settings from setup.ini beside the program.
#include "setup/wizardlauncher/wizard_launcher.h"

int main() { return zel::wizardlauncher::LauncherMain(); }
