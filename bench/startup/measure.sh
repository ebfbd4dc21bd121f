#!/usr/bin/env bash
# Start-up time (process start to the start page loaded) and idle memory of velmora against a
# bare QWebEngineView loading the same local page, and of velmora with a contacts.fdf of
# CONTACTS (default 10000) contacts against velmora without one, and with a journal.fdf of JOURNAL
# (default 100000) records against velmora without one, alternating the programs run by run.
#
#   bench/startup/measure.sh [build dir (default build/default)] [runs (default 5)]
#
# Needs a display; without one it runs itself under xvfb-run. Memory is summed over the whole
# process tree (the program and its QtWebEngineProcess helpers), sampled for IDLE_SECONDS after
# the page has loaded; the peak of those samples is reported, as RSS and as PSS (RSS counts
# pages shared between the processes once per process, PSS splits them).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
runs=${2:-5}
idle_seconds=${IDLE_SECONDS:-3}
contacts=${CONTACTS:-10000}
journal=${JOURNAL:-100000}

if [[ -z "${DISPLAY:-}" && -z "${VELMORA_MEASURE_UNDER_XVFB:-}" ]]; then
    exec env VELMORA_MEASURE_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

velmora_dir="$build/app"
probe="$build/bench/startup/velmora_probe"
bare="$build/bench/startup/bare_webview"
page="$velmora_dir/html/msms.htm"
for f in "$probe" "$bare" "$page" "$velmora_dir/dat.fdf"; do
    [[ -e "$f" ]] || { echo "missing $f (build the targets velmora, velmora_probe, bare_webview)" >&2; exit 1; }
done

# Both programs keep their engine data (velmora's persistent profile) out of the user's folders.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# Two program folders like velmora's (its pages, scripts and dictionaries, the shipped table),
# one without contacts.fdf and one with $contacts contacts as the program writes them
# (Windows-1251, CR LF, valid mobile numbers, the ten picked last ranked), so that the two
# differ only in the contacts.
program_folder() {
    local dir=$1 entry
    mkdir -p "$dir"
    for entry in "$velmora_dir"/*; do
        case ${entry##*/} in
            dat.fdf) cp "$entry" "$dir/" ;;
            contacts.fdf | texts.fdf | journal.fdf | queue.fdf | sites.fdf) ;;
            *) ln -s "$entry" "$dir/" ;;
        esac
    done
}
no_contacts="$work/no-contacts"
with_contacts="$work/with-contacts"
program_folder "$no_contacts"
program_folder "$with_contacts"
awk -v n="$contacts" 'BEGIN {
    printf "Имя|Номер|Заметка|\r\n"
    for (i = 1; i <= n; ++i) {
        rank = i <= 10 ? i : ""
        printf "Контакт %d Фамилия|+7916%07d|заметка %d|%s\r\n", i, 1000000 + i, i % 97, rank
    }
}' | iconv -f UTF-8 -t WINDOWS-1251 >"$with_contacts/contacts.fdf"
with_journal="$work/with-journal"
program_folder "$with_journal"
awk -v n="$journal" 'BEGIN {
    printf "Дата|Оператор|Сайт|Имя|Номер|Текст|Итог|\r\n"
    for (i = 1; i <= n; ++i) {
        printf "2027-01-%02d %02d:%02d:%02d|МТС|www.mts.ru|Контакт %d|+7916%07d|Сообщение номер %d, купи хлеба|отправлено|\r\n",
            1 + int(i / 86400) % 28, int(i / 3600) % 24, int(i / 60) % 60, i % 60, i % 1000, 1000000 + i % 1000, i
    }
}' | iconv -f UTF-8 -t WINDOWS-1251 >"$with_journal/journal.fdf"

# The pids of a process and all its descendants.
tree_pids() {
    local pid=$1 child
    echo "$pid"
    for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
        tree_pids "$child"
    done
}

# "rss_kib pss_kib" summed over the tree of pid.
tree_memory() {
    local rss=0 pss=0 p r s
    for p in $(tree_pids "$1"); do
        read -r r s < <(awk '/^Rss:/ {r=$2} /^Pss:/ {s=$2} END {print r+0, s+0}' \
            /proc/"$p"/smaps_rollup 2>/dev/null || echo "0 0")
        rss=$((rss + r))
        pss=$((pss + s))
    done
    echo "$rss $pss"
}

# One run: prints "startup_ms peak_rss_kib peak_pss_kib".
run_once() {
    local out="$work/out.$$" start pid stamp ms peak_rss=0 peak_pss=0 rss pss i
    : >"$out"
    start=$(date +%s%N)
    "$@" >"$out" 2>/dev/null &
    pid=$!
    for ((i = 0; i < 600; i++)); do
        grep -q '^loaded ' "$out" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    stamp=$(awk '/^loaded / {print $2; exit}' "$out")
    if [[ -z "$stamp" ]]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        echo "no load reported by $1" >&2
        return 1
    fi
    ms=$(((stamp - start) / 1000000))
    for ((i = 0; i < idle_seconds * 4; i++)); do
        sleep 0.25
        read -r rss pss < <(tree_memory "$pid")
        ((rss > peak_rss)) && peak_rss=$rss
        ((pss > peak_pss)) && peak_pss=$pss
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$ms $peak_rss $peak_pss"
}

median() { sort -n | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

# One unmeasured run of each fills the disk cache and creates velmora's profile folder.
run_once "$bare" "$page" >/dev/null
run_once "$probe" "$no_contacts" >/dev/null
run_once "$probe" "$with_contacts" >/dev/null
run_once "$probe" "$with_journal" >/dev/null

: >"$work/velmora" && : >"$work/bare" && : >"$work/contacts" && : >"$work/journal"
printf '%-8s %4s %10s %14s %14s\n' program run startup_ms peak_rss_kib peak_pss_kib
for ((n = 1; n <= runs; n++)); do
    r=$(run_once "$bare" "$page") && echo "$r" >>"$work/bare"
    printf '%-8s %4d %10s %14s %14s\n' bare "$n" $r
    r=$(run_once "$probe" "$no_contacts") && echo "$r" >>"$work/velmora"
    printf '%-8s %4d %10s %14s %14s\n' velmora "$n" $r
    r=$(run_once "$probe" "$with_contacts") && echo "$r" >>"$work/contacts"
    printf '%-8s %4d %10s %14s %14s\n' contacts "$n" $r
    r=$(run_once "$probe" "$with_journal") && echo "$r" >>"$work/journal"
    printf '%-8s %4d %10s %14s %14s\n' journal "$n" $r
done

# ratio: velmora against the bare view, and velmora with the contacts against velmora without.
for col in 1 2 3; do
    b=$(cut -d' ' -f"$col" "$work/bare" | median)
    v=$(cut -d' ' -f"$col" "$work/velmora" | median)
    c=$(cut -d' ' -f"$col" "$work/contacts" | median)
    name=$(echo "startup_ms peak_rss_kib peak_pss_kib" | cut -d' ' -f"$col")
    awk -v n="$name" -v b="$b" -v v="$v" \
        'BEGIN {printf "median %-13s bare %9.1f  velmora %9.1f  ratio %.3f\n", n, b, v, v / b}'
    awk -v n="$name" -v v="$v" -v c="$c" -v k="$contacts" \
        'BEGIN {printf "median %-13s velmora %9.1f  with %d contacts %9.1f  ratio %.3f\n", n, v, k, c, (v > 0 ? c / v : 0)}'
    j=$(cut -d' ' -f"$col" "$work/journal" | median)
    awk -v n="$name" -v v="$v" -v j="$j" -v k="$journal" \
        'BEGIN {printf "median %-13s velmora %9.1f  with %d records %9.1f  ratio %.3f\n", n, v, k, j, (v > 0 ? j / v : 0)}'
done
