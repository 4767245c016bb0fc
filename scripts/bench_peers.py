#!/usr/bin/env python3
"""Runs W(N) in a window with our runner and two peer runtimes, interleaved
round by round, and prints the mean frame time of each (median over the
rounds) and our time divided by each peer's (median of the per-round
ratios; below 1 we are faster). Beside it, our -headless frame (the
counting device) against the first peer's updates alone. Run on a display
(scripts/bench-peers starts one).

With a third argument the medians are also written there as JSON, which
scripts/bench_table.py reads for the aims measured against the peers.

usage: bench_peers.py <bench_frame program> <rounds> [<results.json>]
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = os.path.join(HERE, "..", "bench", "peers")
# The instance counts, and the peers measured at each (a peer whose frame
# takes seconds at a count is left out there).
COUNTS = {1000: ("love", "godot"), 10000: ("love", "godot"), 50000: ("love",)}


def ours(program, n, form="compiled_helpers_window"):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([program, f"--benchmark_filter=^BM_Frame/{form}/{n}/", f"--benchmark_out={out.name}",
                        "--benchmark_out_format=json"], capture_output=True, check=True)
        runs = [b for b in json.load(out)["benchmarks"] if not b.get("error_occurred")]
    if not runs:
        raise RuntimeError(f"bench_frame gave no window figure for W({n})")
    b = runs[0]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


def peer(name, n):
    command = {"love": ["love", os.path.join(PEERS, "love"), str(n)],
               "love-logic": ["love", os.path.join(PEERS, "love"), str(n), "logic"],
               "godot": ["godot3", "--path", os.path.join(PEERS, "godot"), str(n)]}[name]
    out = subprocess.run(command, capture_output=True, text=True, timeout=900).stdout
    for line in out.splitlines():
        if line.startswith("ms_per_frame "):
            return float(line.split()[1])
    raise RuntimeError(f"{name} printed no frame time for W({n})")


def main():
    program, rounds = sys.argv[1], int(sys.argv[2])
    times = {}  # (runtime, n) -> [ms per round]
    for r in range(rounds):
        for n, peers in COUNTS.items():
            times.setdefault(("ours", n), []).append(ours(program, n))
            for p in peers:
                times.setdefault((p, n), []).append(peer(p, n))
            times.setdefault(("ours-headless", n), []).append(ours(program, n, "compiled_helpers"))
            times.setdefault(("love-logic", n), []).append(peer("love-logic", n))
            print(f"round {r + 1} W({n}): " + ", ".join(f"{k[0]} {v[-1]:.2f} ms" for k, v in times.items() if k[1] == n),
                  flush=True)
    print(f"{'W(N)':>8}  {'ours':>13}  {'ms':>8}  {'peer':>10}  {'ms':>8}  ours / peer")
    comparisons = []
    for n, peers in COUNTS.items():
        for mine_name, peer_names in (("ours", peers), ("ours-headless", ("love-logic",))):
            mine = times[(mine_name, n)]
            for p in peer_names:
                theirs = times[(p, n)]
                ratio = statistics.median(a / b for a, b in zip(mine, theirs))
                print(f"{n:>8}  {mine_name:>13}  {statistics.median(mine):>8.3f}  {p:>10}  "
                      f"{statistics.median(theirs):>8.3f}  {ratio:.2f}")
                comparisons.append({"n": n, "ours": mine_name, "ours_ms": statistics.median(mine), "peer": p,
                                    "peer_ms": statistics.median(theirs), "ratio": ratio})
    if len(sys.argv) > 3:
        with open(sys.argv[3], "w") as f:
            json.dump({"rounds": rounds, "comparisons": comparisons}, f, indent=1)


if __name__ == "__main__":
    main()
