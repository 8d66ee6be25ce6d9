#!/usr/bin/env bash
# The demo's whole road on a two-page order, run twice in a row: each run
# prints the pages, rebuilds their previews and passes the comparison with
# the photos, and the second run's job stream is byte for byte the first's.
# The printer is found, registered and checked through StationApi.
#   demo_road_test.sh <source dir> <build dir>
set -euo pipefail
SRC="$1"
BUILD="$2"
ROOT="$BUILD/demo-test-root"
rm -f "$ROOT.last-run"
for run in 1 2; do
  log="$BUILD/demo-test-run-$run.log"
  # A checkup shorter than the status poll (half a second here, a quarter of
  # the print server's 2 seconds): the demo waits on its completion. A page
  # lasts two of those polls. StationAgent looks for a task's requests every
  # half second while idle. Each order comes once the one before has
  # printed, so no product joins another's job: the print server's ten
  # looks for one at the end of each are 50 ms apart.
  if ! DEMO_ROOT="$ROOT" DEMO_PAGES=2 DEMO_POLL_MS=500 DEMO_CHECKUP_MS=250 DEMO_PAGE_MS=1000 DEMO_AGENT_IDLE_MS=500 \
    DEMO_JOIN_RETRY_MS=50 bash "$SRC/scripts/demo" "$BUILD" > "$log" 2>&1; then
    tail -40 "$log"
    echo "run $run of the demo failed (log: $log)"
    exit 1
  fi
  for want in "ZEL_ClientSearchNewPrinter: 1 new printer record(s) of 608 bytes" "ZEL_ClientRegisterPrinter" \
    "ZEL_ClientCheckup, ZEL_ClientUnlock 0: the printer is checked" "pages printed:   2 of 2" "Pearson r = " "mean CIEDE2000 " \
    "the demo ended: every page printed"; do
    grep -qF "$want" "$log" || { tail -40 "$log"; echo "run $run: no \"$want\" in $log"; exit 1; }
  done
done
grep -qF "the same bytes as the previous run's" "$log" || {
  tail -40 "$log"
  echo "the second run's job stream was not compared with the first's"
  exit 1
}
sed -n '/^== report/,$p' "$log"
