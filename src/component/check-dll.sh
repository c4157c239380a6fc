#!/usr/bin/env bash
# Checks the built quorvan.dll after linking: the machine type, exactly the
# four entry points under their plain names, and no runtime DLL of the
# compiler among its imports (the library must load in a clean system).
#   check-dll.sh OBJDUMP DLL MACHINE    (MACHINE: the file format, pei-i386 or pei-x86-64)
set -euo pipefail
objdump=$1
dll=$2
machine=$3
headers=$("$objdump" -f "$dll")
grep -q "file format $machine$" <<<"$headers" || {
  echo "check-dll: $dll is not a $machine library:"; echo "$headers"; exit 1; }
private=$("$objdump" -p "$dll")
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$private" |
  sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' | sort | tr '\n' ' ')
expected="DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer "
[ "$exports" = "$expected" ] || {
  echo "check-dll: exports of $dll are '$exports', expected '$expected'"; exit 1; }
if grep -iE "DLL Name: (libgcc|libstdc|libwinpthread)" <<<"$private"; then
  echo "check-dll: $dll needs the compiler's runtime DLLs"; exit 1
fi
echo "check-dll: $dll: $machine, 4 plain exports, runtime linked in"
