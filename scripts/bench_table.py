#!/usr/bin/env python3
"""Prints the figures that matter from the benchmark programs' JSON results in
one table: the frame (its compiled events in the raw form and through the
game's helper layer, and as bytecode; -headless, on OpenGL and in a window),
what each frame asks of the device, the -headless memory, the start-up with
where its time goes, the main menu's resident memory and the peak of the run
up to it, and the host's
step in a ten-player match. Below it, the ratios of the frame's forms at each
instance count.

usage: bench_table.py <folder of <program>.json files>
"""
import json
import os
import sys

# Programs whose every benchmark goes in the table, in this order.
PROGRAMS = ["bench_frame", "bench_frame_window", "bench_draw", "bench_startup"]
# Single benchmarks of other programs that go in the table after them:
# (program, benchmark name).
SINGLE = [("bench_host_step", "BM_HostStepTenPlayers")]


def number(value):
    if isinstance(value, float) and not value.is_integer():
        return f"{value:.3g}" if abs(value) < 100 else f"{value:.0f}"
    return f"{int(value)}"


def rows(path, only=None):
    with open(path) as f:
        results = json.load(f)
    for b in results.get("benchmarks", []):
        if only is not None and b.get("run_name", b["name"]) != only:
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "mean":
            continue
        if b.get("error_occurred"):
            yield b["name"], "failed: " + b.get("error_message", ""), ""
            continue
        time = f'{b["real_time"]:.3g} {b.get("time_unit", "ns")}'
        skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
                "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
                "aggregate_name", "aggregate_unit", "label"}
        counters = [(k, v) for k, v in b.items() if k not in skip and isinstance(v, (int, float))]
        # Start-up stages: the total first, then the stages by size.
        counters.sort(key=lambda kv: (kv[0] != "total_ms", -kv[1] if kv[0].endswith("_ms") else 0, kv[0]))
        yield b["name"], time, "  ".join(f"{k}={number(v)}" for k, v in counters)


def frame_times(folder):
    """The mean frame time of each bench_frame benchmark (the window forms'
    run included), by name."""
    times = {}
    for program in ("bench_frame", "bench_frame_window"):
        try:
            with open(os.path.join(folder, program + ".json")) as f:
                results = json.load(f)
        except (OSError, ValueError):
            continue
        for b in results.get("benchmarks", []):
            if b.get("error_occurred") or (b.get("run_type") == "aggregate" and b.get("aggregate_name") != "mean"):
                continue
            times[b.get("run_name", b["name"])] = b["real_time"]
    return times


# (label, numerator form, denominator form) of the frame's ratios; a form is
# the benchmark's name before its arguments, the game's slot count its second.
RATIOS = [
    ("helpers / raw", "compiled_helpers", "compiled_raw"),
    ("bytecode / helpers", "bytecode", "compiled_helpers"),
    ("bytecode / raw", "bytecode", "compiled_raw"),
    ("opengl helpers / raw", "compiled_helpers_opengl", "compiled_raw_opengl"),
    ("window helpers / raw", "compiled_helpers_window", "compiled_raw_window"),
]


def ratio_rows(times):
    """One row per ratio and instance count found on both sides."""
    by_form = {}
    for name, time in times.items():
        parts = name.split("/")
        if len(parts) != 4:
            continue
        form, instances, slots = parts[1], parts[2], int(parts[3])
        # The raw form also runs with only the object's own two slots; the
        # ratios compare forms that declare as many slots as the game.
        if slots == 2:
            continue
        by_form[(form, instances)] = time
    out = []
    for label, top, bottom in RATIOS:
        for instances in ("1000", "10000", "50000"):
            a, b = by_form.get((top, instances)), by_form.get((bottom, instances))
            if a and b:
                out.append((f"{label} W({instances})", f"{a / b:.2f}x", ""))
    return out


def main():
    folder = sys.argv[1]
    table = []
    for program, only in [(p, None) for p in PROGRAMS] + SINGLE:
        path = os.path.join(folder, program + ".json")
        if not os.path.exists(path):
            table.append((only or program, "no results", ""))
            continue
        try:
            found = list(rows(path, only))
        except (OSError, ValueError, KeyError) as e:
            found = [(only or program, f"unreadable results: {e}", "")]
        table.extend(found or [(only, "no results", "")])
    table.extend(ratio_rows(frame_times(folder)))
    width = max(len(r[0]) for r in table)
    time_width = max(len(r[1]) for r in table)
    print(f'{"benchmark".ljust(width)}  {"time".ljust(time_width)}  figures')
    print("-" * (width + time_width + 12))
    for name, time, figures in table:
        print(f"{name.ljust(width)}  {time.ljust(time_width)}  {figures}")


if __name__ == "__main__":
    main()
