#!/usr/bin/env bash
# A web game under a window manager (openbox), ended by other programs (run under Xvfb): downloaded, installed
# from its download window and started in one run, its window destroyed (xdotool windowclose) ends it with 0,
# as its close button does; started again, its connection to the display cut (xdotool windowkill) ends it with
# 1 and one line saying so. Both ends add the time played and run the game's end handler, which marks them in
# the player's ini file. Skips (77) without openbox or xdotool.
#   desktop_close.sh <kavirel> <sample game folder>
set -uo pipefail
program=$(realpath "$1")
sample=$(realpath "$2")
for tool in openbox xdotool xprop xwininfo; do
    command -v $tool >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
[ -n "${DISPLAY:-}" ] || { echo "SKIP: no X display"; exit 77; }
source "$(dirname "$0")/common.sh"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY

cp -r "$sample" "$work/game"
cat >>"$work/game/Dane/PRZYKLAD.cnv" <<'EOF'

# The ends of the game, counted by its end handler in the player's ini file (the test sets it back to 0).
OBJECT=KONCE
KONCE:TYPE=INTEGER
KONCE:VALUE=0
KONCE:TOINI=TRUE
PRZYKLAD:ONDONE={KONCE^INC();}
EOF
mkdir -p "$work/site/kavirelweb"
pack_web_game "$work/game" "$work/site/kavirelweb/Przyklad.pik"
serve "$work/site"

openbox >/dev/null 2>&1 &
background+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
    { echo "FAIL: openbox did not start"; exit 1; }

registry=$XDG_CONFIG_HOME/kavirel/registry.txt
values() { awk '/^\[/ { inside = /\\KavirelWeb\\Przyklad\]$/ } inside' "$registry" 2>/dev/null; }
value() { sed -n "s/^\"$1\"=\"\\(.*\\)\"$/\\1/p" <<<"$(values)"; }
player_ini=$XDG_DATA_HOME/kavirel/OrvikMedia/Przyklad/Kavirel.ini
ended() { [ "$(tr -d '\r' <"$player_ini" | sed -n 's/^KONCE=//p')" -ge 1 ] 2>/dev/null; }

pid=
# Starts the game in the background from a folder of its own.
start() {
    mkdir -p "$work/start"
    (cd "$work/start" && exec "$program" -nosound -nomusic -game Przyklad -server "http://127.0.0.1:$port") \
        2>"$work/stderr" &
    pid=$!
    background+=($pid)
}
# Polls (at most 30 s) until the command succeeds; the game must still run meanwhile.
await() {
    local what=$1
    shift
    for _ in $(seq 300); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || fail "the game ended while waiting for $what"
        sleep 0.1
    done
    fail "timed out waiting for $what"
}
window=
# The game's window (800x600) once it shows; the download window before it may have had the same number.
game_window() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        xwininfo -id "$id" 2>/dev/null | grep -q "Width: 800" || continue
        xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && window=$id && return 0
    done
    return 1
}
# Waits for the game to end and sets `code`. It ends within a second; one still running after 15 s (a loaded
# machine may be slow) waits for something that never comes.
await_end() {
    for _ in $(seq 150); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        # A hung game ignores SIGTERM: it is killed, so the test fails rather than waits.
        kill -KILL "$pid"
        fail "the game still runs 15 s after $1"
    fi
    wait "$pid"
    code=$?
}
played() { grep -qx "$1" <<<"$(value TimesPlayed)"; }

# Downloaded and installed in this run: Return presses "Instaluj >>" once the package is whole.
start
download_window=
download() {
    download_window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
    [ -n "$download_window" ]
}
await "the download window" download
package_whole() {
    [ "$(stat -c %s "$XDG_DATA_HOME/kavirel/games/Przyklad.pik" 2>/dev/null)" = \
        "$(stat -c %s "$work/site/kavirelweb/Przyklad.pik")" ]
}
await "the package" package_whole
sleep 2 # the window's tick shows the end, also on a loaded machine
xdotool windowactivate --sync "$download_window" key Return
await "the game's window" game_window
await "the start counted" played 1
sleep 1.2 # so at least a whole second is added
xdotool windowclose "$window"
await_end "its window was destroyed"
[ "$code" -eq 0 ] || fail "the game whose window was destroyed ended with $code"
[ "$(value TotalTime)" -ge 1 ] 2>/dev/null || fail "no play time added: $(values)"
ended || fail "the end handler did not run: $(grep KONCE "$player_ini")"

# Installed: its connection cut.
total=$(value TotalTime)
sed -i 's/^KONCE=[0-9]*/KONCE=0/' "$player_ini"
start
await "the game's window" game_window
await "the start counted" played 2
sleep 1.2
xdotool windowkill "$window"
await_end "its connection was cut"
[ "$code" -eq 1 ] || fail "the game whose connection was cut ended with $code"
[ "$(grep -c "^kavirel: the connection to the display was lost$" "$work/stderr")" = 1 ] ||
    fail "the loss of the display was not said once"
! grep -q "X connection to" "$work/stderr" || fail "Xlib's own handler ended the game"
[ "$(value TotalTime)" -gt "$total" ] 2>/dev/null || fail "no play time added after $total: $(values)"
ended || fail "the end handler did not run: $(grep KONCE "$player_ini")"
echo "a web game ends as asked when other programs close its window or cut its connection"
