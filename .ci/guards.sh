# shellcheck shell=bash
# CI's guards, sourced by .ci/run and checked by .ci/self-test:
#
#   stage NAME COMMAND...   runs one step of CI, its output also kept in $CI_LOGS/NAME.log; on
#                           a failure it names the step and ends CI with the step's status.
#   chain COMMANDS          runs a `&&` chain (a README command, as people type it) as one
#                           step, and names the command it stopped at.
#   check_skips NAME        reads the test step NAME's output; with CI=true every test CTest
#                           reports as skipped fails CI, named with the reason it gave.
#
# bash's `set -e` does not stop inside an `&&` list (`set -e; false && true; echo on` prints
# on), so no step of CI is one: each is a single command whose status the stage runner sees.

CI_LOGS=${CI_LOGS:-$(mktemp -d)}

ci_log_of() {
  printf '%s/%s.log' "$CI_LOGS" "$(printf '%s' "$1" | tr -c 'A-Za-z0-9_.-' '_')"
}

stage() {
  local name=$1
  shift
  local log
  log=$(ci_log_of "$name")
  local start=$SECONDS
  echo "ci: --- $name"
  # The step's status, not tee's; and not `set -e`'s exit before it is named.
  local errexit=
  [[ $- == *e* ]] && errexit=1
  set +e
  "$@" 2>&1 | tee "$log"
  local codes=("${PIPESTATUS[@]}")
  [ -n "$errexit" ] && set -e
  local status=${codes[0]}
  [ "$status" -ne 0 ] || status=${codes[1]}
  if [ "$status" -ne 0 ]; then
    echo "ci: FAILED: $name (status $status, after $((SECONDS - start)) s): $*" >&2
    exit "$status"
  fi
  echo "ci: passed: $name ($((SECONDS - start)) s)"
}

chain() {
  # A DEBUG trap notes each simple command before it runs, so the last one noted is the one the
  # chain stopped at.
  bash -c 'trap '\''case $BASH_COMMAND in ci_status=* | "trap - DEBUG") ;; *) ci_step=$BASH_COMMAND ;; esac'\'' DEBUG
    eval "$1"
    ci_status=$?
    trap - DEBUG
    if [ "$ci_status" -ne 0 ]; then
      echo "ci: the chain stopped at: $ci_step (status $ci_status)" >&2
    fi
    exit "$ci_status"' chain "$1"
}

check_skips() {
  local name=$1
  local log
  log=$(ci_log_of "$name")
  if [ ! -f "$log" ]; then
    echo "ci: no output of the step $name to look for skipped tests in" >&2
    return 1
  fi
  # CTest lists them at the end: "The following tests did not run:", then "  12 - name
  # (Skipped)". Each one's reason is in its output in the build's LastTest.log: GoogleTest's
  # message after "file:line: Skipped", or what a script printed before it exited with 77.
  local skipped
  skipped=$(tr -d '\r' <"$log" | awk '
    /^The following tests did not run:/ { listing = 1; next }
    listing && /^[ \t]+[0-9]+ - .* \(Skipped\)$/ {
      sub(/^[ \t]+[0-9]+ - /, ""); sub(/ \(Skipped\)$/, ""); print; next }
    listing && !/^[ \t]/ { listing = 0 }')
  if [ -z "$skipped" ]; then
    echo "ci: no test of $name skipped"
    return 0
  fi
  local count
  count=$(printf '%s\n' "$skipped" | wc -l)
  local tests_log
  # CTest names the build folder it ran in ("Test project FOLDER"); it keeps the log there.
  tests_log=$(tr -d '\r' <"$log" | sed -n 's/^Test project //p' | tail -n1)
  [ -z "$tests_log" ] || tests_log=$tests_log/Testing/Temporary/LastTest.log
  echo "ci: $count test(s) of $name skipped:" >&2
  local test
  while IFS= read -r test; do
    echo "ci:   $test: $(ci_skip_reason "$test" "$tests_log")" >&2
  done <<<"$skipped"
  if [ "${CI:-}" = true ]; then
    echo "ci: FAILED: $name: a skipped test is a test that did not run; in CI every one runs" >&2
    return 1
  fi
  echo "ci: (not CI: skipped tests are let be)" >&2
}

# The reason a skipped test gave, from the test log CTest wrote (LastTest.log): the cases
# cmake/run-gtest named, GoogleTest's message, or the last line a script printed.
ci_skip_reason() {
  local test=$1 tests_log=$2
  if [ -z "$tests_log" ] || [ ! -f "$tests_log" ]; then
    echo "(no test log to read the reason from)"
    return
  fi
  tr -d '\r' <"$tests_log" | awk -v test="$test" '
    index($0, "Testing: " test) && substr($0, index($0, "Testing: ") + 9) == test { inside = 1; next }
    inside && $0 == "<end of output>" { exit }
    inside && /^Output:$/ { output = 1; next }
    inside && output && /^-+$/ && !started { started = 1; next }
    inside && started {
      if ($0 == "run-gtest: skipped cases:") { named = 1; next }
      if (named && /^  /) { sub(/^  /, ""); cases = cases (cases == "" ? "" : "; ") $0; next }
      named = 0
      if ($0 ~ /: Skipped$/) { grab = 1; next }
      if ($0 ~ /^\[  SKIPPED \]/) { grab = 0; next }
      if ($0 ~ /^\[/ || $0 == "") next
      if (grab) gtest = gtest (gtest == "" ? "" : "; ") $0
      else last = $0
    }
    END { print (cases != "" ? cases : gtest != "" ? gtest : last != "" ? last : "(it gave none)") }'
}
