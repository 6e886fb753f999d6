"""What the Python tests of the built programs share: checks that go on
after a failure, so that one run shows every fault, and a program run in
the locale its console bytes are compared in."""

import subprocess

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def run(argv, cwd):
    return subprocess.run(argv, cwd=cwd, capture_output=True,
                          env={"LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"})
