#pragma once
// The document sheet's help-click counter: "HelpClick" of the printer's
// usage log key, raised by one through the registry access module.
class CData;

// 1 when the raised count was written.
int CountHelpClick(CData* settings);
