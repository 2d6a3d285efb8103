# Sourced by the scripts that run the program under Xvfb. start_xvfb_session starts a private
# X server on a free display, points Qt's xcb platform at it, and gives the user empty
# directories of their own, all below $scratch; it sets xvfb_pid for the caller's cleanup and
# exits the script when the server does not start. fail ends a script with a message.

# Ends the script with a message, and with what the program said on its standard error
# ($scratch/stderr), the first thing to read when it failed.
fail() {
  echo "FAIL: $*" >&2
  [ -s "$scratch/stderr" ] && { echo "--- the program's standard error:" >&2; cat "$scratch/stderr" >&2; }
  exit 1
}

start_xvfb_session() {
  # Xvfb picks a free display itself and writes its number to the descriptor.
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$scratch/display" 2>"$scratch/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 1 200); do
    [ -s "$scratch/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || {
      echo "FAIL: Xvfb did not start: $(cat "$scratch/xvfb.log")" >&2
      exit 1
    }
    sleep 0.05
  done
  [ -s "$scratch/display" ] || { echo "FAIL: Xvfb gave no display" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$scratch/display")"
  export QT_QPA_PLATFORM=xcb

  # A user's own directories, empty: a first start.
  mkdir -p "$scratch"/{home,config,data,state,cache,runtime}
  chmod 700 "$scratch/runtime"
  export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
  export XDG_STATE_HOME="$scratch/state" XDG_CACHE_HOME="$scratch/cache"
  export XDG_RUNTIME_DIR="$scratch/runtime"
}
