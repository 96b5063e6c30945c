#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Before and after: korvane-bench JSON files of two builds, run interleaved
# (before, after, before, after, ...) on the same machine, as one table. Each
# figure's time is the median over its runs; both ratios use the floors of
# the "after" runs (the floors of the working sets the figures really touch),
# so that the two sides are put against the same least work.
#   bench/compare.py --before B1.json [B2.json ...] --after A1.json [A2.json ...]
import json
import statistics
import sys


def load(path):
    rows = {}
    data = json.load(open(path))
    for b in data["benchmarks"]:
        name = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        rows[name] = b
    return rows, data.get("context", {}).get("load_avg", [])


def seconds(b):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
    return b["cpu_time"] * scale


def main():
    args = sys.argv[1:]
    split = args.index("--after")
    before = [load(p) for p in args[1:split]]
    after = [load(p) for p in args[split + 1:]]

    def times(runs, name):
        found = [seconds(r[name]) for r, _ in runs if name in r]
        return statistics.median(found) if found else None

    floors = {}
    for r, _ in after:
        for name, b in r.items():
            if name.startswith("Baseline/floor/"):
                floors.setdefault((int(b["Input"]), int(b["Output"]), int(b["Cold"])), []).append(seconds(b))
    floors = {k: statistics.median(v) for k, v in floors.items()}
    print("loads at the start of each run: before " +
          "; ".join(", ".join(f"{x:.1f}" for x in load) for _, load in before) + "; after " +
          "; ".join(", ".join(f"{x:.1f}" for x in load) for _, load in after))
    print()
    print("| Figure | before | after | after / before | floor | ratio before | ratio after | target | |")
    print("|---|---:|---:|---:|---:|---:|---:|---|---|")
    names = sorted({n for r, _ in after for n in r if not n.startswith("Baseline/")})
    for name in names:
        b = next(r[name] for r, _ in after if name in r)
        t_after = times(after, name)
        t_before = times(before, name)
        least = floors.get((int(b["Input"]), int(b["Output"]), int(b["Cold"])))
        target = b.get("Target", 0.0)
        cells = [name, f"{t_before * 1e3:.2f} ms" if t_before else "-", f"{t_after * 1e3:.2f} ms",
                 f"{t_after / t_before:.2f}" if t_before else "-",
                 f"{least * 1e3:.3f} ms{' cold' if int(b['Cold']) else ''}" if least else "-",
                 f"{least / t_before:.3f}" if least and t_before else "-",
                 f"{least / t_after:.3f}" if least else "-",
                 f">={target:.2f}" if target else "-",
                 ("met" if least / t_after >= target else "MISSED") if target and least else ""]
        print("| " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
