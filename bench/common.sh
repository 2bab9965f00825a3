# Helpers shared by the benchmark scripts (sourced, not run).

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
less_than() { awk "BEGIN { exit !($1 < $2) }"; }
max() { awk "BEGIN { print ($1 > $2) ? $1 : $2 }"; }
# The median of its arguments (the mean of the middle two for an even count).
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.6f", (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2 }'; }

# Runs a command with its peak resident memory in $work/peak_kib: from /usr/bin/time -v
# when there is one, else from the last VmHWM read in /proc while it ran.
run_measured() {
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -v -o "$work/time.txt" "$@"
        awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt" >"$work/peak_kib"
        return
    fi
    "$@" &
    local pid=$! peak=0 hwm
    while kill -0 "$pid" 2>/dev/null; do
        hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
        [ -n "$hwm" ] && peak=$hwm
        sleep 0.05
    done
    wait "$pid"
    echo "$peak" >"$work/peak_kib"
}
