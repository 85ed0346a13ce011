#!/usr/bin/env bash
# fuzz/run.sh -- runs the fuzzers of a fuzz build (Clang, -DZEMBRAST_FUZZ=ON):
#
#   cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZEMBRAST_FUZZ=ON \
#         -DZEMBRAST_TESTS=OFF -DZEMBRAST_BENCH=OFF && cmake --build build-fuzz -j
#   fuzz/run.sh                         # each fuzzer for 60 seconds
#   fuzz/run.sh --seconds 600 --jobs 4  # ten minutes each, on four cores
#   fuzz/run.sh --runs 20000 rc script  # a fixed number of runs (as ./test.sh does)
#
# Each fuzzer starts from its seeds in fuzz/corpus/<name> and keeps what it
# learns in BUILD/fuzz-corpus/<name>; what it finds (an input that crashes,
# hangs or breaks an invariant) lands in BUILD/fuzz-findings/<name>, and
# this script then ends with status 1.  Add such an input to the seeds once
# its fault is mended.  The logs are in BUILD/fuzz-logs/<name>.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
seconds=60
runs=""
jobs=1
names=()
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
        *) names+=("$1"); shift ;;
    esac
done
[ ${#names[@]} -gt 0 ] || names=(inifile profile rc script dlgtemplate run help pulse)

root=$PWD
status=0
for name in "${names[@]}"; do
    fuzzer="$root/$build/fuzz/fuzz_$name"
    [ -x "$fuzzer" ] || { echo "fuzz/run.sh: no $fuzzer (build the fuzzers first: see the top of this file)" >&2; exit 2; }
    corpus="$root/$build/fuzz-corpus/$name"
    findings="$root/$build/fuzz-findings/$name"
    # The run's log, and with --jobs each worker's (libFuzzer writes those
    # into the directory it runs in).
    logs="$root/$build/fuzz-logs/$name"
    rm -rf "$logs"
    mkdir -p "$corpus" "$findings" "$logs"
    limit=(-max_total_time="$seconds")
    [ -n "$runs" ] && limit=(-runs="$runs")
    parallel=()
    [ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
    log="$logs/run.log"
    if (cd "$logs" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$fuzzer" "${limit[@]}" "${parallel[@]}" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
            -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "$root/fuzz/corpus/$name" >"$log" 2>&1); then
        # The workers' own logs, when there are any, are echoed in the run's.
        counted=("$log")
        [ "$jobs" -gt 1 ] && counted=("$logs"/fuzz-*.log)
        executed=$(cat "${counted[@]}" | grep -o 'stat::number_of_executed_units: *[0-9]*' | grep -o '[0-9]*$' |
            awk '{ n += $1 } END { print n + 0 }')
        echo "fuzz_$name: $executed runs, no finding"
    else
        echo "fuzz_$name: FOUND A FAULT (see $logs and $findings)" >&2
        tail -n 40 "$log" >&2
        status=1
    fi
done
exit $status
