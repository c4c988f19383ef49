#!/usr/bin/env bash
# Plants each fault of the issue's table in turn (sed on one line), runs the
# unit tests, and says which ones the suite catches. Run from the repo root.
set -u
build=${TH_BUILD:-build/debug}
only=${1:-}
# Each row: the file, the function (or other text) the line comes after,
# text that picks the line out from there, and the sed substitution.
rows=(
  'engine/scene/Scene.cpp|pendingStart_|DestroyQueued(*c))|s/ || DestroyQueued(\*c))/ || (false \&\& DestroyQueued(*c)))/'
  'engine/scene/Transform.cpp|Transform::SetSiblingIndex|version_ = ++g_versionCounter;|s/version_ = ++g_versionCounter;//'
  'engine/data/Reflect.cpp|glm::normalize(raw)|glm::normalize(raw)|s/? raw : glm::normalize(raw)/? raw : raw/'
  'engine/data/Assets.cpp|if (enabledGiven)|if (enabledGiven)|s/if (enabledGiven)/if (enabledGiven || true)/'
  'engine/storage/Prefs.cpp|void Prefs::Close|CommitTransaction();|s/CommitTransaction();/break;/'
  'engine/ui/Selectable.cpp|Button::OnPointerClick|if (!IsInteractable()) return;|s/if (!IsInteractable()) return;//'
  'engine/ui/ScrollRect.cpp|d[a] *= 0.5f;|d[a] *= 0.5f;|s/0.5f/1.0f/'
  'engine/ui/Text.cpp|--e; // trailing spaces|--e;|s/--e;/break;/'
  'engine/ui/Image.cpp|if (origin == 1) part.x|if (origin == 1)|s/if (origin == 1) .*;//'
  'app/Script.cpp|if ((kind == Arg::Distance|if ((kind == Arg::Distance|s/(kind == Arg::Distance || kind == Arg::Seconds) \&\& v < 0/kind == Arg::Seconds \&\& v < 0/'
  'game/persistence/ADataManager.cpp|SameValue(e, *original)|SameValue(e, *original)|s/SameValue(e, \*original)/(SameValue(e, *original) || true)/'
)
for row in "${rows[@]}"; do
  [ -n "$only" ] && [[ "$row" != *"$only"* ]] && continue
  IFS='|' read -r file anchor text expr <<<"$row"
  from=$(grep -nF -m1 -- "$anchor" "$file" | cut -d: -f1)
  line=""
  [ -n "$from" ] && line=$(tail -n +"$from" "$file" | grep -nF -m1 -- "$text" | cut -d: -f1)
  if [ -z "$line" ]; then echo "$file: NOT FOUND ($anchor ... $text)"; continue; fi
  line=$((from + line - 1))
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
      result="caught by $(grep -A3 'The following tests FAILED' /tmp/rows.out | grep -o "\- [A-Za-z/]*\.[A-Za-z/]*" | head -3 | tr '\n' ' ')"
    fi
  else
    result="caught by $(grep -m3 '^\[  FAILED  \]' /tmp/rows.out | sed 's/\[  FAILED  \] //; s/,.*//; s/ (.*//' | tr '\n' ' ')"
  fi
  git checkout -- "$file"
  echo "$file:$line $result"
done
cmake --build "$build" -j "${TH_JOBS:-2}" >/dev/null 2>&1
