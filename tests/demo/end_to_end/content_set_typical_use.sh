#!/usr/bin/env bash
# Runs the content-set builder's typical use exactly as docs/launcher-app.md
# gives it, in a scratch folder, on the build in $1: a content set built from
# the staged demo sources with a fresh key, then the launcher against it.
# Without the demo game server the demo game reports that and quits with 1
# after the hand-over; the check is that the update and the hand-over ran.
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/typical_use.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
ln -s "$build" build

build/app/content_set/main/content_set --set build/demo/content_stage/content_set.json \
  --key my-signing.key --content my-content --resources my-resources
set +e
build/app/main/launcher --resources my-resources --serve-content my-content --data my-data \
  --answers cancel --frame-rate 1000 --max-frames 5000 --log launcher.log
rc=$?
set -e

[ -f my-signing.key ] && [ -f my-signing.key.pub ] || { echo "no key pair was written" >&2; exit 1; }
for line in "Done hot update" "[Demo] GameApp created: " "[Demo] Demo failed: "; do
  grep -qF "$line" launcher.log || { echo "the log has no line with \"$line\"" >&2; cat launcher.log >&2; exit 1; }
done
[ "$rc" -eq 1 ] || { echo "the launcher ended with $rc, not the demo game's 1" >&2; exit 1; }
echo "typical use: OK"
