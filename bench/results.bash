# Sourced by the bench/run-* scripts. Besides what a script prints for
# people, it writes its figures to build/bench/results/<script>.tsv, which
# bench/draw-speed draws from: tab-separated, a header line, then one row
# per workload, way of running and program:
#   picture    the picture the row belongs in (rudeziv, zaroru, dadora)
#   workload   the input the program ran on
#   role       what the program is there for: the program itself
#              ("rudeziv"), or a floor or plain program beside it ("plain
#              parse", "copy floor", "plain Belady")
#   median_s   the median wall time of its runs, in seconds
#   min_s      the fastest run, in seconds
#   peak_mb    the largest peak resident memory of its runs, in MB
#   runs       how many runs were timed
#   cpus       how many processors the runs could use (pinned as below)
#   processor  the processor's model name
#   date       the day of the runs (UTC)
# A script that adds a workload, a program or a way of running (on fewer
# processors, say) adds rows; the drawing takes them as they come.
#
# Every script times each workload in each way of running of `pinnings`:
# pinned (taskset -c) to the first four of the processors this process may
# run on, and to the first one, the floors beside the program pinned alike
# in the same turns, so that each ratio compares runs on the same
# processors.

results_file= results_tools=
# Each way of running: the processors given to taskset, a blank, and how
# many of them a run could use.
pinnings=()

results_begin() { # name
  mkdir -p build/bench/results
  results_file=build/bench/results/$1.tsv
  printf 'picture\tworkload\trole\tmedian_s\tmin_s\tpeak_mb\truns\tcpus\tprocessor\tdate\n' >"$results_file"
}

# Fills `pinnings` from the processors this process may run on (its
# affinity mask), and says so where there are fewer than four, or where a
# cgroup's quota of processor time leaves a run fewer than it is pinned to.
# How many a run could use is what bench/processors_available, pinned the
# same way, prints: the rule rudeziv shares its count out by.
choose_pinnings() { # build-folder
  results_tools=$1/bench
  local allowed part ids=() first
  allowed=$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)
  IFS=, read -r -a parts <<<"$allowed"
  for part in "${parts[@]}"; do
    for ((first = ${part%-*}; first <= ${part#*-} && ${#ids[@]} < 4; ++first)); do ids+=("$first"); done
  done
  if ((${#ids[@]} == 1)); then
    printf 'This process may run on one processor only (%s): timing on it alone.\n' "$allowed"
  elif ((${#ids[@]} < 4)); then
    printf 'This process may run on %d processors only (%s): timing on %d and on 1.\n' \
      "${#ids[@]}" "$allowed" "${#ids[@]}"
  fi
  local lists=("$(IFS=, && printf '%s' "${ids[*]}")") list usable
  ((${#ids[@]} > 1)) && lists+=("${ids[0]}")
  for list in "${lists[@]}"; do
    usable=$(taskset -c "$list" "$results_tools/processors_available")
    if ((usable < $(tr ',' '\n' <<<"$list" | wc -l))); then
      printf 'Pinned to processors %s, a run may use %d of them (the cgroup quota).\n' "$list" "$usable"
    fi
    pinnings+=("$list $usable")
  done
}

# time_program (FOLDER RUNS PROGRAM...) pinned to the processors of a way
# of running.
pinned_times() { # processors folder runs program...
  taskset -c "$1" "$results_tools/time_program" "${@:2}"
}

# The processors of a way of running, said for people.
processors_said() { # cpus
  printf '%s processor%s' "$1" "$( (($1 == 1)) || printf s)"
}

# A row for each line of time_program's output ("min S s  median S s  peak
# M MB  status N"), one per program in the order they were timed, each
# with the role given in that order.
results_add() { # picture workload runs cpus time_program-output roles...
  local picture=$1 workload=$2 runs=$3 cpus=$4 results=$5
  shift 5
  local processor day
  processor=$(awk -F ': ' '/^model name/ { name = $2 } /^cpu family/ { family = $2 } /^model\t/ { model = $2 }
    name != "" && family != "" && model != "" { printf "%s (family %s, model %s)", name, family, model; exit }' /proc/cpuinfo)
  day=$(date -u +%F)
  paste <(printf '%s\n' "$@") <(printf '%s\n' "$results") | awk -F '\t' -v OFS='\t' \
    -v picture="$picture" -v workload="$workload" -v runs="$runs" -v cpus="$cpus" \
    -v processor="${processor:-unknown processor}" -v day="$day" \
    '{ split($2, figure, " "); print picture, workload, $1, figure[5], figure[2], figure[8], runs, cpus, processor, day }' \
    >>"$results_file"
}

# Prints time_program's lines under a title, one per role, then the first
# role's median time over each other role's.
results_report() { # title time_program-output roles...
  local results=$2 line=1 role
  printf '%s\n' "$1"
  shift 2
  for role in "$@"; do
    printf '  %-28s %s\n' "$role" "$(sed -n ${line}p <<<"$results")"
    line=$((line + 1))
  done
  line=2
  for role in "${@:2}"; do
    awk -v line=$line -v label="$1 / $role" \
      'NR == 1 { first = $5 } NR == line { printf "  %-28s %.2f\n", label, first / $5 }' <<<"$results"
    line=$((line + 1))
  done
}

# A table of the figures written so far, one line per workload and number
# of processors, in the order they ran. Each column is given as
# HEADING=ROLE (the role's median time in seconds), HEADING=ROLE/ROLE (the
# first role's median over the second's) or HEADING=ROLE@peak (the role's
# peak memory in MB); "-" where a role did not run.
results_table() { # column...
  awk -F '\t' -v columns="$(printf '%s\034' "$@")" '
    BEGIN {
      count = split(columns, column, "\034") - 1
      for (c = 1; c <= count; ++c) {
        split(column[c], parts, "=")
        heading[c] = parts[1]
        if (sub(/@peak$/, "", parts[2])) kind[c] = "peak"
        else kind[c] = split(parts[2], pair, "/") == 2 ? "ratio" : "time"
        if (kind[c] == "ratio") { numerator[c] = pair[1]; denominator[c] = pair[2] }
        else numerator[c] = parts[2]
        width[c] = length(heading[c]) < 9 ? 9 : length(heading[c])
      }
      widest = length("workload")
    }
    FNR == 1 { next }
    {
      key = $2 SUBSEP $8
      if (!(key in seen)) { seen[key] = 1; keys[++rows] = key; if (length($2) > widest) widest = length($2) }
      median[key, $3] = $4; peak[key, $3] = $6
    }
    END {
      printf "%-*s %4s", widest, "workload", "cpus"
      for (c = 1; c <= count; ++c) printf "  %*s", width[c], heading[c]
      printf "\n"
      for (r = 1; r <= rows; ++r) {
        split(keys[r], named, SUBSEP)
        printf "%-*s %4s", widest, named[1], named[2]
        for (c = 1; c <= count; ++c) printf "  %*s", width[c], cell(keys[r], c)
        printf "\n"
      }
    }
    function cell(key, c) {
      if (kind[c] == "peak") return (key, numerator[c]) in peak ? sprintf("%.1f", peak[key, numerator[c]]) : "-"
      if (!((key, numerator[c]) in median)) return "-"
      if (kind[c] == "time") return sprintf("%.5f", median[key, numerator[c]])
      if (!((key, denominator[c]) in median) || !(median[key, denominator[c]] > 0)) return "-"
      return sprintf("%.2f", median[key, numerator[c]] / median[key, denominator[c]])
    }' "$results_file"
}
