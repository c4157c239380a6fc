#!/usr/bin/env bash
# The script clients: quorvan.exe builds a catalog of the bundled samples
# (drive S: of the test prefix), regsvr32 registers quorvan.dll, and the
# JScript and VBScript clients run by Wine's cscript search it. Each client's
# result pages must equal what `quorvan search --html` prints for the same
# query (the search time masked); so must the Scripting control's, whose
# settings calls and run without the Engine class are checked too. The
# examples of examples/ run here too.
#   script-clients.sh QUORVAN_EXE QUORVAN_DLL SAMPLES WORK_FOLDER
# Script hosts get the Windows folder of the prefix as "windir", so the
# settings live in its C:\windows\QuorVan.ini for the length of the test.
set -euo pipefail
exe=$1
dll=$2
samples=$3
work=$4
here=$(cd "$(dirname "$0")" && pwd)
wine="$here/../../scripts/wine-run"
# The prefix wine-run uses: its width's default unless WINEPREFIX names one.
prefix=${WINEPREFIX:-$(cd "$here/../.." && pwd)/build/wineprefix$([ "${QUORVAN_WINE_BITS:-64}" = 32 ] && echo 32)}
winpath() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }

rm -rf "$work"
mkdir -p "$work/catalog" "$work/out"
cp -r "$samples" "$work/docs"
ini="$prefix/drive_c/windows/QuorVan.ini"
drive="$prefix/dosdevices/s:"
# The prefix belongs to the test run: leftovers of an interrupted run go.
rm -f "$ini" "$drive"
module=$(winpath "$dll")
cleanup() {
  "$wine" regsvr32 /s /u "$module" >/dev/null 2>&1 || true
  rm -f "$ini" "$drive"
}
trap cleanup EXIT
ln -s "$(realpath "$work/docs")" "$drive"
printf '%s\r\n' "[index]" "Catalog=$(winpath "$work/catalog")\\" "drives=S" \
  "[ExtensionMap]" "txt=@text" "htm=@html" "html=@html" \
  "[Divisions]" "opening=0 30" >"$ini"

"$wine" "$exe" index --yes </dev/null >"$work/index.log" 2>&1 || {
  cat "$work/index.log"; echo "FAIL: quorvan index"; exit 1; }
"$wine" regsvr32 /s "$module"

failures=0
for client in engine-client.js engine-client.vbs scripting-client.js; do
  log=$("$wine" cscript //nologo "$(winpath "$here/$client")" \
          "$(winpath "$here/queries.txt")" "$(winpath "$work/out")" 2>&1 | tr -d '\r') || true
  echo "$log"
  # A script error ends cscript with 0 under Wine: only the final line proves success.
  grep -qx "client finished: 0 failures" <<<"$log" || {
    echo "FAIL: $client did not finish cleanly"; failures=$((failures + 1)); }
done

# The user-facing examples, as the README runs them.
for example in search.js search.vbs; do
  out=$("$wine" cscript //nologo "$(winpath "$here/../../examples/$example")" -- bread -rye \
          2>&1 | tr -d '\r') || true
  echo "$out"
  grep -qx "1 document(s) contain 'bread -rye'." <<<"$out" &&
    grep -qxF '  S:\notes\kitchen\soup.html' <<<"$out" &&
    grep -q '^Result page: .*quorvan-results.html$' <<<"$out" || {
      echo "FAIL: examples/$example"; failures=$((failures + 1)); }
done

# The script of examples/search.html, with stand-ins for the page's elements.
log=$("$wine" cscript //nologo "$(winpath "$here/search-page-client.js")" \
        "$(winpath "$here/../../examples/search-page.js")" 2>&1 | tr -d '\r') || true
echo "$log"
grep -qx "client finished: 0 failures" <<<"$log" || {
  echo "FAIL: search-page-client.js did not finish cleanly"; failures=$((failures + 1)); }

# The control without the Engine class: still created, its searches do nothing.
"$wine" reg delete 'HKEY_CLASSES_ROOT\CLSID\{1ABFCAA1-73CF-4C8C-90E2-95E1CCDA2268}' /f >/dev/null
log=$("$wine" cscript //nologo "$(winpath "$here/scripting-no-engine.js")" 2>&1 | tr -d '\r') || true
echo "$log"
grep -qx "client finished: 0 failures" <<<"$log" || {
  echo "FAIL: scripting-no-engine.js did not finish cleanly"; failures=$((failures + 1)); }
"$wine" regsvr32 /s "$module"

mask() { sed -E 's/[0-9]+\.[0-9]{3} seconds/#.### seconds/g' "$1"; }
while IFS='|' read -r name words division distance within mode days; do
  case "$name" in ''|'#'*) continue ;; esac
  options=()
  [ -n "$division" ] && options+=(--where "$division")
  [ "$distance" != 0 ] && options+=(--distance "$distance")
  [ "$within" = 0 ] && options+=(--apart)
  [ "$mode" = 1 ] && options+=(--newer "$days")
  [ "$mode" = 2 ] && options+=(--older "$days")
  read -r -a list <<<"$words"
  "$wine" "$exe" search "${options[@]}" --html -- "${list[@]}" >"$work/out/cli-$name.html"
  for client in js vbs sjs; do
    if ! cmp -s <(mask "$work/out/cli-$name.html") <(mask "$work/out/$client-$name.html"); then
      echo "FAIL: $client page of '$name' differs from quorvan search --html"
      diff <(mask "$work/out/cli-$name.html" | fold -w 120) \
           <(mask "$work/out/$client-$name.html" | fold -w 120) | head -20 || true
      failures=$((failures + 1))
    fi
  done
done <"$here/queries.txt"

[ "$failures" -eq 0 ] && echo "script clients: all checks passed"
exit $((failures != 0))
