# What the end-to-end scripts share; sourced after `program` is set to the program's full path.
# A scratch folder removed at the end, the player's folders inside it, `fail` and `run_in`.
work=$(mktemp -d)
# Processes started in the background (a web server, a window manager, a game), stopped at the end.
background=()
trap 'for p in "${background[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run

# Says what failed, shows the program's standard error and ends the script.
fail() {
    echo "FAIL: $*"
    echo "--- standard error:"
    cat "$work/stderr"
    exit 1
}

# Runs the program silently in a window in FOLDER (made when missing) with the further arguments, its standard
# error kept in $work/stderr; it must end by itself within 60 s.
run_in() {
    local folder=$1
    shift
    mkdir -p "$folder"
    (cd "$folder" && exec timeout 60 "$program" -window -nosound -nomusic "$@") 2>"$work/stderr"
}

# Writes the definition of a game in FOLDER: the application GRA, its episode EP and its one scene S1 (their
# folders made, empty).
one_scene_game() {
    mkdir -p "$1/Dane/EP/S1"
    cat >"$1/Dane/application.def" <<'EOF'
OBJECT=GRA
GRA:TYPE=APPLICATION
GRA:EPISODES=EP
GRA:STARTWITH=EP

OBJECT=EP
EP:TYPE=EPISODE
EP:PATH=EP
EP:SCENES=S1

OBJECT=S1
S1:TYPE=SCENE
S1:PATH=EP\S1
EOF
}

# Packs the game folder GAME as the web game "Przyklad" into the package OUT: stored entries ("SFX01",
# 32-bit little-endian fields), named as the installer extracts them.
pack_web_game() {
    python3 - "$1" "$2" <<'PY'
import os, struct, sys
root, out = sys.argv[1], sys.argv[2]
entries = []
for folder, _, files in sorted(os.walk(root)):
    for name in sorted(files):
        path = os.path.join(folder, name)
        entries.append(("Przyklad\\" + os.path.relpath(path, root).replace("/", "\\"), open(path, "rb").read()))
with open(out, "wb") as package:
    package.write(b"SFX01" + struct.pack("<I", len(entries)))
    for name, data in entries:
        encoded = name.encode("cp1250")
        package.write(b"\x02" + struct.pack("<II", len(data), len(data)) + data +
                      struct.pack("<I", len(encoded)) + encoded)
PY
    [ -s "$2" ] || { echo "FAIL: the game was not packed"; exit 1; }
}

# Serves FOLDER with python's web server on 127.0.0.1 (its requests logged in $work/server.log) until the
# script ends, and sets `port`.
serve() {
    unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY
    python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$1" >"$work/server.out" 2>"$work/server.log" &
    background+=($!)
    port=
    for _ in $(seq 100); do
        port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$work/server.out")
        [ -n "$port" ] && return 0
        sleep 0.1
    done
    echo "FAIL: the web server did not start"
    exit 1
}
