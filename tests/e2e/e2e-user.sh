#!/usr/bin/env bash
# End-to-end: the user's own documents. In a first run the program makes a
# folder and a document in the user base, pastes RTF from the clipboard into
# it, names a position in it, links a word to a document of the demo base,
# saves it, files a bookmark of it on the bookmark tab and quits. A second run
# finds the document with its body, link and named position as they were,
# follows the link, opens the document from its bookmark, and the global
# search finds it by a word of its title.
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
mark="Начало договора"       # the in-document bookmark
target="О бухгалтерском учёте" # document 1010 of the demo base

printf '{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 %s\\par}' \
  "$(printf '%s' "$body" | iconv -f utf-8 -t cp1251)" >"$work/paste.rtf"

# A tree line of the dump: the tree, then two blanks a level (the root is 0).
node() { printf '%s %*s%s' "$1" $(($2 * 2)) '' "$3"; }

cat >"$work/first.steps" <<STEPS
select $user_root
answer EditFolder=$folder;BtnOK
cmd 303
answer EditNumber=П-17;EditTitle=$title;BtnOK
cmd 300
clipboard-rtf $work/paste.rtf
cmd 80
# The in-document bookmark at the first word, the link on the last one.
find Поставщик
answer EditName=$mark;ButtonAdd;ButtonOk
cmd 202
find уголь
answer TreeView=$target;ButtonOK
cmd 201
cmd 200
# The document bookmark, filed in the bookmark root (the dialog selects no folder).
answer TreeView=Закладки;BtnOK
cmd 23
dump $work/first.txt
quit
STEPS
run_steps "$work/first.steps" 60
expect "$work/first.txt" "$(node base: 2 "$folder")" "the folder is not in the user base"
expect "$work/first.txt" "$(node base: 3 "$title")" "the document is not in the new folder"
expect "$work/first.txt" "text: $body" "the pasted body is not in the window"
expect "$work/first.txt" "link: 1010" "the link is not in the body"
expect "$work/first.txt" "bookmark: $mark" "the in-document bookmark is not in the body"
expect "$work/first.txt" "$(node book: 1 "$title")" "the bookmark is not in the bookmark root"

cat >"$work/second.steps" <<STEPS
select $title
cmd 50
dump $work/reopened.txt
follow
dump $work/followed.txt
select-bookmark $title
cmd 50
dump $work/bookmarked.txt
answer EditTitle=УГЛЯ;BtnRun
answer Yes
cmd 11
dump $work/searched.txt
quit
STEPS
run_steps "$work/second.steps" 90
expect "$work/reopened.txt" "$(node base: 3 "$title")" "the document is gone after a restart"
expect "$work/reopened.txt" "window: $title" "the document does not open after a restart"
expect "$work/reopened.txt" "text: $body" "the saved body is not as it was"
expect "$work/reopened.txt" "link: 1010" "the link is gone after a restart"
expect "$work/reopened.txt" "bookmark: $mark" "the in-document bookmark is gone after a restart"
expect "$work/followed.txt" "address: 1010" "following the link does not open its document"
expect "$work/followed.txt" "window: $target" "following the link shows another title"
expect "$work/bookmarked.txt" "window: $title" "the bookmark does not open the document"
# The search tab: its root, the numbered result folder, the document.
[ "$(grep -cF -- "$(node query: 2 "$title")" "$work/searched.txt")" -ge 1 ] ||
  { echo "FAIL: the global search did not find the document by title"; cat "$work/searched.txt"; exit 1; }
echo "PASS"
