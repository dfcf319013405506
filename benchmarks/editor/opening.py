#!/usr/bin/env python3
"""Times the editor's opening, phase by phase: runs the EditorOpening host test RUNS times, each in a
fresh process on a fresh Xvfb with one opening (a first opening, as a user's first in a host
session) and prints each phase's median over the runs, in ms since the host asked for the editor.

    benchmarks/editor/opening.py [--build DIR] [--runs N] [--opens N] [--format VST3|LV2]

--opens N makes each run open the editor N times in a row instead (closing it in between), and takes
every opening into the medians.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys

PHASE_LINE = re.compile(r"^  (\S.*?)\s+(-?[0-9.]+)  \(")
HEADER_LINE = re.compile(r"^editor opening, .*median of (\d+) openings \(load average ([0-9.]+)\)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--opens", type=int, default=1)
    parser.add_argument("--format", default="VST3", choices=["VST3", "LV2"])
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    binary = os.path.join(build, "tests/host/sorrel_editor_host_tests")
    env = dict(os.environ, HOME=os.path.join(build, "tests/host/home"), SORREL_EDITOR_OPENS=str(args.opens))
    phases = {}
    order = []
    loads = []
    for run in range(args.runs):
        result = subprocess.run(
            ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", binary,
             f"--gtest_filter=*EditorOpening*/{args.format}"],
            env=env, capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"run {run} failed:\n{result.stdout[-4000:]}")
        for line in result.stdout.splitlines():
            header = HEADER_LINE.match(line)
            if header:
                loads.append(float(header.group(2)))
            match = PHASE_LINE.match(line)
            if match:
                name = match.group(1)
                if name not in phases:
                    phases[name] = []
                    order.append(name)
                phases[name].append(float(match.group(2)))

    print(f"{args.format}: {args.runs} runs of {args.opens} opening(s), load average "
          f"{min(loads):.2f} to {max(loads):.2f}; medians of the runs' medians, ms since the request")
    previous = 0.0
    for name in order:
        value = statistics.median(phases[name])
        print(f"  {name:<24} {value:8.1f}  (+{value - previous:6.1f})  range {min(phases[name]):.1f} to {max(phases[name]):.1f}")
        previous = value


if __name__ == "__main__":
    main()
