#!/usr/bin/env bash
# Installs the build into a scratch prefix and runs the installed tool on a bundled example
# with KELDRADIR naming that prefix and a French locale: every line must be French. Without
# KELDRADIR the same run shows the English texts.
set -euo pipefail
build=$1 source=$2
prefix=$(mktemp -d) work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/TarvexCov" && test -f "$prefix/lib/locale/tarvexcov_fr.qm"
cp -r "$source/examples/element-markers/in" "$work/in" && mkdir "$work/out"
cd "$work"
status=0
KELDRADIR=$prefix LANG=fr_FR.UTF-8 LC_ALL= "$prefix/bin/TarvexCov" in out 6.5.341.0 > french || status=$?
[ "$status" -eq 2 ] || { echo "exit status $status, expected 2"; exit 1; }
expected="TarvexCov : Répertoire des fichiers FDC d'entrée : in
TarvexCov : Répertoire des fichiers FDC de sortie : out
Traitement du code généré par Tarvex (ver:6.5.341.0).
TarvexCov : analyse de Door.fdc
ENQUEUE ... [lock]!
TarvexCov : Trouvé"
[ "$(head -n 6 french)" = "$expected" ] || { echo "French output differs:"; cat french; exit 1; }
[ "$(tail -n 1 french)" = "TarvexCov : 2 fichiers FDC mis à jour" ] || { echo "French total differs"; exit 1; }
[ "$(tail -n 1 in/tvxcovstat.cov)" = "TarvexCov : 2 fichiers FDC mis à jour" ] || { echo "French report differs"; exit 1; }
rm -rf out/* in/tvxcovstat.cov
# A prefix without the catalogue shows the source texts; so does no KELDRADIR, unless a
# catalogue is installed where the tool then looks (/lib/locale, as the Debian package does).
mkdir "$work/no-catalogue"
KELDRADIR=$work/no-catalogue LANG=fr_FR.UTF-8 LC_ALL= "$prefix/bin/TarvexCov" in out 6.5.341.0 \
  > english || true
cmp english "$source/examples/element-markers/expected/stdout"
if ! ls /lib/locale/tarvexcov_* > /dev/null 2>&1; then
  rm -rf out/* in/tvxcovstat.cov
  env -u KELDRADIR LANG=fr_FR.UTF-8 LC_ALL= "$prefix/bin/TarvexCov" in out 6.5.341.0 > english || true
  cmp english "$source/examples/element-markers/expected/stdout"
fi
echo "French catalogue through an installed prefix: ok"
