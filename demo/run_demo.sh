#!/usr/bin/env bash
# Runs the demo once from an existing build: starts the demo game server,
# writes its address into a fresh copy of the demo content's update
# information, runs the launcher unattended against that content (served
# by the launcher itself) with a fresh data folder, and checks the log for
# the hand-over and the whole demo exchange. Used by scripts/demo and by
# the demo's end-to-end test.
#
#   demo/run_demo.sh <build-dir>/demo/demo_paths.sh [--keep]
#
# demo_paths.sh is written by the build (demo/CMakeLists.txt) and names the
# launcher, the demo server, and the built content and resources folders.
# The run's files (server and launcher logs, trace, data folder) go to a
# fresh temporary folder, removed after a success unless --keep is given
# and kept after a failure. Exit code 0 only when every check passed.
set -euo pipefail

usage() { echo "usage: $0 <build-dir>/demo/demo_paths.sh [--keep]" >&2; exit 2; }
[ $# -ge 1 ] || usage
paths_file=$1
keep=false
if [ $# -ge 2 ]; then
  [ "$2" = "--keep" ] || usage
  keep=true
fi
[ -f "$paths_file" ] || { echo "demo: $paths_file is missing; build the demo first" >&2; exit 2; }
# shellcheck source=/dev/null
source "$paths_file"
: "${launcher:?}" "${demo_server:?}" "${content_dir:?}" "${resources_dir:?}"

# Limits: the server waits this long for a conversation; the launcher gets
# this many frames (60 per second) before the run counts as stuck.
server_time_limit=60
launcher_max_frames=2400
placeholder='{{demo_game_server}}'

work=$(mktemp -d "${TMPDIR:-/tmp}/demo_run.XXXXXX")
server_pid=""
outcome=failed
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  if [ "$outcome" = passed ] && [ "$keep" = false ]; then
    rm -rf "$work"
  else
    echo "demo: the run's files are in $work"
  fi
}
trap cleanup EXIT

fail() { echo "demo: FAILED: $*" >&2; exit 1; }

echo "demo: starting the demo game server"
"$demo_server" --port-file "$work/server_address" --time-limit "$server_time_limit" \
  > >(sed -u 's/^/  [server] /') 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  [ -s "$work/server_address" ] && break
  kill -0 "$server_pid" 2>/dev/null || fail "the demo game server did not start"
  sleep 0.1
done
[ -s "$work/server_address" ] || fail "the demo game server wrote no address"
address=$(cat "$work/server_address")

# The update information names the game server; the rest of the content is
# served as built.
cp -R "$content_dir" "$work/content"
mapfile -t named < <(grep -rlF --include='*.json' "$placeholder" "$work/content" || true)
[ ${#named[@]} -gt 0 ] || fail "no update information in $content_dir has the placeholder $placeholder"
sed -i "s/$placeholder/$address/g" "${named[@]}"

echo "demo: running the launcher against the demo content (game server $address)"
set +e
"$launcher" --resources "$resources_dir" --serve-content "$work/content" --data "$work/data" \
  --reachability wifi --answers cancel --max-frames "$launcher_max_frames" \
  --log "$work/launcher.log" --trace "$work/trace.jsonl"
launcher_rc=$?
set -e

log="$work/launcher.log"
[ "$launcher_rc" -eq 0 ] || fail "the launcher ended with exit code $launcher_rc"
[ -f "$log" ] || fail "the launcher wrote no log"
for line in "Done hot update" "[Demo] GameApp created: " "default package=assets" \
            "[Demo] Demo exchange complete; quitting"; do
  grep -qF "$line" "$log" || fail "the log has no line with \"$line\""
done
# The last reply is number N of N.
grep -qE '^I \[Demo\] Reply ([0-9]+)/\1: ' "$log" || fail "the log does not show the last reply"

# The server stops by itself once the client left after the farewell.
for _ in $(seq 100); do
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$server_pid" 2>/dev/null && fail "the demo game server did not stop after the farewell"
if wait "$server_pid"; then server_rc=0; else server_rc=$?; fi
server_pid=""
[ "$server_rc" -eq 0 ] || fail "the demo game server ended with exit code $server_rc"

outcome=passed
echo "demo: OK: the launcher updated the content and handed over to the demo game, which talked to its server"
