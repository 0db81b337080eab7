#!/usr/bin/env bash
# A game whose behaviour is run again and again with a text of a gigabyte put into its code ($1) builds texts
# past the longest a text may be: they are cut there (one log line, no arithmetic overflow), the game goes on in
# its own loop, and SIGTERM ends it after the line in progress, with exit code 0. Needs about 8 GB of memory
# (skipped with less than 10 GB free).
#   text_limit.sh <kavirel>
set -uo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/common.sh"
available=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo)
if [ "${available:-0}" -lt 10 ]; then
    echo "SKIP: $available GB of memory free, 10 wanted"
    exit 77
fi

game=$work/game
one_scene_game "$game"
# S doubles 27 times to 1 GiB; B then names an object by it twice, past the limit, with characters after it.
cat >"$game/Dane/GRA.cnv" <<'DEF'
OBJECT=GRA

OBJECT=S
S:TYPE=STRING
S:VALUE=abcdefgh

OBJECT=R
R:TYPE=INTEGER
R:VALUE=0
R:TOINI=TRUE

OBJECT=W
W:TYPE=INTEGER
W:VALUE=0

OBJECT=B
B:TYPE=BEHAVIOUR
B:CODE={$1$1abcdefghijklmnopqrstuvwxyz0123456789^INC();R^INC();}

OBJECT=T
T:TYPE=TIMER
T:ELAPSE=50
T:ONTICK={@LOOP({S^ADD(S);},0,27,1);@WHILE("W","<",5,"{B^RUN(S);}");}
DEF
printf 'OBJECT=X\r\nX:TYPE=INTEGER\r\n' >"$game/Dane/EP/EP.cnv"
printf 'OBJECT=Y\r\nY:TYPE=INTEGER\r\n' >"$game/Dane/EP/S1/S1.cnv"
printf '[MAIN]\r\nTITLE=Proba\r\n' >"$game/Kavirel.ini"

runs() { tr -d '\r' <"$game/Kavirel.ini" | sed -n 's/^R=//p'; }

(cd "$game" && exec "$program" -window -nosound -nomusic) 2>"$work/stderr" &
pid=$!
# The game is in its loop at the limit once a run of B ended there.
for ((i = 0; i < 3000; ++i)); do
    [ "$(runs)" = 1 ] && break
    kill -0 "$pid" 2>/dev/null || fail "the game ended before its loop"
    sleep 0.1
done
[ "$(runs)" = 1 ] || {
    kill -KILL "$pid"
    fail "no run of the behaviour ended within 300 s (stuck at the limit)"
}
start=$(date +%s)
kill -TERM "$pid"
for ((i = 0; i < 300; ++i)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid"
    fail "SIGTERM did not end the game within 30 s"
fi
wait "$pid"
code=$?
[ "$code" -eq 0 ] || fail "the game ended with $code"
! grep -q "runtime error" "$work/stderr" || fail "an overflow at the limit"
[ "$(grep -c "longest a text may be" "$work/stderr")" -eq 1 ] || fail "the cut was not logged once"
echo "texts at the longest are cut, and SIGTERM ended the game in $(($(date +%s) - start)) s"
