#!/usr/bin/env bash
# End-to-end: the user's own documents. In a first run the program makes a
# folder and a document in the user base, pastes RTF from the clipboard into
# it, saves it and quits; a second run finds the document with its body as it
# was, and the global search finds it by a word of its title.
# Usage: e2e-user.sh <build dir>
# Exit 77 (skipped) when Xvfb, openbox or xprop is missing.
set -u
build=${1:?build dir}
here=$(dirname "$0")
. "$here/session.sh"
require_tools Xvfb openbox xprop
start_session

user_root="Мои документы"
folder="Проекты 2026"
title="Договор поставки угля"
body="Поставщик обязуется поставить уголь"

printf '{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 %s\\par}' \
  "$(printf '%s' "$body" | iconv -f utf-8 -t cp1251)" >"$work/paste.rtf"

cat >"$work/first.steps" <<STEPS
select $user_root
answer EditFolder=$folder;BtnOK
cmd 303
answer EditNumber=П-17;EditTitle=$title;BtnOK
cmd 300
clipboard-rtf $work/paste.rtf
cmd 80
cmd 200
dump $work/first.txt
quit
STEPS
run_steps "$work/first.steps" 60
expect "$work/first.txt" "    $folder" "the folder is not in the user base"
expect "$work/first.txt" "      $title" "the document is not in the new folder"
expect "$work/first.txt" "text: $body" "the pasted body is not in the window"

cat >"$work/second.steps" <<STEPS
select $title
cmd 50
answer EditTitle=УГЛЯ;BtnRun
answer Yes
cmd 11
dump $work/second.txt
quit
STEPS
run_steps "$work/second.steps" 60
expect "$work/second.txt" "      $title" "the document is gone after a restart"
expect "$work/second.txt" "window: $title" "the document does not open after a restart"
expect "$work/second.txt" "text: $body" "the saved body is not as it was"
# The search tab: its root, the numbered result folder, the document.
[ "$(grep -cF -- "  $title" "$work/second.txt")" -ge 2 ] ||
  { echo "FAIL: the global search did not find the document by title"; cat "$work/second.txt"; exit 1; }
echo "PASS"
