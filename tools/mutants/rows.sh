#!/usr/bin/env bash
# Plants each fault of the issue's table in turn (sed on one line), runs the
# unit tests, and says which ones the suite catches. Run from the repo root.
set -u
build=${TH_BUILD:-build/debug}
only=${1:-}
rows=(
  'engine/scene/Scene.cpp|363|s/ || DestroyQueued(\*c))/ || (false \&\& DestroyQueued(*c)))/'
  'engine/scene/Transform.cpp|245|s/version_ = ++g_versionCounter;//'
  'engine/data/Reflect.cpp|333|s/? raw : glm::normalize(raw)/? raw : raw/'
  'engine/data/Assets.cpp|573|s/if (enabledGiven)/if (enabledGiven || true)/'
  'engine/storage/Prefs.cpp|525|s/CommitTransaction();/break;/'
  'engine/ui/Selectable.cpp|128|s/if (!IsInteractable()) return;//'
  'engine/ui/ScrollRect.cpp|267|s/0.5f/1.0f/'
  'engine/ui/Text.cpp|73|s/--e;/break;/'
  'engine/ui/Image.cpp|52|s/if (origin == 1) .*;//'
  'app/Script.cpp|97|s/kind != Arg::Coord \&\& v < 0/kind == Arg::Seconds \&\& v < 0/'
  'game/persistence/ADataManager.cpp|240|s/SameValue(e, \*original)/(SameValue(e, *original) || true)/'
)
for row in "${rows[@]}"; do
  [ -n "$only" ] && [[ "$row" != *"$only"* ]] && continue
  IFS='|' read -r file line expr <<<"$row"
  sed -i "${line}${expr}" "$file"
  if git diff --quiet -- "$file"; then echo "$file:$line NOT PLANTED"; continue; fi
  if ! cmake --build "$build" -j "${TH_JOBS:-2}" --target th_tests >/dev/null 2>&1; then
    result=nocompile
  elif "$build/tests/th_tests" --gtest_brief=1 > /tmp/rows.out 2>&1; then
    # the unit tests pass: the whole suite decides
    if cmake --build "$build" -j "${TH_JOBS:-2}" >/dev/null 2>&1 &&
      ctest --test-dir "$build" -j "${TH_JOBS:-2}" --timeout 300 > /tmp/rows.out 2>&1; then
      result=missed
    else
      result="caught by $(grep -A3 'tests failed out of' /tmp/rows.out | grep -o "\- [A-Za-z/]*\.[A-Za-z/]*" | head -3 | tr '\n' ' ')"
    fi
  else
    result="caught by $(grep -m3 '^\[  FAILED  \]' /tmp/rows.out | sed 's/\[  FAILED  \] //; s/,.*//; s/ (.*//' | tr '\n' ' ')"
  fi
  git checkout -- "$file"
  echo "$file:$line $result"
done
cmake --build "$build" -j "${TH_JOBS:-2}" >/dev/null 2>&1
