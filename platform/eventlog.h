#pragma once
// Event-log sink: entries go to syslog and to <root>/EventLog/<source>.log.
#include <string>

namespace zel {

enum class EventType { Error = 1, Warning = 2, Information = 4 };

void ReportEvent(const std::string& source, EventType type, unsigned event_id,
                 const std::string& text);
// With the entry's category (a 16-bit value). A line of the log file holds
// time, type, category, event ID and text, separated by tabs.
void ReportEvent(const std::string& source, EventType type, unsigned short category,
                 unsigned event_id, const std::string& text);

}  // namespace zel
