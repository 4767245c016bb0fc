#!/usr/bin/env python3
"""Prints the figures that matter from the benchmark programs' JSON results in
one table: the frame (its compiled events in the raw form and through the
game's helper layer, and as bytecode; -headless, on OpenGL and in a window),
what each frame asks of the device, the -headless memory, the start-up with
where its time goes, the main menu's resident memory, the peak of the run
up to it and its CPU (again under a window manager: bench_startup_wm), and
the host's step in a ten-player match. Below it, the ratios of the frame's
forms at each instance count, and then each of the performance aims beside
the figure measured for it and whether it is met. The aims measured against the peer
runtimes read bench_peers.json (written by scripts/bench-peers); without it
they say so.

usage: bench_table.py <folder of <program>.json files>
"""
import json
import os
import sys

# Programs whose every benchmark goes in the table, in this order, and what
# their rows' names add to the benchmarks' own (the main menu run again under
# a window manager).
PROGRAMS = ["bench_frame", "bench_frame_window", "bench_draw", "bench_startup", "bench_startup_wm"]
ROW_SUFFIX = {"bench_startup_wm": " under openbox"}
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


def load(folder, program):
    """The benchmarks of a program's results that ran, by name; empty when
    there are none."""
    try:
        with open(os.path.join(folder, program + ".json")) as f:
            results = json.load(f)
    except (OSError, ValueError):
        return {}
    return {b.get("run_name", b["name"]): b for b in results.get("benchmarks", [])
            if not b.get("error_occurred") and b.get("run_type") != "aggregate"}


def peer_ratios(folder):
    """(our form, peer, N) -> our time / the peer's, from bench_peers.json."""
    try:
        with open(os.path.join(folder, "bench_peers.json")) as f:
            data = json.load(f)
        return {(c["ours"], c["peer"], int(c["n"])): float(c["ratio"]) for c in data["comparisons"]}
    except (OSError, ValueError, KeyError, TypeError):
        return None


def verdict(met):
    return "met" if met else "not met"


def aim_rows(folder, times):
    """One row per aim: (aim, figure, met / not met or why it has no figure)."""
    out = []
    peers = peer_ratios(folder)
    no_peers = "unmeasured: needs scripts/bench-peers"
    if peers is None:
        out.append(("W(1k), W(10k), W(50k) windowed ahead of the first peer", "", no_peers))
        out.append(("-headless W(10k) within 3x of the first peer's logic", "", no_peers))
    else:
        found = [(n, peers.get(("ours", "love", n))) for n in (1000, 10000, 50000)]
        figure = "  ".join(f"W({n})={r:.2f}x" if r is not None else f"W({n})=none" for n, r in found)
        out.append(("W(1k), W(10k), W(50k) windowed ahead of the first peer (ours / peer < 1)", figure,
                    verdict(all(r is not None and r < 1 for _, r in found))))
        r = peers.get(("ours-headless", "love-logic", 10000))
        out.append(("-headless W(10k) within 3x of the first peer's logic", f"{r:.1f}x" if r is not None else "none",
                    verdict(r is not None and r <= 3)))
    # The interpreter against the compiled form the game is written in, -headless.
    by_form = {}
    for name, time in times.items():
        parts = name.split("/")
        if len(parts) == 4 and parts[3] != "2":
            by_form[(parts[1], parts[2])] = time
    found = []
    for n in ("1000", "10000"):
        a, b = by_form.get(("bytecode", n)), by_form.get(("compiled_helpers", n))
        found.append((n, a / b if a and b else None))
    aim = "bytecode within 2x of compiled at W(1k) and W(10k)"
    if any(r is None for _, r in found):
        out.append((aim, "", "unmeasured: bench_frame gave no bytecode or compiled figure"))
    else:
        out.append((aim, "  ".join(f"W({n})={r:.2f}x" for n, r in found), verdict(all(r <= 2 for _, r in found))))
    startup = load(folder, "bench_startup")

    def first(prefix, counter):
        """The form and benchmark of the first form that gave the counter: a
        window, else the surfaceless context (no display ran the window)."""
        for form in ("window", "opengl"):
            for name, b in startup.items():
                if name.startswith(f"{prefix}/{form}/") and counter in b:
                    return form, b
        return None, None

    form, b = first("BM_StartupToFirstFrame", "total_ms")
    if b:
        out.append((f"start-up to the first frame under 200 ms ({form})", f'{b["total_ms"]:.0f} ms',
                    verdict(b["total_ms"] < 200)))
    else:
        out.append(("start-up to the first frame under 200 ms", "", "unmeasured: bench_startup gave no figure"))
    form, menu = first("BM_MainMenu", "menu_resident_MB")
    if menu:
        out.append((f"main menu under 150 MB after a minute, peak under 200 MB ({form})",
                    f'{menu["menu_resident_MB"]:.0f} MB, peak {menu["peak_resident_MB"]:.0f} MB',
                    verdict(menu["menu_resident_MB"] < 150 and menu["peak_resident_MB"] < 200)))
        out.append((f"idle main menu under half a core ({form})", f'{menu.get("menu_cores", 0):.2f} cores',
                    verdict("menu_cores" in menu and menu["menu_cores"] < 0.5)))
    else:
        out.append(("main menu under 150 MB after a minute, peak under 200 MB", "",
                    "unmeasured: bench_startup gave no main-menu figure"))
        out.append(("idle main menu under half a core", "", "unmeasured: bench_startup gave no main-menu figure"))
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
            found = [(name + ROW_SUFFIX.get(program, ""), time, figures) for name, time, figures in rows(path, only)]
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
    aims = aim_rows(folder, frame_times(folder))
    width = max(len(r[0]) for r in aims)
    figure_width = max(len(r[1]) for r in aims)
    print()
    print(f'{"aim".ljust(width)}  {"figure".ljust(figure_width)}  verdict')
    print("-" * (width + figure_width + 12))
    for aim, figure, met in aims:
        print(f"{aim.ljust(width)}  {figure.ljust(figure_width)}  {met}")


if __name__ == "__main__":
    main()
