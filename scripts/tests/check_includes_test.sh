#!/usr/bin/env bash
# scripts/check-includes over a small tree of its own: it passes a clean
# tree and names every line that points the wrong way, also through a
# header and a file-relative include.
set -euo pipefail
script="$(cd "$(dirname "$0")/.." && pwd)/check-includes"
top="$(mktemp -d)"
trap 'rm -rf "$top"' EXIT

put() { mkdir -p "$(dirname "$top/$1")"; printf '%s\n' "${@:2}" > "$top/$1"; }
put common/errors.h '#pragma once'
put platform/root.h '#pragma once'
put platform/root.cpp '#include "platform/root.h"' '#include <vector>'
put emulator/job_decoder.h '#pragma once'
put testsupport/temp_root.h '#pragma once'
put tools/scanparams/params.h '#pragma once'
put printdata/writer/job.h '#pragma once' '#include "common/errors.h"'
put printdata/writer/job.cpp '#include "printdata/writer/job.h"' '#include "platform/root.h"'
put platform/tests/root_test.cpp '#include "testsupport/temp_root.h"'
put tools/scanparams/main.cpp '#include "tools/scanparams/params.h"' '#include "emulator/job_decoder.h"'
printf 'libWriter.so\t%s\n' "$top/printdata/writer/job.cpp" "$top/platform/root.cpp" > "$top/shipped.txt"

fail() { echo "FAIL: $*"; exit 1; }

out="$(bash "$script" "$top" "$top/shipped.txt" 2>&1)" || fail "a clean tree fails: $out"

# A shipped header that includes the emulator's, a file-relative include of
# test support, and the platform layer including common/.
put printdata/writer/job.h '#pragma once' '#include "common/errors.h"' '' '#  include "emulator/job_decoder.h"'
put printdata/writer/job.cpp '#include "printdata/writer/job.h"' '#include "../../testsupport/temp_root.h"'
put platform/root.cpp '#include "platform/root.h"' '#include <vector>' '#include "common/errors.h"'
if out="$(bash "$script" "$top" "$top/shipped.txt" 2>&1)"; then fail "offending lines pass: $out"; fi
for want in \
    'printdata/writer/job.h:4: includes emulator/job_decoder.h (shipped in libWriter.so)' \
    'printdata/writer/job.cpp:2: includes ../../testsupport/temp_root.h (shipped in libWriter.so)' \
    'platform/root.cpp:3: includes common/errors.h'; do
  grep -qF "$want" <<< "$out" || fail "not named: $want
$out"
done
# Tools and tests may include test code; only the three lines are named.
[[ "$(grep -c ': includes ' <<< "$out")" -eq 3 ]] || fail "other lines named: $out"
echo "ok"
