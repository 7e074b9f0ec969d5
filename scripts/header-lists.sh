#!/bin/sh
# Writes share/header-macros.txt and share/header-function-macros.txt: the names of the
# object-like and the function-like macros that the game's maintained headers define for the
# shipped template's includes, as GNU cpp reads them (one name a line, in byte order).
#   scripts/header-lists.sh <folder of the maintained headers (scripts_src/headers)>
# The folder's own includes must resolve as the preprocessor finds them ("../sfall/sfall.h").
set -eu
[ $# -eq 1 ] || { echo "usage: $0 <headers folder>" >&2; exit 2; }
headers=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
grep -E '^[[:space:]]*#[[:space:]]*include' "$root/share/ssltemplates/basic_dialogue.tpl" |
  sed "s|##HEADERS_PATH##|$headers|g" > "$tmp/includes.h"
cpp -dM -undef -nostdinc -I "$headers" "$tmp/includes.h" > "$tmp/all"
# -undef still leaves the language's own __STDC__ macros.
grep -v '^#define __STDC' "$tmp/all" > "$tmp/macros"
sed -n 's/^#define \([A-Za-z0-9_$]*\)(.*/\1/p' "$tmp/macros" | LC_ALL=C sort > "$tmp/function"
grep -v '^#define [A-Za-z0-9_$]*(' "$tmp/macros" | sed -n 's/^#define \([A-Za-z0-9_$]*\).*/\1/p' |
  LC_ALL=C sort > "$tmp/object"
cp "$tmp/object" "$root/share/header-macros.txt"
cp "$tmp/function" "$root/share/header-function-macros.txt"
echo "$(wc -l < "$tmp/object") object-like and $(wc -l < "$tmp/function") function-like macros"
