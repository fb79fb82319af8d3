# Every fuzz target (fuzz/, one per outside input) for a bounded time over its corpus in fuzz/corpus/, in
# parallel up to $jobs: no crash, hang, leak or sanitizer report. FUZZ_SECONDS sets the time per target.
scripts/run-fuzz "${FUZZ_SECONDS:-15}"
