#!/usr/bin/env bash
# scripts/fuzz-digest over a small build folder of its own: a program's
# digest follows the build folder's shared libraries it links and the
# modules it loads (with their libraries), and nothing outside the folder.
set -euo pipefail
script="$(cd "$(dirname "$0")/.." && pwd)/fuzz-digest"
top="$(mktemp -d)"
trap 'rm -rf "$top"' EXIT
mkdir -p "$top/build/bin" "$top/build/lib"
cc=${CC:-cc}

fail() { echo "FAIL: $*"; exit 1; }
lib() { # lib <name> <value>
  printf 'int %s_value(void) { return %s; }\n' "$1" "$2" > "$top/$1.c"
  "$cc" -shared -fPIC -o "$top/build/lib/lib$1.so" "$top/$1.c"
}
digest() { bash "$script" "$top/build/bin/p_fuzz"; }

lib linked 1
lib loaded 2
lib used 3
printf 'int used_value(void);\nint module_value(void) { return used_value(); }\n' > "$top/module.c"
"$cc" -shared -fPIC -o "$top/build/lib/module.so" "$top/module.c" \
  -L"$top/build/lib" -lused -Wl,-rpath,"$top/build/lib"
printf 'int linked_value(void);\nint main(void) { return linked_value(); }\n' > "$top/p.c"
"$cc" -o "$top/build/bin/p_fuzz" "$top/p.c" -L"$top/build/lib" -llinked \
  -Wl,-rpath,"$top/build/lib"

d0=$(digest)
[[ "$d0" =~ ^[0-9a-f]{12}$ ]] || fail "not a digest: $d0"
[ "$(digest)" = "$d0" ] || fail "the same build gives two digests"

# A library the program links directly.
lib linked 10
d1=$(digest)
[ "$d1" != "$d0" ] || fail "a change of a linked library keeps the digest"

# A module named in .loads, then a library only that module links.
echo "$top/build/lib/module.so" > "$top/build/bin/p_fuzz.loads"
d2=$(digest)
[ "$d2" != "$d1" ] || fail "a loaded module does not count"
lib used 30
d3=$(digest)
[ "$d3" != "$d2" ] || fail "a change of a library of a loaded module keeps the digest"

# A library of the folder nothing links or loads.
lib loaded 20
[ "$(digest)" = "$d3" ] || fail "a library nobody links changes the digest"

# The stamp names each file counted once.
stamp=$(bash "$script" --stamp "$top/build/bin/p_fuzz")
[ "$(tr '+' '\n' <<< "$stamp" | wc -l)" = 4 ] || fail "stamp of four files expected: $stamp"
echo "fuzz-digest: all cases pass"
