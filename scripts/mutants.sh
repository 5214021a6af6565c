#!/usr/bin/env bash
# Mutation check: applies each change of a list (scripts/mutants.txt) on its own to a copy of
# the source tree, rebuilds the copy incrementally, runs the tests and says whether they
# noticed the change (KILLED) or not (SURVIVED). The working tree is never modified: only the
# copy is, and its file is put back after each change, also when interrupted.
#
#   scripts/mutants.sh [LIST]    LIST: default scripts/mutants.txt
# Environment:
#   MUTANTS_TESTS=REGEX   run only the ctest entries matching REGEX (default: the whole suite)
#   MUTANTS_ONLY=REGEX    apply only the changes whose "why" matches REGEX
#   MUTANTS_DIR=DIR       the copy and its build (default: build-mutants)
#   JOBS=N                build and test parallelism (default: nproc)
# Exit status: 0 every change killed; 1 a change survived, did not apply or did not build;
# 2 bad list, or the unchanged copy does not build or pass its tests.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
list=${1:-$root/scripts/mutants.txt}
work=${MUTANTS_DIR:-$root/build-mutants}
[[ $work = /* ]] || work=$root/$work
tree=$work/tree
# The build folder sits inside the copy as `build` does in the tree, so the compiler cache
# sees the same relative paths and unchanged files come from it.
build=$tree/build
logs=$work/logs
jobs=${JOBS:-$(nproc)}
tests=${MUTANTS_TESTS:-}
only=${MUTANTS_ONLY:-}

die() { echo "mutants: $*" >&2; exit 2; }
[[ -f $list ]] || die "no list $list"
command -v perl >/dev/null || die "perl is needed"

# ---- the list ----------------------------------------------------------------------------
files=() finds=() replaces=() whys=()
parse() {
  local line key value n=0 file="" find="" replace="" why="" have_replace=0 lineno=0 start=0
  flush() {
    if [[ -n $file$find$why || $have_replace = 1 ]]; then
      [[ -n $file && -n $find && -n $why && $have_replace = 1 ]] ||
        die "$list:$start: a block needs file, find, replace and why"
      files+=("$file") finds+=("$find") replaces+=("$replace") whys+=("$why")
    fi
    file="" find="" replace="" why="" have_replace=0
  }
  while IFS= read -r line || [[ -n $line ]]; do
    lineno=$((lineno + 1))
    [[ $line =~ ^# ]] && continue
    if [[ -z ${line//[[:space:]]/} ]]; then flush; continue; fi
    [[ -z $file$find$why && $have_replace = 0 ]] && start=$lineno
    [[ $line =~ ^(file|find|replace|why):\ ?(.*)$ ]] || die "$list:$lineno: cannot read '$line'"
    key=${BASH_REMATCH[1]} value=${BASH_REMATCH[2]}
    case $key in
      file) file=$value ;;
      find) find=$value ;;
      replace) replace=$value have_replace=1 ;;
      why) why=$value ;;
    esac
  done <"$list"
  flush
}
parse
((${#files[@]} > 0)) || die "no changes in $list"

# ---- the copy ----------------------------------------------------------------------------
# Files that differ from the tree are copied with a new time stamp, so the build sees them
# as changed; files that vanished from the tree leave the copy.
sync_copy() {
  mkdir -p "$tree"
  local f
  (cd "$root" && git ls-files -co --exclude-standard) | sort -u >"$work/files.txt"
  while IFS= read -r f; do
    [[ -f $root/$f ]] || continue
    if ! cmp -s "$root/$f" "$tree/$f"; then
      mkdir -p "$(dirname "$tree/$f")"
      cp "$root/$f" "$tree/$f"
    fi
  done <"$work/files.txt"
  (cd "$tree" && find . -path ./build -prune -o -type f -print | sed 's|^\./||' | sort) |
    comm -23 - "$work/files.txt" | while IFS= read -r f; do rm -f "$tree/$f"; done
}

# Puts the copy's mutated file back (a fresh copy, so it is rebuilt).
mutated=""
restore() {
  if [[ -n $mutated ]]; then
    cp "$root/$mutated" "$tree/$mutated"
    mutated=""
  fi
}
trap restore EXIT
trap 'restore; echo "mutants: interrupted" >&2; exit 130' INT TERM

# Applies change i to the copy; fails, leaving the file as it was, unless the text is there
# exactly once.
apply() {
  local i=$1
  FIND=${finds[i]//\\n/$'\n'} REPLACE=${replaces[i]//\\n/$'\n'} perl -e '
    my $path = shift;
    local $/;
    open(my $in, "<", $path) or die "$path: $!\n";
    my $text = <$in>;
    close($in);
    my $n = () = $text =~ /\Q$ENV{FIND}\E/g;
    if ($n != 1) { print STDERR "text found $n times\n"; exit 3; }
    $text =~ s/\Q$ENV{FIND}\E/$ENV{REPLACE}/;
    open(my $out, ">", $path) or die "$path: $!\n";
    print $out $text;
    close($out) or die "$path: $!\n";
  ' "$tree/${files[i]}"
}

build_copy() {
  cmake --build "$build" -j "$jobs" >"$1" 2>&1
}

# Runs the tests; a failing test ends the run early (the change is killed either way).
run_tests() {
  local args=(--test-dir "$build" -j "$jobs" --timeout 600 --stop-on-failure --output-on-failure)
  [[ -n $tests ]] && args+=(-R "$tests")
  QT_QPA_PLATFORM=offscreen ctest "${args[@]}" >>"$1" 2>&1
}

failed_tests() {
  sed -n '/The following tests FAILED:/,$p' "$1" | grep -E '^\s+[0-9]+ - ' |
    sed -E 's/^\s+[0-9]+ - ([^ ]+).*/\1/' | paste -sd ' ' -
}

start=$SECONDS
mkdir -p "$logs"
echo "mutants: copying the tree to $tree"
sync_copy
for i in "${!files[@]}"; do
  [[ -f $tree/${files[i]} ]] || die "${files[i]}: no such file"
done
cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_LINK_DEPENDS_NO_SHARED=ON >"$logs/configure.log" 2>&1 ||
  die "configuring failed, see $logs/configure.log"

echo "mutants: building and testing the unchanged copy${tests:+ (tests matching $tests)}"
build_copy "$logs/baseline.log" || die "the unchanged copy does not build, see $logs/baseline.log"
run_tests "$logs/baseline.log" ||
  die "the unchanged copy fails its tests ($(failed_tests "$logs/baseline.log")), see $logs/baseline.log"
echo "mutants: baseline passed ($((SECONDS - start)) s)"

results=() bad=0
for i in "${!files[@]}"; do
  if [[ -n $only && ! ${whys[i]} =~ $only ]]; then continue; fi
  log=$logs/mutant-$((i + 1)).log
  t0=$SECONDS
  printf '%s: %s\n' "${files[i]}" "${whys[i]}" >"$log"
  mutated=${files[i]}
  detail=""
  if ! apply "$i" 2>>"$log"; then
    status="NOT-APPLIED" detail=$(tail -1 "$log")
  elif ! build_copy "$log.build"; then
    cat "$log.build" >>"$log"
    status="NO-BUILD" detail="see $log"
  elif run_tests "$log"; then
    status="SURVIVED"
  else
    status="KILLED" detail="by $(failed_tests "$log")"
  fi
  rm -f "$log.build"
  restore
  [[ $status = KILLED ]] || bad=1
  line=$(printf '%-11s %4d s  %s: %s%s' "$status" $((SECONDS - t0)) "${files[i]}" "${whys[i]}" \
    "${detail:+  [$detail]}")
  echo "$line"
  results+=("$line")
done

# Leave the copy's build matching the tree again.
build_copy "$logs/final.log" || true
echo
echo "mutants: ${#results[@]} changes in $((SECONDS - start)) s (logs in $logs)"
printf '%s\n' "${results[@]}"
exit $bad
