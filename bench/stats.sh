# Sourced by the timing scripts: one way to sum up repeated runs, so that
# every figure they print is a median with its spread, never a best case.
# median N…  → the median
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# spread N…  → "lowest–highest"
spread() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.3f–%.3f", lo, hi }'; }
# summary N… → "median (lowest–highest)"
summary() { printf '%.3f (%s)' "$(median "$@")" "$(spread "$@")"; }
