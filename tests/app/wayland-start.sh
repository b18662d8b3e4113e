#!/usr/bin/env bash
# Starts Milebook once on a headless Wayland compositor (weston's headless backend) and checks that the
# main window appears with its title, then lets it quit. Exit 77 (skipped, with the reason) where no
# compositor can be started.
#   wayland-start.sh MILEBOOK MILEBOOK_CLI
set -uo pipefail
program="$1"
cli="$2"
skip() {
    echo "SKIPPED: $*"
    exit 77
}
command -v weston >/dev/null || skip "weston is not installed (tools/install-deps installs it)"
plugin=$(find /usr/lib -path '*qt6/plugins/platforms/libqwayland-generic.so' -print -quit 2>/dev/null)
[ -n "$plugin" ] || skip "Qt's Wayland platform is not installed (package qt6-wayland)"

work=$(mktemp -d)
weston_pid=""
cleanup() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=milebook-test
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || skip "weston did not start: $(tail -3 "$work/weston.log")"

mkdir "$work/data"
"$cli" -C "$work/data" init >/dev/null || { echo "milebook-cli init failed"; exit 1; }
cp "$work/data/Milebook.dbf" "$work/before.dbf"
# No X display: Qt must draw on Wayland itself. Once the main window has been drawn the program is
# asked to end (SIGTERM), as a session's logout would.
env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client \
    "$program" "$work/data" >"$work/out.log" 2>"$work/wayland.log" &
app=$!
drawn=no
for _ in $(seq 300); do
    if grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$work/wayland.log"; then
        drawn=yes
        break
    fi
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if ! kill -0 "$app" 2>/dev/null; then
    wait "$app"
    echo "milebook ended by itself (status $?) on Wayland:"
    grep -v '^\[' "$work/wayland.log" | tail -20
    exit 1
fi
kill -TERM "$app"
wait "$app"
[ "$drawn" = yes ] || { echo "the main window was never drawn within 30 s"; exit 1; }
# The main window is a toplevel surface with the program's caption.
if ! grep -q 'xdg_toplevel@[0-9]*\.set_title(" Milebook  V - 4.00")' "$work/wayland.log"; then
    echo "no toplevel window titled \" Milebook  V - 4.00\" was made:"
    grep -o 'xdg_toplevel@[0-9]*\.set_title([^)]*)' "$work/wayland.log"
    exit 1
fi
cmp -s "$work/before.dbf" "$work/data/Milebook.dbf" || { echo "the quick start changed the database"; exit 1; }
echo "The main window \" Milebook  V - 4.00\" appeared on weston (headless), was drawn, and ended on request."
