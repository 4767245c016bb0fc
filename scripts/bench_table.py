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
they say so. Each row gives the machine's load (the 1-minute load average,
as uptime gives it) when its program started, the table the load at the
run's start and end (<name>.load files beside the results), and a list
below says how each figure is measured.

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


# How each row's figures are measured, by the start of the row's name.
METHODS = [
    ("BM_Frame/", "W(N) frames of the real program's main loop on the package the benchmark builds (pacing off), "
     "timed by Google Benchmark: mean wall time a frame; -headless on the recording device, _opengl on Mesa's "
     "software renderer (surfaceless EGL), _window in a window on Xvfb"),
    ("BM_DrawRoom", "CPU cost of drawing one room of N sprites and a tile layer on the recording device, "
     "in process; what a frame asks of the device from the device's own counts"),
    ("BM_HeadlessMemory", "resident size (/proc/self/statm) before and after 600 -headless frames of 10,000 sprites"),
    ("BM_StartupToFirstFrame", "the program's entry on the game's package in a child process (the benchmark "
     "itself started again), from its spawn to the end of its first frame (presented), mean of 5 runs; the "
     "stages from the program's own start-up record; peak_resident_MB the child's peak (getrusage)"),
    ("BM_MainMenu", "the game in a child process driven to its main menu by input as a player gives it, left "
     "there for 1800 frames (a minute at the menu's pace): menu_resident_MB is VmRSS then, peak_resident_MB "
     "VmHWM, menu_cores the process's CPU time (every thread) over the minute's wall time, "
     "menu_main_thread_cores the same for the frames' thread, menu_pixels_per_frame the fragments of 10 "
     "frames more counted by the device (clears included)"),
    ("BM_ProcessWithoutGame", "exec to exit of the program with a missing package: libraries, static set-up, "
     "start-up and teardown without a game"),
    ("BM_HostStepTenPlayers", "the host's frame in a ten-player match in play, in process, nine remote players "
     "on local UDP sockets; mean wall time a frame"),
]


def method_of(name):
    for prefix, method in METHODS:
        if name.startswith(prefix):
            return prefix, method
    return None, None


def read_load(folder, name):
    """The 1, 5 and 15-minute load averages written as `name` ran, or None."""
    try:
        with open(os.path.join(folder, name + ".load")) as f:
            return f.read().split()
    except OSError:
        return None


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

    for form, limit in (("window", 150), ("recording", 100)):
        b = next((b for name, b in startup.items()
                  if name.startswith(f"BM_StartupToFirstFrame/{form}/") and "total_ms" in b), None)
        aim = f"exec to the first frame presented under {limit} ms ({form})"
        if b:
            out.append((aim, f'{b["total_ms"]:.0f} ms', verdict(b["total_ms"] < limit)))
        else:
            out.append((aim, "", "unmeasured: bench_startup gave no figure"))
    form, menu = first("BM_MainMenu", "menu_resident_MB")
    if menu:
        out.append((f"main menu under 150 MB after a minute, peak under 180 MB ({form})",
                    f'{menu["menu_resident_MB"]:.0f} MB, peak {menu["peak_resident_MB"]:.0f} MB',
                    verdict(menu["menu_resident_MB"] < 150 and menu["peak_resident_MB"] < 180)))
        out.append((f"idle main menu under half a core ({form})", f'{menu.get("menu_cores", 0):.2f} cores',
                    verdict("menu_cores" in menu and menu["menu_cores"] < 0.5)))
    else:
        out.append(("main menu under 150 MB after a minute, peak under 180 MB", "",
                    "unmeasured: bench_startup gave no main-menu figure"))
        out.append(("idle main menu under half a core", "", "unmeasured: bench_startup gave no main-menu figure"))
    return out


def main():
    folder = sys.argv[1]
    start, end = read_load(folder, "start"), read_load(folder, "end")
    print("machine load (1, 5 and 15-minute averages, as uptime gives them): at the start "
          f'{" ".join(start) if start else "unknown"}, at the end {" ".join(end) if end else "unknown"}')
    print()
    table = []
    for program, only in [(p, None) for p in PROGRAMS] + SINGLE:
        path = os.path.join(folder, program + ".json")
        program_load = read_load(folder, program)
        load = program_load[0] if program_load else ""
        if not os.path.exists(path):
            table.append((only or program, "no results", load, ""))
            continue
        try:
            found = [(name + ROW_SUFFIX.get(program, ""), time, load, figures)
                     for name, time, figures in rows(path, only)]
        except (OSError, ValueError, KeyError) as e:
            found = [(only or program, f"unreadable results: {e}", load, "")]
        table.extend(found or [(only, "no results", load, "")])
    frame_load = read_load(folder, "bench_frame")
    table.extend((name, ratio, frame_load[0] if frame_load else "", figures)
                 for name, ratio, figures in ratio_rows(frame_times(folder)))
    width = max(len(r[0]) for r in table)
    time_width = max(len(r[1]) for r in table)
    load_width = max(len("load"), max(len(r[2]) for r in table))
    print(f'{"benchmark".ljust(width)}  {"time".ljust(time_width)}  {"load".ljust(load_width)}  figures')
    print("-" * (width + time_width + load_width + 14))
    for name, time, load, figures in table:
        print(f"{name.ljust(width)}  {time.ljust(time_width)}  {load.ljust(load_width)}  {figures}")
    print()
    print("how each figure is measured:")
    seen = set()
    for name, *_ in table:
        prefix, method = method_of(name)
        if prefix and prefix not in seen:
            seen.add(prefix)
            print(f"- {prefix.rstrip('/')}: {method}")
    print("- the ratios: the mean frame times of two forms of BM_Frame at the same instance count")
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
