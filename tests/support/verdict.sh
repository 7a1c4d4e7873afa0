# Sourced by the scripts that judge named cases (the golden scenarios, the wine cases, the
# package checks): one line a case, "ok   NAME", or "FAIL NAME" with its problems below it,
# counted in `passed` and `failed`.
passed=0
failed=0
# verdict NAME [PROBLEM...]: the case is ok when it was given no problem.
verdict() {
  local name=$1; shift
  if [ $# -eq 0 ]; then
    passed=$((passed + 1)); echo "ok   $name"
  else
    failed=$((failed + 1)); echo "FAIL $name"; printf '  %s\n' "$@"
  fi
}
