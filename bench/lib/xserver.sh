# Sourced by the side-by-side benchmarks: an Xvfb of their own on a free display (the
# server names it itself, no waiting on a guess) and the work folder; both end on exit.
work=$(mktemp -d "${TMPDIR:-/tmp}/quelto-bench.XXXXXX")
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
read -r display_number <"$work/display"
export DISPLAY=":$display_number"
for tool in geany xdotool dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh installs it)"; exit 1; }
done
/usr/bin/python3 -c 'import Xlib.ext.damage' 2>/dev/null || { echo "python3-xlib is missing"; exit 1; }
