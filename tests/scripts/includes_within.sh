#!/bin/sh
# includes_within.sh ROOT FOLDER ALLOWED [ALLOWED_IN_WIN32_FILES]
# A layer rule as a test: every project header that a file of FOLDER (its own files, not its
# subfolders') includes must have a path matching the extended regular expression ALLOWED; the
# *_win32 files match ALLOWED_IN_WIN32_FILES instead when it is given. Lists what breaks the rule.
root=$1
folder=$2
allowed=$3
win32=${4:-$3}
status=0
for f in "$root/$folder"/*.h "$root/$folder"/*.cpp; do
  [ -e "$f" ] || continue
  case "$f" in
    *_win32.*) rule=$win32 ;;
    *) rule=$allowed ;;
  esac
  bad=$(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f" | grep -Ev "$rule")
  if [ -n "$bad" ]; then
    echo "$folder/${f##*/} includes:" $bad
    status=1
  fi
done
exit $status
