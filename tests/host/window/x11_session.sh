# The start that every test of the window under a real X server shares, sourced by it with its
# own arguments (VARNOOK FAKES_DIR): the commands it needs (Xvfb, xdotool and X11_TOOLS; a
# missing one skips the test), a scratch folder WORK whose Engine folder holds the fakes named
# in X11_FAKES, Xvfb, and the window on it with the user's folders in WORK. Leaves APP_PID,
# WINDOW (its id) and fail() to the test; the window, Xvfb and WORK end when the test does.

VARNOOK=$(realpath "$1")
FAKES=$(realpath "$2")
for tool in Xvfb xdotool "${X11_TOOLS[@]}"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

WORK=$(mktemp -d)
XVFB_PID=
APP_PID=
cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    cat "$WORK/out.txt" >&2 2>/dev/null || true
    exit 1
}

mkdir -p "$WORK/Engine"
for fake in "${X11_FAKES[@]}"; do
    cp "$FAKES/$fake.so" "$WORK/Engine/"
done

exec {DISPLAY_FD}<> <(:)
Xvfb -displayfd "$DISPLAY_FD" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
read -r -t 10 DISPLAY_NUMBER <&"$DISPLAY_FD" || fail "Xvfb did not start"
exec {DISPLAY_FD}<&-
export DISPLAY=":$DISPLAY_NUMBER"
export QT_QPA_PLATFORM=xcb

XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime" \
    "$VARNOOK" --engine-dir "$WORK/Engine" >"$WORK/out.txt" 2>&1 &
APP_PID=$!

WINDOW=
for _ in $(seq 100); do
    WINDOW=$(xdotool search --name 'Brisma' 2>/dev/null | head -n 1 || true)
    [ -n "$WINDOW" ] && break
    sleep 0.1
done
[ -n "$WINDOW" ] || fail "the window did not appear"
