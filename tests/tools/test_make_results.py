#!/usr/bin/env python3
"""bench/make_results.py on a small run of our own: counts over the whole run come from every repetition, not from
the median row (whose iterations are the number of repetitions, and whose median would hide one repetition's
reads)."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("SENSOR_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(SOURCE, "bench", "make_results.py")


def rows(name, times_ns, iterations, label="", counters=None):
    """Three repetitions of one benchmark and their median, as Google Benchmark writes them."""
    out = []
    for i, t in enumerate(times_ns):
        row = {"name": name, "run_name": name, "run_type": "iteration", "repetitions": len(times_ns),
               "repetition_index": i, "iterations": iterations, "real_time": t, "cpu_time": t, "time_unit": "ns",
               "label": label}
        row.update((counters or [{}] * len(times_ns))[i])
        out.append(row)
    median = dict(out[1], name=name + "_median", run_type="aggregate", aggregate_name="median",
                  iterations=len(times_ns))
    median.update({k: sorted(r.get(k, 0) for r in out)[1] for k in (counters or [{}])[0]})
    return out + [median]


def results(reads_per_repetition):
    with tempfile.TemporaryDirectory() as d:
        benchmarks = rows("Floor_IspCall", [50, 50, 50], 1000000)
        benchmarks += rows("BM_SetParameter/changed_debug_file_present", [100, 100, 100], 700000,
                           "floor=Floor_IspCall", [{"debug_file_reads": r} for r in reads_per_repetition])
        with open(os.path.join(d, "bench_hot.json"), "w") as f:
            json.dump({"context": {"num_cpus": 1, "load_avg": [0, 0, 0]}, "benchmarks": benchmarks}, f)
        out = os.path.join(d, "RESULTS.md")
        subprocess.run([sys.executable, SCRIPT, d, out], check=True)
        with open(out) as f:
            return [line for line in f if "no read of it while unchanged" in line]


class DebugFileReadsRow(unittest.TestCase):
    def test_counts_every_repetition(self):
        cases = [
            ([0, 0, 0], "| 0 reads in 2100000 sets |", "| yes |"),
            ([0, 0, 4], "| 4 reads in 2100000 sets |", "| **no** |"),
        ]
        for reads, figure, verdict in cases:
            with self.subTest(reads=reads):
                lines = results(reads)
                self.assertEqual(1, len(lines), lines)
                self.assertIn(figure, lines[0])
                self.assertTrue(lines[0].rstrip().endswith(verdict), lines[0])


if __name__ == "__main__":
    unittest.main()
