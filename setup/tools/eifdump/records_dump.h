#pragma once
// The "records" command of eifdump.

namespace eifdump {

int RunRecords(int argc, char** argv);

}  // namespace eifdump
