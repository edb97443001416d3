#!/usr/bin/env bash
# End-to-end: starts the real program on the demo collection under its own
# Xvfb display with the openbox window manager, opens a document, follows its first link (through the
# program's test hook), takes a screenshot and checks that it is not blank.
# Usage: e2e.sh <build dir> <document address> <screenshot.png> [stay]
# ("stay": only open the document and take the screenshot.)
# Exit 77 (skipped) when Xvfb, openbox, xdotool or the screenshot tool is missing.
set -u
build=${1:?build dir}
address=${2:-1001}
shot=${3:-$build/e2e-screenshot.png}
mode=${4:-follow}

here=$(cd "$(dirname "$0")" && pwd)
. "$here/session.sh"
require_tools Xvfb openbox xdotool xprop import convert
start_session

marker="$work/marker"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb KVELO_TEST_SCRIPT="$address;$marker;$mode" \
  "$build/kvelo" --root "$build" >"$work/kvelo.log" 2>&1 &
app_pid=$!

for _ in $(seq 200); do
  [ -s "$marker" ] && break
  kill -0 "$app_pid" 2>/dev/null || { echo "kvelo ended early"; cat "$work/kvelo.log"; exit 1; }
  sleep 0.1
done
[ -s "$marker" ] || { echo "no marker after 20 s"; cat "$work/kvelo.log"; exit 1; }
sleep 0.5
# The window manager gave the program's main window the focus.
active=$(DISPLAY=":$display" timeout 10 xdotool getactivewindow getwindowname 2>/dev/null)
echo "active window: $active"
[ -n "$active" ] || { echo "FAIL: no active window under the window manager"; exit 1; }
DISPLAY=":$display" timeout 20 import -window root "$shot" || { echo "screenshot failed"; exit 1; }

shown=$(head -n1 "$marker")
echo "address on screen after the link: $shown"
if [ "$mode" != stay ] && { [ "$shown" = "$address" ] || [ "$shown" = "no window" ]; }; then
  echo "FAIL: the link was not followed"; exit 1
fi
colours=$(timeout 20 convert "$shot" -format %k info:)
echo "distinct colours in the screenshot: $colours"
[ "$colours" -gt 16 ] || { echo "FAIL: the screenshot looks blank"; exit 1; }
echo "PASS"
