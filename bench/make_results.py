#!/usr/bin/env python3
"""Writes bench/RESULTS.md from the JSON output of the benchmark programs (scripts/run-bench runs this).

Every figure names its floor in its label ("floor=<name>"); both were measured in the same run. Nothing in the
written file is typed by hand: figures, floors, ratios, growth and the verdict on each target come from the run.
"""
import glob
import json
import os
import platform
import re
import subprocess
import sys
from datetime import datetime, timezone

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

# Targets: (what, figure, floor, largest ratio). Every other figure with a floor must be within OTHER_LIMIT.
TARGETS = [
    ("changed setParameter <= 3x a bare ISP call", "BM_SetParameter/changed", "Floor_IspCall", 3.0),
    ("unchanged setParameter <= 2x a bare ISP call", "BM_SetParameter/unchanged", "Floor_IspCall", 2.0),
    ("cached getParameter <= 2x a bare ISP call", "BM_GetParameter/cached", "Floor_IspCall", 2.0),
    ("getParameters text <= 3x its text floor", "BM_GetParametersText", "Floor_KeyvalToText", 3.0),
    ("ONVIF GetImagingSettings round trip <= 3x a minimal POST", "BM_Onvif/GetImagingSettings", "Floor_MinimalPost", 3.0),
    ("ONVIF SetImagingSettings round trip <= 3x a minimal POST", "BM_Onvif/SetImagingSettings", "Floor_MinimalPost", 3.0),
]
OTHER_LIMIT = 3.0
# The debug level: a change acts within this mean on the machine as it is, and within the bound under load.
LATENCY = "BM_DebugLevelChange"
LATENCY_MEAN_NS = 1e6
LATENCY_BUSY_SLOWEST_US = 1e6
BUSY_SUFFIX = ".busy"


def base_name(name):
    name = re.sub(r"/iterations:\d+", "", name)
    name = re.sub(r"/min_time:[0-9.]+", "", name)
    return name.replace("/manual_time", "")


def load(directory, busy=False):
    """Runs by name from the programs' JSON files (the busy run's files end in .busy.json); with repetitions,
    the median stands for the figure."""
    runs, context = {}, {}
    for path in sorted(glob.glob(os.path.join(directory, "*.json"))):
        stem = os.path.basename(path)[:-5]
        if stem.endswith(BUSY_SUFFIX) != busy:
            continue
        with open(path) as f:
            data = json.load(f)
        context = context or data.get("context", {})
        medians, repetitions = {}, {}
        for b in data.get("benchmarks", []):
            kind = b.get("run_type", "iteration")
            if kind == "aggregate" and b.get("aggregate_name") != "median":
                continue
            b["ns"] = b["real_time"] * UNIT_NS[b.get("time_unit", "ns")]
            b["cpu_ns"] = b["cpu_time"] * UNIT_NS[b.get("time_unit", "ns")]
            b["program"] = stem[:-len(BUSY_SUFFIX)] if busy else stem
            b["manual"] = "/manual_time" in b.get("run_name", b["name"])
            name = base_name(b.get("run_name", b["name"]))
            if kind == "aggregate":
                medians[name] = b
            elif name not in medians:
                runs[name] = b
                repetitions.setdefault(name, []).append(b)
        runs.update(medians)
        # A median row's iterations are the number of repetitions: counts over the whole run come from these.
        for name, rows in repetitions.items():
            runs[name]["repetition_runs"] = rows
    return runs, context


def ratio_of(runs, name):
    """Figure over its floor, both from the same run; per unit when the label names the counter of units."""
    run = runs.get(name)
    flo = floor_of(run) if run else None
    if flo is None or flo not in runs:
        return None
    m = re.search(r"per=(\S+)", run.get("label", ""))
    units = run.get(m.group(1), 1) if m else 1
    key = "ns" if basis_is_wall(run, runs[flo]) else "cpu_ns"
    return run[key] / units / runs[flo][key]


def basis_is_wall(run, flo):
    """Rows timed by hand (boot, flush, uinit, the debug level's latency, the ONVIF round trips) compare wall
    time, since their waits (or another process's work) are their cost; the rest compare the CPU time of the
    benchmark's thread, kernel time included, which the time other threads hold its core does not blur."""
    return run["manual"] or flo["manual"]


def missed(quiet, busy):
    """Names of the figures whose ratio is over their limit in either run."""
    limits = {fig: limit for _, fig, _, limit in TARGETS}
    out = []
    for name in sorted(quiet):
        if floor_of(quiet[name]) is None:
            continue
        limit = limits.get(name, OTHER_LIMIT)
        for runs in (quiet, busy):
            r = ratio_of(runs, name)
            if r is not None and r > limit:
                out.append((quiet[name]["program"], name))
                break
    return out


def profile_path(directory, name):
    return os.path.join(directory, "profile-%s.txt" % re.sub(r"[^A-Za-z0-9_]+", "_", name))


def fmt_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


def floor_of(run):
    m = re.search(r"floor=(\S+)", run.get("label", ""))
    return m.group(1) if m else None


def git(*args):
    try:
        return subprocess.check_output(["git"] + list(args), text=True, stderr=subprocess.DEVNULL).strip()
    except (OSError, subprocess.CalledProcessError):
        return ""


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def main(directory, out_path):
    runs, context = load(directory)
    busy, busy_context = load(directory, busy=True)
    lines = ["# Benchmark results", "",
             "Generated by `scripts/run-bench` from one run of the programs in `bench/`; do not edit by hand.", ""]

    commit = git("rev-parse", "HEAD") or "unknown"
    dirty = " (with uncommitted changes)" if git("status", "--porcelain", "--untracked-files=no") else ""
    lines += ["## Machine and commit", "",
              "| | |", "|---|---|",
              "| commit | `%s`%s |" % (commit, dirty),
              "| date | %s |" % datetime.now(timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
              "| CPU | %s, %s cores seen, %s MHz |" % (cpu_model(), context.get("num_cpus", "?"),
                                                      context.get("mhz_per_cpu", "?")),
              "| kernel | %s %s |" % (platform.system(), platform.release()),
              "| load average at start | %s |" % ", ".join("%.2f" % x for x in context.get("load_avg", [])),
              "| busy run | %s threads spinning in the benchmark process; load average at its start %s |" %
              (busy_context.get("busy_threads", "no"), ", ".join("%.2f" % x for x in busy_context.get("load_avg", []))),
              "| flash root | %s |" % (os.environ.get("TMPDIR") or "system temporary directory"),
              ""]

    # Targets first: the verdict of the run, on the machine as it is and with every core kept busy.
    lines += ["## Targets", "",
              "Quiet: the machine as it is. Busy: the hot-path program again, with as many spinning threads as the "
              "machine has cores in its own process; figure and floor both from that run. Figures timed by hand "
              "(boot, flush, uinit, the debug level's latency, the ONVIF round trips) are wall time; the others "
              "are the CPU time of the benchmark's thread (kernel time included: a system call costs what it "
              "costs under load), so that the time other threads hold the core does not blur the ratio. A missed "
              "row has its measured reason under \"Where the time goes\".", "",
              "| Target | Figure | Floor | Ratio | Busy figure | Busy floor | Busy ratio | Met |",
              "|---|---|---|---|---|---|---|---|"]

    def cells(rs, fig, flo):
        if fig not in rs or flo not in rs:
            return ["", "", ""], None
        r = ratio_of(rs, fig)
        key = "ns" if basis_is_wall(rs[fig], rs[flo]) else "cpu_ns"
        return [fmt_time(rs[fig][key]), fmt_time(rs[flo][key]), "%.2f" % r], r

    def target_row(what, fig, limit):
        flo = floor_of(runs[fig]) if fig in runs else None
        if flo is None:
            lines.append("| %s | (not run) | | | | | | **no** |" % what)
            return
        quiet_cells, rq = cells(runs, fig, flo)
        busy_cells, rb = cells(busy, fig, flo)
        ok = rq is not None and rq <= limit and (rb is None or rb <= limit)
        verdict = "yes" if ok else ("**no** (reason below)" if os.path.exists(profile_path(directory, fig))
                                    else "**no**")
        lines.append("| %s | %s | %s |" % (what, " | ".join(quiet_cells + busy_cells), verdict))

    def shown(rs, name):
        return fmt_time(rs[name]["ns" if rs[name]["manual"] else "cpu_ns"])

    explicit = set()
    for what, fig, _, limit in TARGETS:
        target_row(what, fig, limit)
        explicit.add(fig)

    lat, lat_busy = runs.get(LATENCY), busy.get(LATENCY)
    if lat is not None:
        ok = lat["ns"] <= LATENCY_MEAN_NS and (lat_busy is None or lat_busy.get("slowest_us", 0) <=
                                               LATENCY_BUSY_SLOWEST_US)
        lines.append("| a change of the debug file acts <= 1 ms after the write (mean), <= %s under load (slowest) "
                     "| %s (slowest %s) | | | %s | | | %s |" %
                     (fmt_time(LATENCY_BUSY_SLOWEST_US * 1e3), fmt_time(lat["ns"]),
                      fmt_time(lat.get("slowest_us", 0) * 1e3),
                      "%s (slowest %s)" % (fmt_time(lat_busy["ns"]), fmt_time(lat_busy.get("slowest_us", 0) * 1e3))
                      if lat_busy else "", "yes" if ok else "**no**"))
    for rs, col in ((runs, "quiet"), (busy, "busy")):
        dbg = rs.get("BM_SetParameter/changed_debug_file_present")
        if dbg is not None and "debug_file_reads" in dbg:
            # Every repetition counts: a median of the reads would hide one repetition's read.
            rows = dbg.get("repetition_runs", [dbg])
            reads = sum(int(r.get("debug_file_reads", 0)) for r in rows)
            sets = sum(int(r["iterations"]) for r in rows)
            lines.append("| debug file present, %s: no read of it while unchanged | %d reads in %d sets | | | | | | %s |"
                         % (col, reads, sets, "yes" if 0 == reads else "**no**"))
    for name in sorted(runs, key=lambda n: (runs[n]["program"], n)):
        if name in explicit or name == LATENCY or floor_of(runs[name]) is None:
            continue
        target_row("`%s` <= %gx its floor" % (name, OTHER_LIMIT), name, OTHER_LIMIT)
    lines.append("")

    # Every figure with its floor.
    lines += ["## Figures and their floors", "",
              "Time is wall-clock, CPU time the benchmark thread's own (the median of the repetitions where there "
              "are several; waits for a host command's shell and the scheduler are not in CPU time). Ratio = "
              "figure / floor, both from the same run, on the basis named (per unit where the floor is one unit's "
              "cost).", "",
              "| Figure | Time | CPU time | Floor | Floor time | Floor CPU time | Basis | Ratio | Busy CPU time "
              "| Busy floor CPU time | Busy ratio |",
              "|---|---|---|---|---|---|---|---|---|---|---|"]
    for name, run in sorted(runs.items(), key=lambda kv: (kv[1]["program"], kv[0])):
        flo = floor_of(run)
        if flo is None:
            continue
        f = runs.get(flo)
        r, rb = ratio_of(runs, name), ratio_of(busy, name)
        lines.append("| `%s` | %s | %s | `%s`%s | %s | %s | %s | %s | %s | %s | %s |" % (
            name, fmt_time(run["ns"]), fmt_time(run["cpu_ns"]), flo,
            " per %s" % re.search(r"per=(\S+)", run["label"]).group(1) if "per=" in run.get("label", "") else "",
            fmt_time(f["ns"]) if f else "(missing)", fmt_time(f["cpu_ns"]) if f else "",
            ("wall" if basis_is_wall(run, f) else "CPU") if f else "", "%.2f" % r if r is not None else "",
            fmt_time(busy[name]["cpu_ns"]) if name in busy else "", fmt_time(busy[flo]["cpu_ns"]) if flo in busy else "",
            "%.2f" % rb if rb is not None else ""))
    lines.append("")

    # Growth: time per record of a row, and of the style per byte and per dynamic command.
    lines += ["## Growth", "", "| Series | Sizes | Time | Per unit | Per unit vs smallest |", "|---|---|---|---|---|"]

    def series(title, names, unit_of, unit):
        present = [(n, runs[n]) for n in names if n in runs]
        if not present:
            return
        first = present[0][1]["ns"] / unit_of(present[0][1])
        for n, r in present:
            per = r["ns"] / unit_of(r)
            lines.append("| %s | `%s` | %s | %s per %s | %.2f |" % (title, n, fmt_time(r["ns"]), fmt_time(per), unit,
                                                                    per / first))

    for kind in ("all_changed", "none_changed"):
        series("row, " + kind.replace("_", " "), ["BM_Row/%s/%d" % (kind, n) for n in (20, 80, 165)],
               lambda r: r.get("records", 1), "record")
    series("getUIStyleFile, style grown", ["BM_GetUIStyleFile/dynamic:0/grow:%d" % g for g in (1, 10, 100)],
           lambda r: r.get("style_bytes", 1) / 1000.0, "kB")
    series("getUIStyleFile, dynamic commands", ["BM_GetUIStyleFile/dynamic:%d/grow:1" % d for d in (0, 8, 16)],
           lambda r: 1, "call")
    lines.append("")

    lines += ["## Floors", "", "| Floor | Time | Counters |", "|---|---|---|"]
    for name, run in sorted(runs.items()):
        if not name.startswith("Floor_"):
            continue
        counters = ", ".join("%s=%g" % (k, run[k]) for k in ("files_read", "files_written", "host_commands", "isp_calls", "notices", "style_bytes")
                             if k in run)
        lines.append("| `%s` | %s | %s |" % (name, fmt_time(run["ns"]), counters))
    lines.append("")

    # Closing note: the measured reasons behind missed targets.
    lines += ["## Where the time goes", ""]
    cmd, boot = runs.get("BM_HostCommand"), runs.get("Floor_BootIo/plain/first")
    if cmd and boot:
        lines += ["A first boot runs one host command per channel (the removal of the channel's old scheme files, "
                  "through `/bin/sh`); its floor runs the same commands the same way. Alone the command costs %s "
                  "here, %.0f%% of the plain profile's first-boot floor (%s)." %
                  (fmt_time(cmd["ns"]), 100.0 * cmd["ns"] / boot["ns"], fmt_time(boot["ns"])), ""]
    watched, unwatched = runs.get("BM_Uinit/watched"), runs.get("BM_Uinit/unwatched")
    if watched and unwatched:
        lines += ["The last `uinit` stops the debug file's watcher as well as the sensor thread: %s with it, %s "
                  "where no watcher can run (the same run)." % (fmt_time(watched["ns"]), fmt_time(unwatched["ns"])),
                  ""]
    for program, name in missed(runs, busy):
        path = profile_path(directory, name)
        if not os.path.exists(path):
            continue
        with open(path) as f:
            text = f.read().rstrip()
        if text:
            lines += ["`%s` is over its limit: samples of its benchmark run alone, untimed set-up included (perf, by "
                      "object and by symbol, this process):" % name, "",
                      "```", text, "```", ""]

    with open(out_path, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--missed":
        # For scripts/run-bench: "program name" of each figure over its limit, to be profiled.
        for program, name in missed(load(sys.argv[2])[0], load(sys.argv[2], busy=True)[0]):
            print(program, name)
    elif len(sys.argv) == 3:
        main(sys.argv[1], sys.argv[2])
    else:
        sys.exit("usage: make_results.py RESULTS_DIR OUTPUT.md | make_results.py --missed RESULTS_DIR")
