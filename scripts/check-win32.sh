#!/usr/bin/env bash
# Static checks of the 32-bit Windows build (nothing of it can run here): every plug-in and the
# programs export their functions under the plain names, with the standard calling convention
# (the callee removes the arguments: the symbol carries the size of its arguments), the plug-ins
# import exactly their host functions from "zordlg.exe", and no module needs a DLL of the
# compiler's runtime.  Usage: scripts/check-win32.sh [build-win32 [install-folder]]
# The program and the plug-ins are checked where they are given: in the install folder (the
# unzipped install zip, stripped, as users get it), else in the build folder. A stripped module
# has no symbol table: its standard-call symbols are looked up in the build folder's copy, which
# holds the same code.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-win32}"
install="${2:-}"
objdump=i686-w64-mingw32-objdump
nm=i686-w64-mingw32-nm
failed=0

fail() {
  echo "FAIL: $*"
  failed=1
}

# The names in the export table of a module, sorted, one a line.
exports() {
  "$objdump" -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort
}

# The names that a module imports from the DLL named $2 (case as written), sorted.
imports_from() {
  "$objdump" -p "$1" | awk -v dll="$2" '
    /DLL Name:/ { inside = ($3 == dll); next }
    inside && NF == 0 { inside = 0 }
    inside && $1 ~ /^[0-9a-f]+$/ && NF >= 3 { print $3 }' | sort
}

# The DLLs that a module imports from.
dlls() { "$objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p' | sort -u; }

# The build folder's copy of a module.
built() {
  case "$1" in
    "$build"/*) echo "$1" ;;
    */zormake.exe) echo "$build/compiler/zormake.exe" ;;
    *) echo "$build/plugins/${1##*/}" ;;
  esac
}

# Each entry "Name@n": exported plainly, defined as the standard-call symbol _Name@n.
check_exports() {
  local module="$1"
  shift
  local expected actual
  expected="$(printf '%s\n' "$@" | sed 's/@.*//' | sort)"
  actual="$(exports "$module")"
  [ "$expected" = "$actual" ] || fail "$module exports"$'\n'"$actual"$'\n'"instead of"$'\n'"$expected"
  local symbols
  symbols="$("$nm" "$(built "$module")" | awk '{print $3}')"
  for entry in "$@"; do
    grep -qx "_$entry" <<<"$symbols" || fail "$module: no standard-call function _$entry"
  done
}

check_imports() {
  local module="$1"
  shift
  local expected actual
  expected="$(printf '%s\n' "$@" | sed '/^$/d' | sort)"
  actual="$(imports_from "$module" zordlg.exe)"
  [ "$expected" = "$actual" ] || fail "$module imports from zordlg.exe"$'\n'"$actual"$'\n'"instead of"$'\n'"$expected"
}

check_runtime() {
  local dll
  for dll in $(dlls "$1"); do
    case "${dll,,}" in
      kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | comdlg32.dll | advapi32.dll | shell32.dll | ws2_32.dll | msvcrt.dll | zordlg.exe) ;;
      *) fail "$1 needs $dll" ;;
    esac
  done
}

# The plug-in entry points with the sizes of their arguments.
run=RunPlugin@4 name=GetPluginName@4 desc=GetPluginDescription@4 menu=CanAddToMenu@0
version=GetInterfaceVersion@4 handle=SetApplicationHandle@8 shortcut=GetKeyShortCut@4
update=PluginUpdate@0 close=PluginClose@0

if [ -n "$install" ]; then
  plugins="$install/plugins" program="$install/zormake.exe"
else
  plugins="$build/plugins" program="$build/compiler/zormake.exe"
fi
check_exports "$plugins/DEV_Tessel.dll" $run $name $desc $menu $version $handle $close
check_exports "$plugins/Utility_Marlin.dll" $run $name $desc $menu $version $shortcut $handle $update $close
check_exports "$plugins/Net_Pelican.dll" $run $name $desc $menu $version $shortcut $handle $close
check_exports "$plugins/Export_Osprey.dll" $run $name $desc $menu

check_imports "$plugins/DEV_Tessel.dll" ""
check_imports "$plugins/Utility_Marlin.dll" GetDLGNew ExecuteScriptLines SendDebugMSG
check_imports "$plugins/Net_Pelican.dll" GetDLGNew SendDebugMSG
check_imports "$plugins/Export_Osprey.dll" GetDLG GetSSLPath GetMSGPath

# The host interface, which zormake.exe exports as the editor does.
host=(GetCurrentNode@4 SetCurrentNode@4 GetCurrentDLGName@4 GetPlayer@0 GetDLG@0 GetDLGNew@0
      GetSSLPath@4 GetMSGPath@4 SetOutputControl@4 UnsetOutputControl@0 ExecuteScriptLines@4
      SendDebugMSG@4 GetProgramVer@4 DoExternalRegister@16 HelpSystem@12 HelpSystemDeInit@0
      GetMainForm@0)
check_exports "$program" "${host[@]}"

# The stand-in of the script compiler library, as the bridge looks it up.
check_exports "$build/ddf/testtools/plugins/ScriptCompiler.dll" CompileFile@4 GetLastErrorMessage@0

for module in "$plugins"/*.dll "$program"; do
  check_runtime "$module"
done

# The program's manifest, a resource of type 24 (ID 1): it runs with its user's rights and names
# the Windows versions it was made for. The resource section holds its text as it stands.
check_manifest() {
  local text
  text="$("$objdump" -s -j .rsrc "$1" 2>/dev/null | awk '/^ [0-9a-f]+ / { print substr($0, length($0) - 15) }' | tr -d '\n')"
  grep -q 'level="asInvoker"' <<<"$text" || fail "$1 has no manifest with asInvoker"
  grep -q '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' <<<"$text" || fail "$1 has no manifest naming Windows 10"
}
check_manifest "$program"
for host_program in "$build"/plugins/*/zordlg.exe; do
  [ -e "$host_program" ] && check_manifest "$host_program"
done

if [ "$failed" -ne 0 ]; then
  echo "32-bit Windows build: the export and import tables are not those of the plug-in contract"
  exit 1
fi
echo "32-bit Windows build: export and import tables as the plug-in contract has them, manifests in place${install:+ (in $install)}"
