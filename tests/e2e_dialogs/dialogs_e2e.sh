#!/usr/bin/env bash
# Starts the real program on a display of its own, with a home of its own, and
# drives it with keys only: Ctrl+O opens Options, Escape closes it; F1 opens the
# About box, Escape closes it. The main window stays open throughout.
set -euo pipefail
exe=$1
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# Xvfb picks a free display and writes its number to fd 3.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
# A window manager gives the new dialogs the keyboard focus, as a desktop does.
# Wait until it manages windows: a window mapped while it starts up can stay
# unmanaged and unmapped.
if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 150); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
fi

"$exe" >"$work/tavora.log" 2>&1 &
app=$!
pids+=($app)

# Waits until a visible window with exactly this title appears (or, with
# "gone", disappears); fails after 30 s, as a loaded machine starts slowly.
wait_window() {
    local title=$1 want=${2:-shown}
    for _ in $(seq 300); do
        if xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1; then
            [ "$want" = shown ] && return 0
        else
            [ "$want" = gone ] && return 0
        fi
        kill -0 "$app" 2>/dev/null || { echo "tavora ended early"; cat "$work/tavora.log"; exit 1; }
        sleep 0.1
    done
    echo "window '$title' not $want"
    cat "$work/tavora.log"
    exit 1
}

press() {
    xdotool key --clearmodifiers "$1"
}

wait_window Tavora
xdotool search --onlyvisible --name '^Tavora$' windowactivate --sync >/dev/null 2>&1 || true

press ctrl+o
wait_window Options
press Escape
wait_window Options gone

press F1
wait_window 'About Tavora'
press Escape
wait_window 'About Tavora' gone

# Options once more after About: the main window still has the keyboard.
press ctrl+o
wait_window Options
press Escape
wait_window Options gone
wait_window Tavora
echo "Options and About opened by Ctrl+O and F1 and closed by Escape"
