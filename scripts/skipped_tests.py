#!/usr/bin/env python3
"""Fails when CTest skipped a test for a cause that is not there.

Reads the JUnit report of a CTest run (ctest --output-junit). A test may skip only when what it
needs is missing here: each cause a test gives when it skips is listed below with the check of
that cause. A skip whose cause is not listed, or whose tool is installed after all, is a fault:
the test vanished from the run without failing.
Usage: scripts/skipped_tests.py JUNIT.xml
"""
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def missing(program):
    return shutil.which(program) is None


def strace_cannot_trace():
    if missing("strace"):
        return True
    run = subprocess.run(["strace", "-o", "/dev/null", "true"], capture_output=True)
    return run.returncode != 0


# The causes the tests give when they skip, and whether each holds here.
CAUSES = [
    (r"(\S+) is not installed", lambda m: missing(os.path.basename(m.group(1)))),
    (r"Xvfb could not be started|no Xvfb", lambda m: missing("Xvfb")),
    (r"openbox could not be started", lambda m: missing("openbox")),
    (r"Chromium cannot start", lambda m: missing("chromium") or missing("node")),
    (r"a small tmpfs needs root", lambda m: os.geteuid() != 0),
    (r"strace cannot trace", lambda m: strace_cannot_trace()),
]


def skip_is_legitimate(output):
    for pattern, holds in CAUSES:
        match = re.search(pattern, output)
        if match:
            return holds(match)
    return False


def reason(output):
    """The line that says why: after GoogleTest's "Skipped", or the browser tests' "SKIP" line."""
    lines = output.splitlines()
    for k, line in enumerate(lines):
        if line.endswith(": Skipped") and k + 1 < len(lines):
            return lines[k + 1].strip()
        if "# SKIP" in line:
            return line.split("# SKIP", 1)[1].strip()
    return "no reason given"


def main():
    report = ElementTree.parse(sys.argv[1]).getroot()
    faults = []
    for case in report.iter("testcase"):
        if case.find("skipped") is None:
            continue
        output = case.findtext("system-out") or ""
        if not skip_is_legitimate(output):
            faults.append(f"{case.get('name')}: {reason(output)}")
    for fault in faults:
        print(f"skipped although what it needs is here: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
