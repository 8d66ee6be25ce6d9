// StationAgent: the operator PC's print service, one per user.
#include "stationagent/station_agent.h"

int main() { return StationAgentMain(); }
