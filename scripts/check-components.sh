#!/usr/bin/env bash
# Fails when a component type has SL_REGISTER_COMPONENT but no line in its layer's
# registration list (or the other way round): such a type would be unknown to scene files.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=0
# folder with the macro sites, then the list that must name each of them
check() {
  local dir=$1 list=$2
  local sites listed
  sites=$(grep -rhoE '^\s*SL_REGISTER_COMPONENT(_AS)?\(\s*[A-Za-z_][A-Za-z_0-9]*' "$dir" --include='*.cpp' |
    sed -E 's/.*\(\s*//' | sort -u)
  listed=$(grep -hoE 'SL_ADD_COMPONENT\(\s*[A-Za-z_][A-Za-z_0-9]*\s*,\s*[A-Za-z_][A-Za-z_0-9]*' "$list" |
    sed -E 's/.*,\s*//' | sort -u)
  local missing extra
  missing=$(comm -23 <(echo "$sites") <(echo "$listed"))
  extra=$(comm -13 <(echo "$sites") <(echo "$listed"))
  for t in $missing; do
    echo "$t has SL_REGISTER_COMPONENT under $dir but no SL_ADD_COMPONENT line in $list"
    bad=1
  done
  for t in $extra; do
    echo "$list lists $t, which no SL_REGISTER_COMPONENT under $dir defines"
    bad=1
  done
}
check src/engine src/engine/engine_components.cpp
check src/game src/game/game_components.cpp
check tests tests/support/test_components.cpp
exit $bad
