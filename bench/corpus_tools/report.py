"""bench/corpus: the side-by-side table from the three engines' figures."""
import statistics
import sys
from pathlib import Path

work = Path(sys.argv[1])


def read(name):
    figures, queries = {}, {}
    for line in (work / name).read_text().splitlines():
        parts = line.split()
        if parts[0] == "query":
            queries[parts[1]] = (float(parts[2]), int(parts[3]))
        else:
            figures[parts[0]] = float(parts[1])
    return figures, queries


engines = {name: read(name + ".txt") for name in ("quorvan", "fts5", "xapian")}
q = engines["quorvan"][0]
mb = q["bytes"] / 1048576

print(f"{'':24}{'quorvan':>12}{'fts5':>12}{'xapian':>12}{'fts5/q':>9}{'xapian/q':>9}")


def row(label, values, fmt="{:.1f}"):
    qv = values["quorvan"]
    cells = "".join(f"{fmt.format(values[e]):>12}" for e in engines)
    ratios = "".join(f"{values[e] / qv if qv else float('nan'):>9.2f}" for e in ("fts5", "xapian"))
    print(f"{label:24}{cells}{ratios}")


row("index CPU s", {e: f["seconds"] for e, (f, _) in engines.items()}, "{:.2f}")
row("docs/s", {e: f["documents"] / f["seconds"] for e, (f, _) in engines.items()}, "{:.0f}")
row("MB/s (raw files)", {e: mb / f["seconds"] for e, (f, _) in engines.items()})
row("index MB", {e: f["size"] / 1048576 for e, (f, _) in engines.items()})
row("peak memory MB", {e: f["peak_kb"] / 1024 for e, (f, _) in engines.items()})
print()
print(f"{'median latency us (hits)':24}{'quorvan':>12}{'fts5':>12}{'xapian':>12}{'fts5/q':>9}{'xapian/q':>9}")
for label in engines["quorvan"][1]:
    cells = "".join(f"{engines[e][1][label][0]:>8.0f}({engines[e][1][label][1]:>5})"[-12:]
                    for e in engines)
    qv = engines["quorvan"][1][label][0]
    ratios = "".join(f"{engines[e][1][label][0] / qv:>9.2f}" for e in ("fts5", "xapian"))
    print(f"{label:24}{cells}{ratios}")
groups = {"one": [], "two": [], "three": []}
for label in engines["quorvan"][1]:
    kind = label.split("_")[0]
    if kind in groups:
        groups[kind].append(label)
for kind, labels in groups.items():
    med = {e: statistics.median(engines[e][1][l][0] for l in labels) for e in engines}
    row(f"median of {kind}-word", med, "{:.0f}")

tools = work / "tools.txt"
if tools.exists():
    print()
    print(f"{'through the tools, ms':24}{'quorvan':>12}{'sqlite3':>12}{'':>12}{'fts5/q':>9}")
    for line in tools.read_text().splitlines():
        _, label, qus, sus = line.split()
        print(f"{label:24}{float(qus) / 1000:>12.1f}{float(sus) / 1000:>12.1f}{'':>12}"
              f"{float(sus) / float(qus):>9.2f}")
