#!/usr/bin/env bash
# Runs a command on a display of its own with a window manager (openbox), so that windows are
# activated and focused as on a desktop. Skips (exit 0 with a note) without openbox or Xvfb.
set -euo pipefail
command -v openbox >/dev/null && command -v xvfb-run >/dev/null || {
  echo "SKIP: needs openbox and xvfb-run (scripts/bootstrap installs them)"; exit 0; }
exec xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  openbox >/dev/null 2>&1 & manager=$!
  trap "kill $manager 2>/dev/null || true" EXIT
  sleep 1
  "$@"' runner "$@"
