#!/bin/sh
# Stands in for a benchmark program in the smoke check's tests: prints what the case named by
# SMOKE_FIXTURE_CASE prints (the check's own arguments are ignored).
heading='Benchmark                 Time             CPU   Iterations   plain_us      ratio'
rule='---------------------------------------------------------------------------------'
case "$SMOKE_FIXTURE_CASE" in
  table-row)
    printf '%s\n%s\n%s\n' "$rule" "$heading" "$rule"
    printf '\033[0;32mBM_Frame/manual_time \033[m\033[0;33m  12.5 us  12.4 us \033[m\033[0;36m 100\033[m  10.1\033[m  1.24\033[m\n' ;;
  headings-only)
    printf '%s\n%s\n%s\n' "$rule" "$heading" "$rule" ;;
  iterations-word-only)
    printf 'Benchmark   Time   CPU   Iterations UserCounters...\nBM_Frame   12 ns   12 ns   100 items_per_second=1M/s\n' ;;
  zero-in-row)
    printf '%s\n%s\nBM_Frame/manual_time   12.5 us   12.4 us   100   10.1   0\n' "$rule" "$heading" ;;
  sentence)
    printf 'draws per second: through the device 1200, straight to GL 4000, ratio (direct / device) = 3.33\n' ;;
  sentence-colon)
    printf 'ratio full room / empty room (median of the repetitions'"'"' ratios): 18.82\n' ;;
  sentence-nan)
    printf 'ratio (batched / one by one) = 0.50\nratio web stream / sdk decoder: nan\n' ;;
  counters)
    printf 'Benchmark   Time   CPU   Iterations UserCounters...\nBM_Label/manual_time   21980 ns   55659 ns   53 malloc_ns=32.7 ratio=0.65\n' ;;
  engine-error)
    printf 'ratio = 1.00\n'
    printf 'engine error or warning during the benchmark: Shader is not supported\n' >&2 ;;
  exits-non-zero)
    printf 'ratio = 1.00\n'
    exit 3 ;;
  hangs)
    printf 'ratio = 1.00\n'
    exec sleep 60 ;;
esac
