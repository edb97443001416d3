#!/usr/bin/env bash
# End-to-end: writing a document of one's own in the editor. In a first run
# the program makes a document in the user base, switches it to editing,
# types a title and makes it bold, types a line, inserts a 3x3 table and a
# picture, links a word to a document of the demo base, names a position in
# the text and saves. A second run finds the document with all of that in
# its body (stored in the editor's own format), and follows the link.
# Usage: e2e-editor.sh <build dir>
# Exit 77 (skipped) when Xvfb, openbox or xprop is missing.
set -u
build=${1:?build dir}
here=$(dirname "$0")
. "$here/session.sh"
require_tools Xvfb openbox xprop
start_session

user_root="Мои документы"
title="Записка о поставке"
heading="Заголовок записки"
line="Поставщик обязуется поставить уголь"
mark="Начало записки"          # the in-document bookmark
target="О бухгалтерском учёте" # document 1010 of the demo base

# A small picture to insert: one pixel, PNG.
echo 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==' |
  base64 -d >"$work/picture.png"

cat >"$work/first.steps" <<STEPS
select $user_root
answer EditNumber=З-1;EditTitle=$title;BtnOK
cmd 300
# Editing; the title, bold.
cmd 1002
type $heading
key Shift+Home
key Ctrl+B
key End
key Return
key Ctrl+B
type $line
key Return
# A table of three rows and three columns, then a picture from a file
# after it.
table 3 3
key Ctrl+End
answer fileNameEdit=$work/picture.png;accept
click actRvInsertPicture
# The named position at the first word, the link on the last one (through
# the main window's dialogs, as for any document of the user's).
key Ctrl+Home
find Поставщик
answer EditName=$mark;ButtonAdd;ButtonOk
cmd 202
find уголь
answer TreeView=$target;ButtonOK
cmd 201
cmd 200
dump $work/first.txt
quit
STEPS
run_steps "$work/first.steps" 90
expect "$work/first.txt" "window: $title" "the new document is not in the window"
expect "$work/first.txt" "bold: $heading" "the title is not bold"
expect "$work/first.txt" "tables: 1" "the table is not in the document"
expect "$work/first.txt" "pictures: 1" "the picture is not in the document"
expect "$work/first.txt" "link: 1010" "the link is not in the document"
expect "$work/first.txt" "bookmark: $mark" "the in-document bookmark is not in the document"

body=$(find "$XDG_DATA_HOME" -path '*USERDOC/*' -type f | head -n 1)
[ -n "$body" ] || { echo "FAIL: no body was saved"; exit 1; }
[ "$(head -c 3 "$body")" = "-8 " ] ||
  { echo "FAIL: the body is not in the editor's format: $(head -c 20 "$body" | od -c | head -n 2)"; exit 1; }

cat >"$work/second.steps" <<STEPS
select $title
cmd 50
dump $work/reopened.txt
follow
dump $work/followed.txt
quit
STEPS
run_steps "$work/second.steps" 60
expect "$work/reopened.txt" "window: $title" "the document does not open after a restart"
expect "$work/reopened.txt" "$line" "the typed text is gone after a restart"
expect "$work/reopened.txt" "bold: $heading" "the bold title is gone after a restart"
expect "$work/reopened.txt" "tables: 1" "the table is gone after a restart"
expect "$work/reopened.txt" "pictures: 1" "the picture is gone after a restart"
expect "$work/reopened.txt" "link: 1010" "the link is gone after a restart"
expect "$work/reopened.txt" "bookmark: $mark" "the in-document bookmark is gone after a restart"
expect "$work/followed.txt" "address: 1010" "following the link does not open its document"
expect "$work/followed.txt" "window: $target" "following the link shows another title"
echo "PASS"
