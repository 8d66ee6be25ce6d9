#pragma once
// Event-log sink: entries go to syslog and to <root>/EventLog/<source>.log.
#include <string>

namespace zel {

enum class EventType { Error = 1, Warning = 2, Information = 4 };

void ReportEvent(const std::string& source, EventType type, unsigned event_id,
                 const std::string& text);

}  // namespace zel
