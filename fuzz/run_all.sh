#!/usr/bin/env bash
# Runs every fuzz target built in BUILD_DIR for SECONDS each, starting from its seed corpus.
#   bash fuzz/run_all.sh BUILD_DIR SECONDS
# New inputs go to BUILD_DIR/fuzz-corpus/<target>, crashes to BUILD_DIR/fuzz-artifacts.
# Exits non-zero when any target finds a crash, a leak, a hang or a sanitizer report.
set -uo pipefail

build_dir=${1:?usage: run_all.sh BUILD_DIR SECONDS}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "$build_dir" && pwd)

shopt -s nullglob
targets=("$build_dir"/fuzz/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "run_all.sh: no fuzz targets under $build_dir/fuzz" >&2
  exit 1
fi

mkdir -p "$build_dir/fuzz-artifacts" "$build_dir/fuzz-logs"
failed=()
summary=()
for exe in "${targets[@]}"; do
  name=$(basename "$exe" _fuzz)
  seeds="$here/${name}_corpus"
  work="$build_dir/fuzz-corpus/$name"
  log="$build_dir/fuzz-logs/$name.log"
  mkdir -p "$work"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=8192
        -print_final_stats=1 -artifact_prefix="$build_dir/fuzz-artifacts/$name-")
  [ -f "$here/$name.dict" ] && args+=(-dict="$here/$name.dict")
  dirs=("$work")
  [ -d "$seeds" ] && dirs+=("$seeds")

  echo "== $name: ${seconds}s"
  if "$exe" "${args[@]}" "${dirs[@]}" >"$log" 2>&1; then
    status=ok
  else
    status=FAILED
    failed+=("$name")
    tail -n 60 "$log"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  summary+=("$(printf '%-10s %-7s %s executions' "$name" "$status" "${runs:-?}")")
done

echo
echo "Fuzzing summary (${seconds}s per target):"
printf '  %s\n' "${summary[@]}"
echo "fuzz: $(( ${#targets[@]} - ${#failed[@]} )) passed, ${#failed[@]} failed"
if [ ${#failed[@]} -ne 0 ]; then
  echo "Findings in: ${failed[*]} (inputs in $build_dir/fuzz-artifacts, logs in $build_dir/fuzz-logs)" >&2
  exit 1
fi
