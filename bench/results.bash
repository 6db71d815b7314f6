# Sourced by the bench/run-* scripts. Besides what a script prints for
# people, it writes its figures to build/bench/results/<script>.tsv, which
# bench/draw-speed draws from: tab-separated, a header line, then one row
# per workload and program:
#   picture    the picture the row belongs in (rudeziv, zaroru, dadora)
#   workload   the input the program ran on
#   role       what the program is there for: the program itself
#              ("rudeziv"), or a floor or plain program beside it ("plain
#              parse", "copy floor", "plain Belady")
#   median_s   the median wall time of its runs, in seconds
#   min_s      the fastest run, in seconds
#   peak_mb    the largest peak resident memory of its runs, in MB
#   runs       how many runs were timed
#   cpus       how many processors the runs could use
#   processor  the processor's model name
#   date       the day of the runs (UTC)
# A script that adds a workload, a program or a way of running (on fewer
# processors, say) adds rows; the drawing takes them as they come.

results_file=

results_begin() { # name
  mkdir -p build/bench/results
  results_file=build/bench/results/$1.tsv
  printf 'picture\tworkload\trole\tmedian_s\tmin_s\tpeak_mb\truns\tcpus\tprocessor\tdate\n' >"$results_file"
}

# A row for each line of time_program's output ("min S s  median S s  peak
# M MB  status N"), one per program in the order they were timed, each
# with the role given in that order.
results_add() { # picture workload runs time_program-output roles...
  local picture=$1 workload=$2 runs=$3 results=$4
  shift 4
  local processor cpus day
  processor=$(awk -F ': ' '/^model name/ { name = $2 } /^cpu family/ { family = $2 } /^model\t/ { model = $2 }
    name != "" && family != "" && model != "" { printf "%s (family %s, model %s)", name, family, model; exit }' /proc/cpuinfo)
  cpus=$(nproc)
  day=$(date -u +%F)
  paste <(printf '%s\n' "$@") <(printf '%s\n' "$results") | awk -F '\t' -v OFS='\t' \
    -v picture="$picture" -v workload="$workload" -v runs="$runs" -v cpus="$cpus" \
    -v processor="${processor:-unknown processor}" -v day="$day" \
    '{ split($2, figure, " "); print picture, workload, $1, figure[5], figure[2], figure[8], runs, cpus, processor, day }' \
    >>"$results_file"
}
