// ScheduleRegistrar: adds or removes one daily task of the suite.
#include <cstdio>
#include <string>
#include <vector>

#include "services/scheduleregistrar/schedule_registrar.h"

int main(int argc, char** argv) {
  const std::string self = argc > 0 ? argv[0] : "ScheduleRegistrar";
  return RunScheduleRegistrar(self, std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
