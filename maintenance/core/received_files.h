#pragma once
// Files the client service receives from a print server: the check that a
// path from a reply lies in the receive folder, their move to where the
// user chose, and the local copy of a printer's working record.
#include <cstdint>
#include <string>

// Whether a path from a server reply lies in the operator PC's temporary
// folder (data ID 25), where the client service stores received files.
bool IsReceivedFile(const std::u16string& path);
// MoveFileExW with copy allowed and replace existing: a rename, else a copy
// and a delete; 0 or the errno of the failure.
int MoveReplacing(const std::u16string& from, const std::u16string& to);
// "WorkingRecord_%10d.ini" of a printer in the folder.
std::u16string WorkingRecordPath(const std::u16string& folder, std::int32_t printer);
// A fatal error code as listed: "-" for an empty one or one of only zeros.
std::u16string FatalCodeText(const std::u16string& code);
