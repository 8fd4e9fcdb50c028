#!/usr/bin/env bash
# The window through a real X server (Xvfb), driven as a user drives it (xdotool): it grows
# when resized and the list takes the room, the filter bar narrows the rows, and Ctrl+C copies
# the selected rows' addresses to the clipboard (read back with xclip).
#
#   x11_window_test.sh VARNOOK FAKES_DIR
set -euo pipefail

X11_TOOLS=(xclip xwininfo)
X11_FAKES=(fake_alpha fake_basic fake_gamma)
# shellcheck source=x11_session.sh
source "$(dirname "$0")/x11_session.sh" "$@"
sleep 0.5

# Without a window manager nothing places or resizes it but us.
xdotool windowmove --sync "$WINDOW" 0 0
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
BASE_WIDTH=$WIDTH
xdotool windowsize --sync "$WINDOW" $((BASE_WIDTH + 400)) $((HEIGHT + 200))
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
[ "$WIDTH" -eq $((BASE_WIDTH + 400)) ] || fail "the window kept its width ($WIDTH)"

# The focus starts in the keyword field.
xdotool windowfocus --sync "$WINDOW"
xdotool type --delay 30 kw
xdotool key Return
sleep 2

# The filter: only the alpha rows stay.
xdotool key ctrl+f
sleep 0.3
xdotool type --delay 30 ALPHA
sleep 0.5

# A click on the first row, right of where the list ended before the resize: the list took the
# room. Then every shown row selected and copied.
FIRST_ROW_Y=$((HEIGHT * 28 / 300 + 32))
xdotool mousemove --window "$WINDOW" $((BASE_WIDTH + 300)) "$FIRST_ROW_Y" click 1
sleep 0.3
xdotool key ctrl+a ctrl+c
sleep 0.5
COPIED=$(xclip -o -selection clipboard 2>/dev/null || true)
EXPECTED=$'http://alpha.invalid/0\nhttp://alpha.invalid/1'
[ "$COPIED" = "$EXPECTED" ] || fail "the clipboard holds '$COPIED', not the two alpha addresses"

# Escape in the filter closes the bar, not the window.
xdotool key ctrl+f Escape
sleep 0.5
kill -0 "$APP_PID" 2>/dev/null || fail "Escape in the filter bar closed the window"
echo "PASS"
