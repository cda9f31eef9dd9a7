#!/usr/bin/env bash
# A user's session on a real display, with keys only: Ctrl+O and F1 open the
# options and the About box and Escape closes them, F6 and the file dialog
# add two files, F3 converts them, the progress window says "Finished
# Converting" and is closed, then the main window is closed. The MP3s must
# decode, the process must end with status 1 and the settings must be saved.
# Then a second session: "tavora FOLDER" starts with the folder's files, F3
# converts them, and a second start with one more file hands it to the
# running window, which converts it with the next F3.
# Then a third session, set in Config.ini to go on past a failed file and to
# skip complete MP3s: F3 converts a folder with a damaged file between two good
# ones to the finish, and the log (copied line by line with Ctrl+C) names the
# damaged file; with that file's row removed (Delete), a second F3 converts
# nothing and numbers nothing.
# Usage: session.sh <tavora> <e2e_tool>; starts a display of its own.
set -euo pipefail
built=$1
tool=$2

for t in Xvfb openbox xdotool xprop xclip; do
    if ! command -v "$t" >/dev/null; then
        echo "skipped: $t is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# One running instance per user and program name, whatever the environment:
# a name of our own keeps this session apart from any other on the machine.
mkdir -p "$work/bin"
tavora=$work/bin/tavora-e2e-$$
ln -s "$built" "$tavora"

# The server picks a free display itself and names it on fd 3: choosing a
# number first and starting the server after (as xvfb-run -a does) races with
# other sessions on the same machine.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAILED: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Waits up to $2 seconds for a visible window whose title matches $1; prints its id.
wait_window() {
    local end=$((SECONDS + $2)) id
    while [ $SECONDS -lt "$end" ]; do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits up to $2 seconds until no visible window's title matches $1.
wait_gone() {
    local end=$((SECONDS + $2))
    while [ $SECONDS -lt "$end" ]; do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

# Waits until window $1 has the keyboard focus.
wait_active() {
    local end=$((SECONDS + 10))
    while [ $SECONDS -lt "$end" ]; do
        [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$1" ] && return 0
        xdotool windowactivate "$1" 2>/dev/null || true
        sleep 0.1
    done
    return 1
}

# A user of our own, on a fresh desktop: no session bus, a home of its own.
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config
export XDG_RUNTIME_DIR=$work/run
export QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
mkdir -p "$XDG_CONFIG_HOME/Tavora" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
in="$work/My Music"
out="$work/out"
mkdir -p "$in"
"$tool" make "$in" || fail "fixtures"
printf '[OUTPUT]\nDesDir=%s/\n[MP3]\nLameBits=12\n' "$out" >"$XDG_CONFIG_HOME/Tavora/Config.ini"

openbox >/dev/null 2>&1 &
pids+=($!)
end=$((SECONDS + 15))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    [ $SECONDS -lt $end ] || fail "the window manager did not start"
    sleep 0.1
done

"$tavora" >"$work/tavora.log" 2>&1 &
app=$!
pids+=($app)

main=$(wait_window '^Tavora$' 30) || fail "the main window did not open"
wait_active "$main" || fail "the main window did not get the focus"

# Options (Ctrl+O) and About (F1) open from the keyboard and Escape closes them;
# Escape is Cancel, so the settings below must come through unchanged.
xdotool key --clearmodifiers ctrl+o
options=$(wait_window '^Options$' 15) || fail "Ctrl+O opened no options dialog"
wait_active "$options" || fail "the options dialog did not get the focus"
xdotool key --clearmodifiers Escape
wait_gone '^Options$' 15 || fail "Escape did not close the options dialog"
wait_active "$main" || fail "the main window did not get the focus back"
xdotool key --clearmodifiers F1
about=$(wait_window '^About Tavora$' 15) || fail "F1 opened no About box"
wait_active "$about" || fail "the About box did not get the focus"
xdotool key --clearmodifiers Escape
wait_gone '^About Tavora$' 15 || fail "Escape did not close the About box"
wait_active "$main" || fail "the main window did not get the focus back"

# Add: F6 opens the file dialog; the folder first, then the two names.
xdotool key --clearmodifiers F6
dialog=$(wait_window '^Add Audio Files$' 15) || fail "F6 opened no file dialog"
wait_active "$dialog" || fail "the file dialog did not get the focus"
xdotool type --delay 20 "$in"
xdotool key --clearmodifiers Return
sleep 0.5
xdotool type --delay 20 '"a.ogg" "b.ogg"'
xdotool key --clearmodifiers Return
wait_gone '^Add Audio Files$' 15 || fail "the file dialog did not take the two files"
wait_active "$main" || fail "the main window did not get the focus back"

# F3, until the list has its rows (a conversion is refused while files
# load); waits for the end of the conversion, with the progress window in
# front. Leaves the progress window in $progress.
run_conversion() {
    progress=""
    for _ in 1 2 3 4 5; do
        xdotool key --clearmodifiers F3
        if progress=$(wait_window '^(Converting|Finished Converting)' 5); then
            break
        fi
    done
    [ -n "$progress" ] || fail "F3 opened no progress window"
    wait_window '^Finished Converting$' 60 >/dev/null || fail "the conversion did not finish"
    wait_active "$progress" || fail "the progress window did not get the focus"
}

# Closes the finished progress window with the window manager's key. $1: the
# main window.
close_progress() {
    xdotool key --clearmodifiers alt+F4
    wait_gone '^Finished Converting$' 15 || fail "the progress window did not close"
    wait_active "$1" || fail "the main window did not get the focus back"
}

convert_all() {
    run_conversion
    close_progress "$1"
}

# The last two lines of the progress window's log, into $log_before_last and
# $log_last: Tab until the log has the focus, then Ctrl+End, Ctrl+C, Up, Ctrl+C.
# Lines are numbered for the program's life, so a copied line is never the
# one an earlier window left on the clipboard.
read_log_end() {
    local line="" stale
    stale=$(xclip -o -selection clipboard 2>/dev/null || true)
    for _ in 1 2 3 4 5 6; do
        xdotool key --clearmodifiers Tab
        xdotool key --clearmodifiers ctrl+End ctrl+c
        sleep 0.2
        line=$(xclip -o -selection clipboard 2>/dev/null || true)
        [ -n "$line" ] && [ "$line" != "$stale" ] && break
    done
    [ -n "$line" ] && [ "$line" != "$stale" ] || fail "no log line could be copied"
    log_last=$line
    xdotool key --clearmodifiers Up ctrl+c
    sleep 0.2
    log_before_last=$(xclip -o -selection clipboard 2>/dev/null || true)
}

# Closes the main window $1 with the window manager's key; the process $2
# must end with status 1.
close_main() {
    xdotool key --clearmodifiers alt+F4
    local status=0
    for _ in $(seq 1 150); do
        kill -0 "$2" 2>/dev/null || break
        sleep 0.1
    done
    wait "$2" || status=$?
    [ "$status" -eq 1 ] || fail "tavora ended with status $status, not 1 ($(cat "$work/tavora.log"))"
}

convert_all "$main"
close_main "$main" "$app"

"$tool" check "$out/a.mp3" 44100 2 1.5 160 || fail "a.mp3"
"$tool" check "$out/b.mp3" 22050 1 0.8 160 || fail "b.mp3"

ini="$XDG_CONFIG_HOME/Tavora/Config.ini"
grep -qx "DesDir=$out/" "$ini" || fail "Config.ini lost the output folder: $(cat "$ini")"
grep -qx "LameBits=12" "$ini" || fail "Config.ini lost the bit rate: $(cat "$ini")"
profile="$XDG_CONFIG_HOME/Brenvik Corporation/Tavora.conf"
[ -f "$profile" ] || fail "no profile was saved"
grep -q "08498238-9FCE-4F3C-861C-BE77C5E25FD5" "$profile" || fail "the placement was not saved"
grep -qi "Column" "$profile" || fail "the column layout was not saved"

# The second session: a folder on the command line, relative to the working
# folder, then a second start from elsewhere with one more file.
out2="$work/out2"
mkdir -p "$work/Album" "$work/more"
"$tool" make "$work/Album" || fail "fixtures"
"$tool" make "$work/more" || fail "fixtures"
mv "$work/more/a.ogg" "$work/more/c.ogg"
printf '[OUTPUT]\nDesDir=%s/\n[MP3]\nLameBits=12\n' "$out2" >"$ini"
(cd "$work" && exec "$tavora" Album) >"$work/tavora.log" 2>&1 &
app=$!
pids+=($app)
main=$(wait_window '^Tavora$' 30) || fail "the main window did not open with the folder"
wait_active "$main" || fail "the main window did not get the focus"
convert_all "$main"
"$tool" check "$out2/a.mp3" 44100 2 1.5 160 || fail "a.mp3 of the folder"
"$tool" check "$out2/b.mp3" 22050 1 0.8 160 || fail "b.mp3 of the folder"
[ ! -e "$out2/c.mp3" ] || fail "c.mp3 before it was handed over"

status=0
(cd "$work/more" && exec "$tavora" c.ogg) >"$work/second.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the second start ended with status $status ($(cat "$work/second.log"))"
[ ! -s "$work/second.log" ] || fail "the second start said: $(cat "$work/second.log")"
kill -0 "$app" || fail "the first instance ended"
wait_active "$main" || fail "the main window did not come forward"
convert_all "$main"
"$tool" check "$out2/c.mp3" 44100 2 1.5 160 || fail "c.mp3 of the handed-over file"
close_main "$main" "$app"

# The third session: b.ogg is damaged mid-stream, between a.ogg and c.ogg.
out3="$work/out3"
batch="$work/Batch"
mkdir -p "$batch"
"$tool" make "$batch" || fail "fixtures"
mv "$batch/b.ogg" "$batch/c.ogg"
"$tool" damaged "$batch/b.ogg" || fail "the damaged fixture"
printf '[OUTPUT]\nDesDir=%s/\nExisting=1\n[MP3]\nLameBits=12\n[TASK]\nOnError=1\n' "$out3" >"$ini"
"$tavora" "$batch" >"$work/tavora.log" 2>&1 &
app=$!
pids+=($app)
main=$(wait_window '^Tavora$' 30) || fail "the main window did not open with the batch"
wait_active "$main" || fail "the main window did not get the focus"
run_conversion
read_log_end
case $log_last in
*" Failed: $batch/b.ogg: "?*) ;;
*) fail "the log does not end with the damaged file: $log_last" ;;
esac
case $log_before_last in
*" Summary: 2 converted, 0 skipped (already converted), 1 failed.") ;;
*) fail "no summary before the failed file: $log_before_last" ;;
esac
close_progress "$main"
"$tool" check "$out3/a.mp3" 44100 2 1.5 160 || fail "a.mp3 past the damaged file"
"$tool" check "$out3/c.mp3" 22050 1 0.8 160 || fail "c.mp3 past the damaged file"
before=$(cd "$out3" && ls -l --time-style=full-iso)

# The damaged file's row (the second, by name) goes; the next F3 finds both
# MP3s complete.
xdotool key --clearmodifiers ctrl+Home Down Delete
run_conversion
read_log_end
case $log_before_last in
*" Summary: 0 converted, 2 skipped (already converted), 0 failed.") ;;
*) fail "the second run did not skip both: $log_before_last / $log_last" ;;
esac
close_progress "$main"
after=$(cd "$out3" && ls -l --time-style=full-iso)
[ "$after" = "$before" ] || fail "the second run changed the MP3s: $before / $after"
close_main "$main" "$app"
echo "session passed"
