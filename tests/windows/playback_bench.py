#!/usr/bin/env python3
"""Figures of quintora.exe playing in real time under wine, through wine's
PulseAudio driver to a private sound server's null sink, in a wine prefix of
its own. Prints them; it asserts nothing.

- CPU of the player's own thread (the process's first: renderScore, the block
  logic, its waits) over the wall time of the song;
- CPU of the whole process, wine's own audio threads included (its wave
  output thread and its sound server client, which wake every 10 ms: what a
  real Windows does in its audio service instead).

usage: playback_bench.py WINDOWS_BUILD [SECONDS]"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "playback"))

import playback_support as support  # noqa: E402
from playback_test import thread_times  # noqa: E402
from wine_support import WinePrefix  # noqa: E402


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    player = os.path.join(os.path.abspath(sys.argv[1]), "quintora.exe")
    seconds = max(10, int(sys.argv[2]) if len(sys.argv) > 2 else 60)
    with tempfile.TemporaryDirectory(prefix="quintora-wine-bench-") as folder, \
            support.PulseServer(folder) as server, WinePrefix() as prefix:
        env = prefix.environment(server.environment())
        warm_up = support.write_score(folder, 1, "warm_up.qnt")
        subprocess.run(prefix.command(player, warm_up), env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=120, check=False)
        score = support.write_score(folder, seconds)
        started = time.monotonic()
        child = subprocess.Popen(prefix.command(player, score), env=env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE)
        last = {}
        while child.poll() is None:
            last.update(thread_times(child.pid))
            time.sleep(0.2)
        wall = time.monotonic() - started
        stderr = child.stderr.read().decode(errors="replace")
        own = last.get(child.pid, 0.0)
        total = sum(last.values())
        print(f"song of {seconds} s: status {child.returncode}, {wall:.1f} s wall")
        print(f"  the player's thread: {own:.2f} s CPU, {100 * own / wall:.2f} % of one core")
        print(f"  the whole process with wine's audio threads: {total:.2f} s CPU, "
              f"{100 * total / wall:.2f} %")
        if stderr:
            print("  stderr: " + stderr.strip())


if __name__ == "__main__":
    main()
