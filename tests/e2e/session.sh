# Shared by the end-to-end scripts (sourced): a private X session under Xvfb
# with the openbox window manager, a private home for the program's user
# folder, and a run of the program on a list of steps (src/app/TestHook.h).
# The caller sets $build and calls start_session; everything it started is
# stopped and $work removed at exit.

require_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_session() {
  # A free display number: no lock file and no socket.
  display=""
  for n in $(seq 90 160); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
  done
  [ -n "$display" ] || { echo "no free display"; exit 1; }
  Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
  done
  [ -e "/tmp/.X11-unix/X$display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  DISPLAY=":$display" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 50); do
    DISPLAY=":$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  DISPLAY=":$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { echo "openbox did not start"; cat "$work/openbox.log"; exit 1; }
  # A private home: the user folder and the single-instance guard are the test's own.
  export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/run"
  mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

# run_steps <steps file> <seconds>: runs the program on the steps and waits
# for it to end (the last step should be "quit").
run_steps() {
  DISPLAY=":$display" QT_QPA_PLATFORM=xcb KVELO_TEST_STEPS="$1" \
    "$build/kvelo" --root "$build" >>"$work/kvelo.log" 2>&1 &
  app_pid=$!
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    echo "FAIL: the program did not end after $2 s (screen: $build/e2e-failure.png)"
    command -v import >/dev/null && DISPLAY=":$display" timeout 20 import -window root "$build/e2e-failure.png"
    cat "$work/kvelo.log"; exit 1
  fi
  wait "$app_pid"
  app_pid=""
}

# expect <file> <text> <what>: fails unless the file holds a line with the text.
expect() {
  grep -qF -- "$2" "$1" || { echo "FAIL: $3"; echo "--- $1:"; cat "$1"; exit 1; }
}
