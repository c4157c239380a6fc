# Sourced by bench/corpus and bench/documents: the Debian packages a run
# needs, the build of the programs, a private quorvan prefix over a folder of
# documents, and `quorvan index` timed with a given number of workers.
#
# The number of workers is the setting `[index] workers` (0: one per core,
# 1: the one-thread run). A build that does not know the setting indexes on
# one thread whatever it says; the figures show it (CPU time no more than the
# wall time), and `workers_note` says so.

# Installs the packages of the arguments that are missing.
install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q >/dev/null
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}

# Builds quorvan and the engine's query timer (QUORVAN_BENCH_NO_BUILD=1: as
# they are) and sets $quorvan and $query.
build_programs() {
  if [ -z "${QUORVAN_BENCH_NO_BUILD:-}" ]; then
    cmake --preset native >/dev/null
    cmake --build --preset native -j2 --target quorvan quorvan_corpus_query >/dev/null
  fi
  quorvan="$root/build/native/src/cli/quorvan"
  query="$root/build/native/bench/quorvan_corpus_query"
}

# A fresh prefix under $1 indexing drive B: = $2 with the extension map
# `EXT=@tag ...` of the remaining arguments; the catalog in c:\catalog\.
setup_prefix() {  # prefix docs ext=@tag...
  export QUORVAN_PREFIX="$1"
  unset windir
  rm -rf "$QUORVAN_PREFIX"
  "$quorvan" drive b "$2" >/dev/null
  mkdir -p "$QUORVAN_PREFIX/dosdevices/c:/catalog"
  "$quorvan" config set index Catalog 'c:\catalog\' >/dev/null
  "$quorvan" config set index drives b >/dev/null
  shift 2
  local map
  for map in "$@"; do "$quorvan" config set ExtensionMap "${map%%=*}" "${map#*=}" >/dev/null; done
  workers_note=""
}

# Reads every file under the folder once, so that the first timed run finds
# them in the page cache as the later ones do.
read_once() {  # folder
  find "$1" -type f -print0 | xargs -0 cat >/dev/null
}

catalog_dir() { echo "$QUORVAN_PREFIX/dosdevices/c:/catalog"; }

# One `quorvan index` into an empty catalog with `workers` workers, its
# figures as "key value" lines into `out`: documents, wall, seconds (CPU),
# peak_kb, size, load (the 1-minute load average as it started), hash (of the
# catalog's files, to compare runs). Its output is kept in out.log.
index_once() {  # workers out
  local workers=$1 out=$2
  if ! "$quorvan" config set index workers "$workers" >/dev/null 2>"$out.config" ||
    grep -q 'not a key' "$out.config"; then
    workers_note="this build does not read [index] workers: every run is one thread"
  fi
  rm -rf "$(catalog_dir)"/*
  sync
  local load
  load=$(cut -d' ' -f1 /proc/loadavg)
  /usr/bin/time -f 'wall %e\ncpu %U %S\npeak_kb %M' -o "$out.time" "$quorvan" index --yes \
    </dev/null >"$out.log" 2>&1 || true
  {
    echo "documents $(sed -n 's/^Documents Indexed //p' "$out.log")"
    awk '/^wall/ { print } /^cpu/ { printf "seconds %.3f\n", $2 + $3 } /^peak_kb/ { print }' \
      "$out.time"
    echo "size $(du -sb "$(catalog_dir)" | cut -f1)"
    echo "load $load"
    echo "hash $(cd "$(catalog_dir)" && find . -type f | LC_ALL=C sort | xargs sha256sum | sha256sum | cut -c1-16)"
  } >"$out"
}

# INDEX_RUNS (default 3) runs with one worker and as many with all, taken in
# turn so that the machine's other load falls on both alike, summed up into
# out1 and outAll: the median wall and CPU time and load, the largest peak
# memory, and the hash when every run of the kind gave the same one ("varies"
# otherwise). The catalog of the last run with all workers is left in place.
index_one_and_all() {  # out1 outAll
  local runs=${INDEX_RUNS:-3} i
  for ((i = 1; i <= runs; ++i)); do
    index_once 1 "$1.$i"
    index_once 0 "$2.$i"
  done
  local out
  for out in "$1" "$2"; do
    python3 - $(for ((i = 1; i <= runs; ++i)); do echo "$out.$i"; done) >"$out" <<'PY'
import statistics, sys
runs = [dict(line.split(None, 1) for line in open(f).read().splitlines() if " " in line)
        for f in sys.argv[1:]]
print("documents", runs[-1].get("documents", "0").strip())
for key in ("wall", "seconds", "load"):
    print(key, statistics.median_low(float(r[key]) for r in runs))
print("peak_kb", max(int(r["peak_kb"]) for r in runs))
print("size", runs[-1]["size"].strip())
hashes = {r["hash"].strip() for r in runs}
print("hash", hashes.pop() if len(hashes) == 1 else "varies")
print("runs", len(runs))
PY
  done
}
