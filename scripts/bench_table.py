#!/usr/bin/env python3
"""Prints the figures that matter from the benchmark programs' JSON results in
one table: the frame, what each frame asks of the device, the -headless
memory and the start-up with where its time goes.

usage: bench_table.py <folder of <program>.json files>
"""
import json
import os
import sys

# Programs whose every benchmark goes in the table, in this order.
PROGRAMS = ["bench_frame", "bench_draw", "bench_startup"]


def number(value):
    if isinstance(value, float) and not value.is_integer():
        return f"{value:.3g}" if abs(value) < 100 else f"{value:.0f}"
    return f"{int(value)}"


def rows(path):
    with open(path) as f:
        results = json.load(f)
    for b in results.get("benchmarks", []):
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


def main():
    folder = sys.argv[1]
    table = []
    for program in PROGRAMS:
        path = os.path.join(folder, program + ".json")
        if not os.path.exists(path):
            table.append((program, "no results", ""))
            continue
        try:
            table.extend(rows(path))
        except (OSError, ValueError, KeyError) as e:
            table.append((program, f"unreadable results: {e}", ""))
    width = max(len(r[0]) for r in table)
    time_width = max(len(r[1]) for r in table)
    print(f'{"benchmark".ljust(width)}  {"time".ljust(time_width)}  figures')
    print("-" * (width + time_width + 12))
    for name, time, figures in table:
        print(f"{name.ljust(width)}  {time.ljust(time_width)}  {figures}")


if __name__ == "__main__":
    main()
