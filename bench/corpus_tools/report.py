"""bench/corpus: the side-by-side table from the engines' figures (and the
table of bench/documents when its file is the second argument), with the
ratios the performance goals name:
  index wall time, quorvan with all workers / FTS5         at most 1/3
  peak memory, quorvan with all workers / with one worker  at most 2
  ranked single-word latency, quorvan / FTS5 (median)      at most 1/2
  ranked multi-word latency, quorvan / Xapian (median)     at most 1/2
"""
import statistics
import sys
from pathlib import Path

work = Path(sys.argv[1])


def read(name):
    figures, queries, first = {}, {}, {}
    for line in (work / name).read_text().splitlines():
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "query":
            queries[parts[1]] = (float(parts[2]), int(parts[3]), int(parts[4]))
        elif parts[0] == "first":
            first[parts[1]] = (float(parts[2]), int(parts[3]))
        elif parts[0] == "hash":
            figures["hash"] = parts[1][:12]  # "varies": the runs' catalogs differ
        elif parts[0] == "note":
            figures["note"] = " ".join(parts[1:])
        else:
            figures[parts[0]] = float(parts[1]) if len(parts) > 1 and parts[1] else 0.0
    return figures, queries, first


def with_rounds(name):
    """The figures of NAME.txt, each query's latency the median over it and
    the further rounds NAME-qN.txt."""
    figures, queries, first = read(name + ".txt")
    rounds = [read(r.name) for r in sorted(work.glob(name + "-q[0-9]*.txt"))]
    for table, index in ((queries, 1), (first, 2)):
        for label, entry in table.items():
            times = [entry[0]] + [r[index][label][0] for r in rounds if label in r[index]]
            table[label] = (statistics.median(times),) + entry[1:]
    figures["query_rounds"] = 1 + len(rounds)
    return figures, queries, first


runs = {"quorvan 1": read("quorvan-1.txt"), "quorvan all": with_rounds("quorvan-all"),
        "fts5": with_rounds("fts5"), "xapian": with_rounds("xapian")}
fig = {name: f for name, (f, _, _) in runs.items()}
mb = fig["quorvan 1"]["bytes"] / 1048576
if (work / "corpus.txt").exists():
    print((work / "corpus.txt").read_text().strip())
    print()

names = list(runs)
print(f"{'index':28}" + "".join(f"{n:>13}" for n in names))


def row(label, values, fmt):
    print(f"{label:28}" + "".join(f"{fmt.format(values[n]) if n in values else '-':>13}"
                                   for n in names))


def safe(a, b):
    return a / b if b else float("nan")


row("wall s", {n: f["wall"] for n, f in fig.items()}, "{:.2f}")
row("CPU s", {n: f["seconds"] for n, f in fig.items()}, "{:.2f}")
row("CPU / wall", {n: safe(f["seconds"], f["wall"]) for n, f in fig.items()}, "{:.2f}")
row("docs/s (wall)", {n: safe(f["documents"], f["wall"]) for n, f in fig.items()}, "{:.0f}")
row("MB/s (raw files, wall)", {n: safe(mb, f["wall"]) for n, f in fig.items()}, "{:.1f}")
row("index MB", {n: f["size"] / 1048576 for n, f in fig.items()}, "{:.1f}")
row("peak memory MB", {n: f["peak_kb"] / 1024 for n, f in fig.items()}, "{:.1f}")
row("load average at start", {n: f["load"] for n, f in fig.items()}, "{:.2f}")
row("index runs (median of)", {n: f["runs"] for n, f in fig.items() if "runs" in f}, "{:.0f}")
row("catalog hash", {n: f["hash"] for n, f in fig.items() if "hash" in f}, "{}")
identical = fig["quorvan 1"].get("hash") == fig["quorvan all"].get("hash") != "varies"
print(f"catalogs of 1 and all workers: {'identical' if identical else 'DIFFERENT'}")
if "note" in fig["quorvan all"]:
    print(f"note: {fig['quorvan all']['note']}")
print("(peak memory: quorvan the whole process; the peers beyond their loaded documents)")

print()
goals = []


def goal(label, value, limit):
    met = value <= limit
    goals.append(met)
    print(f"{label:58}{value:>8.2f}  (goal <= {limit:.2f}) {'met' if met else 'NOT MET'}")


q1, qa = fig["quorvan 1"], fig["quorvan all"]
print(f"{'speed-up of all workers over one (wall)':58}{safe(q1['wall'], qa['wall']):>8.2f}")
goal("index wall time, quorvan all / fts5", safe(qa["wall"], fig["fts5"]["wall"]), 1 / 3)
goal("peak memory, quorvan all / quorvan 1", safe(qa["peak_kb"], q1["peak_kb"]), 2)

_, ranked, first = runs["quorvan all"]
peers = {"fts5": runs["fts5"][1], "xapian": runs["xapian"][1]}
print()
print(f"ranked top 200, median us (kept/matches); each the median of "
      f"{fig['quorvan all']['query_rounds']} rounds of the engines in turn")
print(f"{'query':28}{'quorvan':>20}{'fts5':>20}{'xapian':>20}{'first-found':>13}"
      f"{'q/fts5':>8}{'q/xapian':>9}")


def cell(entry):
    return f"{entry[0]:.0f} ({entry[1]}/{entry[2]})"


for label, q in ranked.items():
    f, x = peers["fts5"].get(label), peers["xapian"].get(label)
    print(f"{label:28}{cell(q):>20}{cell(f) if f else '-':>20}{cell(x) if x else '-':>20}"
          f"{first[label][0] if label in first else float('nan'):>13.0f}"
          f"{safe(q[0], f[0]) if f else float('nan'):>8.2f}"
          f"{safe(q[0], x[0]) if x else float('nan'):>9.2f}")

kinds = {"one": [], "multi": [], "two": [], "three": [], "excluded": [], "distance": []}
for label in ranked:
    kind = label.split("_")[0]
    kinds.setdefault(kind, []).append(label)
    if kind in ("two", "three"):
        kinds["multi"].append(label)
print()
for kind in ("one", "two", "three", "multi", "excluded", "distance"):
    labels = kinds[kind]
    if not labels:
        continue
    med = {e: statistics.median(src[l][0] for l in labels)
           for e, src in (("quorvan", ranked), *peers.items())}
    print(f"median of {kind + (' (two and three)' if kind == 'multi' else ''):32}"
          f"quorvan {med['quorvan']:>7.0f}  fts5 {med['fts5']:>7.0f}  xapian {med['xapian']:>7.0f}"
          f"  q/fts5 {safe(med['quorvan'], med['fts5']):.2f}  q/xapian "
          f"{safe(med['quorvan'], med['xapian']):.2f}")
    if kind == "one":
        one = safe(med["quorvan"], med["fts5"])
    if kind == "multi":
        multi = safe(med["quorvan"], med["xapian"])
print()
goal("ranked single-word latency (median), quorvan / fts5", one, 0.5)
goal("ranked two- and three-word latency (median), quorvan / xapian", multi, 0.5)

tools = work / "tools.txt"
if tools.exists():
    print()
    print(f"{'through the tools, ms':28}{'quorvan':>12}{'sqlite3':>12}{'fts5/q':>9}")
    for line in tools.read_text().splitlines():
        _, label, qus, sus = line.split()
        print(f"{label:28}{float(qus) / 1000:>12.1f}{float(sus) / 1000:>12.1f}"
              f"{float(sus) / float(qus):>9.2f}")
if len(sys.argv) > 2:
    print()
    print("PDFs and office documents (bench/documents), `quorvan index`")
    print(Path(sys.argv[2]).read_text().rstrip())
load = work / "load.txt"
if load.exists():
    print()
    print(load.read_text().strip())
print(f"goals met: {sum(goals)} of {len(goals)}")
