#!/usr/bin/env bash
# Installs, with apt-get, whichever of the given Debian packages (or the build's own when
# none are given) are missing. Needs root on a machine that lacks any of them. Prints nothing
# when all are there. When another apt-get or dpkg holds the package system, it waits for it
# (up to 10 minutes) instead of failing; a package that such a run left half-configured
# counts as present once dpkg has finished.
set -euo pipefail
packages=("$@")
if [ ${#packages[@]} -eq 0 ]; then
  packages=(g++ cmake ninja-build qt6-base-dev qt6-tools-dev qt6-l10n-tools libgtest-dev groff-base
            strace python3-jsonschema bsdutils)
fi
patience=600
export DEBIAN_FRONTEND=noninteractive

# The packages of the list whose dpkg state is none of the given ones.
not_in_state() {
  local p state
  for p in "${packages[@]}"; do
    state=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null) || state=not-installed
    [[ " $* " == *" $state "* ]] || echo "$p"
  done
}

# locked_retry COMMAND...: runs the command; while it fails because another process holds an
# apt or dpkg lock, tries again every 2 seconds, for up to $patience seconds in all. apt-get
# waits for the dpkg lock itself (DPkg::Lock::Timeout) but not for its lists and archives.
locked_retry() {
  local waited=0 log
  log=$(mktemp)
  until "$@" > /dev/null 2> "$log"; do
    if ! grep -qi 'lock' "$log" || [ "$waited" -ge "$patience" ]; then
      cat "$log" >&2; rm -f "$log"; return 1
    fi
    sleep 2; waited=$((waited + 2))
  done
  rm -f "$log"
}

mapfile -t missing < <(not_in_state installed)
[ ${#missing[@]} -eq 0 ] && exit 0

# Some may be on their way (another run unpacking or configuring them) or left by a run that
# was interrupted. Once dpkg is free, finish what is pending; a package whose configuration
# still fails stays half-configured and counts as there, as dpkg has done all it can.
locked_retry dpkg --configure -a || echo "install-deps: dpkg --configure -a failed" >&2
mapfile -t missing < <(not_in_state installed half-configured triggers-pending triggers-awaited)
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
apt=(apt-get -o DPkg::Lock::Timeout=$patience -qq)
locked_retry "${apt[@]}" update
locked_retry "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
