#!/usr/bin/env bash
# regsvr32 registers and unregisters quorvan.dll in the test prefix; the
# registry is read back with `reg query` after each step.
#   registration.sh QUORVAN_DLL EXPECTED_KEYS_FILE
# The expected file lists `reg query /s` output of the class keys, with
# MODULE standing for the library's Windows path.
set -euo pipefail
dll=$1
expected_file=$2
here=$(cd "$(dirname "$0")" && pwd)
wine="$here/../../scripts/wine-run"
module="Z:$(realpath "$dll" | tr / '\\')"
folder=${module%\\*}
engine='{1ABFCAA1-73CF-4C8C-90E2-95E1CCDA2268}'
scripting='{5E4FA25C-ED20-453F-8326-4E8E887C5B85}'
typelib='{6EF403FC-FAB4-46EB-A129-C03877B7219C}'
keys=(Quorvan.Engine.1 Quorvan.Engine Quorvan.Scripting.1 Quorvan.Scripting
      "CLSID\\$engine" "CLSID\\$scripting")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Every class key with its subkeys and values, as reg prints them.
dump() {
  for key in "${keys[@]}"; do
    "$wine" reg query "HKEY_CLASSES_ROOT\\$key" /s 2>/dev/null | tr -d '\r' | sed '/^$/d' ||
      echo "(missing) $key"
  done
}

"$wine" regsvr32 /s "$module" || fail "regsvr32 exited with $?"
first=$(dump)
expected=$(sed "s|MODULE|$(printf '%s' "$module" | sed 's/[\\&|]/\\&/g')|g" "$expected_file")
if [ "$first" != "$expected" ]; then
  fail "registry after registration"
  diff <(echo "$expected") <(echo "$first") || true
fi

# The type library, registered with the library's folder as help folder.
lib=$("$wine" reg query "HKEY_CLASSES_ROOT\\TypeLib\\$typelib\\1.0" /s 2>/dev/null | tr -d '\r')
grep -qF "quorvan 1.0 Type Library" <<<"$lib" || fail "type library name"
grep -qF "$module" <<<"$lib" || fail "type library path"
grep -A1 -F '\HELPDIR' <<<"$lib" | grep -qF "REG_SZ    $folder" || fail "type library help folder"
"$wine" reg query "HKEY_CLASSES_ROOT\\Interface\\{CDFBB68B-DEF0-4EFE-BC7C-24582B6EC1EB}" \
  >/dev/null 2>&1 || fail "IEngine interface key"

"$wine" regsvr32 /s "$module" || fail "second regsvr32 exited with $?"
[ "$(dump)" = "$first" ] || fail "registering twice changed the registry"

"$wine" regsvr32 /s /u "$module" || fail "regsvr32 /u exited with $?"
for key in "${keys[@]}" "TypeLib\\$typelib"; do
  if "$wine" reg query "HKEY_CLASSES_ROOT\\$key" >/dev/null 2>&1; then
    fail "$key is still there after unregistering"
  fi
done
"$wine" reg query "HKEY_CLASSES_ROOT\\CLSID" >/dev/null 2>&1 || fail "CLSID was removed"

[ "$failures" -eq 0 ] && echo "registration: all checks passed"
exit $((failures != 0))
