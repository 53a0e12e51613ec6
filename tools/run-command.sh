# Sourced by the tools that run a command beside a process of their own (sim-run, ser2net-run):
# run_command COMMAND... runs it and sets status to its exit status. The command runs in the
# background, its standard input kept, because bash runs a trap only once a foreground command
# has ended: so an interrupt or a stop of the tool reaches the command at once, and the tool's
# exit trap stops its own process after the command has ended.
run_command() {
  "$@" <&0 &
  local child=$!
  trap 'kill -TERM "$child" 2>/dev/null || true' INT TERM
  status=0
  wait "$child" || status=$?
  # A signal ends wait early; the command's own end is waited for.
  while kill -0 "$child" 2>/dev/null; do
    status=0
    wait "$child" || status=$?
  done
  trap - INT TERM
}
