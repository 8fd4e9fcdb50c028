#!/usr/bin/env bash
# The window through a real X server (Xvfb), driven from the keyboard alone (xdotool): one
# Return searches with the list of recent keywords open, Escape (in the field, a menu, the
# list of completions, the engine table) never closes the window, Tab leaves the result list,
# F6 and Ctrl+L come back to the keyword, and Ctrl+Q closes. The keywords searched are read
# back from the settings file the window leaves behind.
#
#   x11_keyboard_test.sh VARNOOK FAKES_DIR
set -euo pipefail

X11_TOOLS=()
X11_FAKES=(fake_basic)
# shellcheck source=x11_session.sh
source "$(dirname "$0")/x11_session.sh" "$@"
sleep 0.5
xdotool windowmove --sync "$WINDOW" 0 0
xdotool windowfocus --sync "$WINDOW"

alive() {
    sleep 0.3
    kill -0 "$APP_PID" 2>/dev/null || fail "$1 closed the window"
}
shown_windows() {
    xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | wc -l
}
# Ctrl+L selects the keyword; what is typed then replaces it.
search_typed() {
    xdotool key ctrl+l
    xdotool type --delay 30 "$1"
    sleep 0.5
    shift
    [ $# -eq 0 ] || xdotool key "$@"
    xdotool key Return
    sleep 1
}

# The focus starts in the keyword field; nothing is remembered yet.
search_typed tea
# "te" opens the list with "tea": one Return searches for what was typed...
search_typed te
# ...and with "tea" chosen by Down, for that entry.
search_typed tea Down

# Escape in the field, in the field's menu, in the list of completions: the window stays.
xdotool key Escape
alive "Escape in the keyword field"
xdotool key shift+F10
sleep 0.5
xdotool key Escape Escape
alive "Escape in the keyword field's menu"
xdotool key ctrl+l
xdotool type --delay 30 t
sleep 0.5
xdotool key Escape Escape
alive "Escape in the list of completions"

# Escape closes the engine table, and only it.
BEFORE=$(shown_windows)
xdotool key ctrl+i
sleep 1
[ "$(shown_windows)" -gt "$BEFORE" ] || fail "Ctrl+I showed no engine table"
xdotool key Escape
sleep 0.5
[ "$(shown_windows)" -eq "$BEFORE" ] || fail "Escape left the engine table open"
alive "Escape in the engine table"
xdotool windowfocus --sync "$WINDOW"

# Keyword, Find, the list with its rows, "?", the chooser and back to the keyword, selected.
xdotool key ctrl+l Tab Tab
sleep 0.3
xdotool key Escape  # in the list
alive "Escape in the result list"
xdotool key Tab Tab Tab
xdotool type --delay 30 zz
xdotool key Return
sleep 1

# F6 from the list.
xdotool key ctrl+l Tab Tab
sleep 0.3
xdotool key F6
xdotool type --delay 30 yy
xdotool key Return
sleep 1

xdotool key ctrl+q
for _ in $(seq 50); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$APP_PID" 2>/dev/null && fail "Ctrl+Q did not close the window"
wait "$APP_PID" || fail "the program ended with status $?"
APP_PID=

RECENT=$(grep "^recentKeywords=" "$WORK/config/varnook/varnook.ini" || true)
[ "$RECENT" = "recentKeywords=yy, zz, tea, te" ] || fail "the keywords searched were '$RECENT'"
echo "PASS"
