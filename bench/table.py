#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Turns korvane-bench's JSON output into one table: each figure beside the
# floor of its own working set (its input bytes read and its output bytes
# written once, as warm or as cold as the figure), the ratio floor time /
# figure time, and its target.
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
    def key(b):
        return (int(b["Input"]), int(b["Output"]), int(b["Cold"]))

    floor = {}
    for name, b in rows.items():
        if name.startswith("Baseline/floor/"):
            floor[key(b)] = seconds(b, "cpu_time")

    ctx = data.get("context", {})
    reps = sys.argv[2] if len(sys.argv) > 2 else "1"
    print(f"host: {ctx.get('num_cpus')} CPUs at {ctx.get('mhz_per_cpu')} MHz, "
          f"load at start {', '.join(f'{x:.2f}' for x in ctx.get('load_avg', []))}; "
          f"{'medians of ' + reps + ' repetitions' if reps != '1' else 'one run each'}")
    print("ratio = floor time / figure time (floor: the figure's input read and output written once); time is "
          "CPU time, wall time for HighFrame (child processes); peak = VmHWM of the child / pixel bytes")
    header = ("Figure", "time/iter", "MB/s", "input MB", "output MB", "floor", "ratio", "peak MB",
              "peak/pixels", "target", "")
    table = [header]
    groups = ["ReadTS/", "ReadTD/", "Peer/", "WriteTS/", "WriteTD/", "RenderFrame/", "MakeFramePNG/", "DrawFramePNG/",
              "EncodePNG/", "Zlib/", "UsedColours/", "Copy/", "Equal/", "HighFrame/"]

    def order(name):
        group = next((i for i, g in enumerate(groups) if name.startswith(g)), len(groups))
        return (group, name)

    for name in sorted(rows, key=order):
        b = rows[name]
        if name.startswith("Baseline/"):
            continue
        rate = b["bytes_per_second"]
        time_key = "real_time" if "manual_time" in name else "cpu_time"
        t = seconds(b, time_key)
        least = floor.get(key(b))
        ratio = least / t if least else float("nan")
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
        cold = " cold" if int(b["Cold"]) else ""
        table.append((short, f"{t * 1e3:.2f} ms", f"{rate / 1e6:.0f}", f"{b['Input'] / 1e6:.2f}",
                      f"{b['Output'] / 1e6:.2f}", f"{least * 1e3:.2f} ms{cold}" if least else "-",
                      f"{ratio:.3f}", peak, peak_ratio, goal, mark))
    widths = [max(len(r[i]) for r in table) for i in range(len(header))]
    print_table(table, widths, header)
    relative(rows)


def print_table(table, widths, header):
    for i, r in enumerate(table):
        print("| " + " | ".join(c.ljust(widths[j]) if j == 0 or j >= 9 else c.rjust(widths[j])
                                for j, c in enumerate(r)) + " |")
        if i == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")


# Targets that compare two figures of the same run: (figure, reference,
# largest time figure / reference).
PAIRS = [("WriteTD/", "WriteTS/unit_500x200x200_auto", 4.0, "TD/RA1 writer within 4x the TS/RA2 writer (auto)"),
         ("EncodePNG/", "Zlib/", 1.3, "PNG encoding within 1.3x zlib alone on the same pixels")]


def relative(rows):
    def find(prefix):
        return next((b for n, b in rows.items() if n.startswith(prefix) and not n.startswith("Baseline/")), None)

    lines = []
    for figure, reference, most, what in PAIRS:
        a, b = find(figure), find(reference)
        if not a or not b:
            continue
        factor = seconds(a, "cpu_time") / seconds(b, "cpu_time")
        lines.append(f"| {what} | {factor:.2f}x | <= {most:.1f}x | {'met' if factor <= most else 'MISSED'} |")
    peer = find("Peer/")
    if peer:
        lines.append(f"| peer comparison: corpus decoded, file bytes | {peer['bytes_per_second'] / 1e6:.0f} MB/s | - | |")
        if "CanvasBytes" in peer:
            lines.append(f"| peer comparison: corpus decoded, canvas bytes made | {peer['CanvasBytes'] / 1e6:.0f} MB/s"
                         " | - | |")
    if lines:
        print()
        print("| Relative target | figure | target | |")
        print("|---|---:|---:|---|")
        for line in lines:
            print(line)


if __name__ == "__main__":
    main()
