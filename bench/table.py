#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Turns korvane-bench's JSON output into one table: each figure beside memcpy
# and memset of as many bytes, the ratio figure / memcpy, and its target.
import json
import sys


def pick(benchmarks):
    """One row per benchmark: the median of the repetitions, or the run."""
    rows = {}
    for b in benchmarks:
        name = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                rows[name] = b
        elif name not in rows:
            rows[name] = b
    return rows


def seconds(b, key):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
    return b[key] * scale


def main():
    data = json.load(open(sys.argv[1]))
    rows = pick(data["benchmarks"])
    baseline = {}
    for name, b in rows.items():
        if name.startswith("Baseline/"):
            kind = name.split("/")[1]
            baseline[(kind, int(b["Bytes"]))] = b["bytes_per_second"]

    ctx = data.get("context", {})
    reps = sys.argv[2] if len(sys.argv) > 2 else "1"
    print(f"host: {ctx.get('num_cpus')} CPUs at {ctx.get('mhz_per_cpu')} MHz, "
          f"load at start {', '.join(f'{x:.2f}' for x in ctx.get('load_avg', []))}; "
          f"{'medians of ' + reps + ' repetitions' if reps != '1' else 'one run each'}")
    print("ratio = figure MB/s / baseline MB/s of as many bytes; time is CPU time, wall time for HighFrame "
          "(child processes); peak = VmHWM of the child / pixel bytes")
    header = ("Figure", "time/iter", "MB/s", "memcpy MB/s", "ratio", "memset MB/s", "ratio", "peak MB",
              "peak/pixels", "target", "")
    table = [header]
    groups = ["ReadTS/", "ReadTD/", "WriteTS/", "RenderFrame/", "MakeFramePNG/", "UsedColours/", "HighFrame/"]

    def order(name):
        group = next((i for i, g in enumerate(groups) if name.startswith(g)), len(groups))
        return (group, name)

    for name in sorted(rows, key=order):
        b = rows[name]
        if name.startswith("Baseline/"):
            continue
        size = int(b["Bytes"])
        rate = b["bytes_per_second"]
        mc = baseline.get(("memcpy", size))
        ms = baseline.get(("memset", size))
        ratio = rate / mc if mc else float("nan")
        ratio_set = rate / ms if ms else float("nan")
        time_key = "real_time" if "manual_time" in name else "cpu_time"
        t = seconds(b, time_key)
        target = b.get("Target", 0.0)
        peak = peak_ratio = "-"
        if "PeakRatio" in b:
            peak, peak_ratio = f"{b['PeakMB']:.0f}", f"{b['PeakRatio']:.3f}"
            ok = t < b["SecondsTarget"] and b["PeakRatio"] < b["PeakTarget"]
            goal = f"< {b['SecondsTarget']:.0f} s, peak < {b['PeakTarget']}x"
            if "floor" in name:
                ok, goal = None, "least possible"
        elif target:
            ok, goal = ratio >= target, f">={target:.2f}"
        else:
            ok, goal = None, "-"
        mark = "" if ok is None else ("met" if ok else "MISSED")
        short = name.replace("/iterations:1/manual_time", "")
        table.append((short, f"{t * 1e3:.2f} ms", f"{rate / 1e6:.0f}", f"{mc / 1e6:.0f}" if mc else "-",
                      f"{ratio:.3f}", f"{ms / 1e6:.0f}" if ms else "-", f"{ratio_set:.3f}", peak, peak_ratio,
                      goal, mark))
    widths = [max(len(r[i]) for r in table) for i in range(len(header))]
    for i, r in enumerate(table):
        print("| " + " | ".join(c.ljust(widths[j]) if j == 0 or j >= 9 else c.rjust(widths[j])
                                for j, c in enumerate(r)) + " |")
        if i == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")


if __name__ == "__main__":
    main()
