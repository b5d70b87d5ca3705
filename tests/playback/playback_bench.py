#!/usr/bin/env python3
"""Figures of playback in real time, through a private sound server with a
null sink (ALSA's pulse plugin), which plays at the real rate like a sound
card. Prints them; it asserts nothing, so a slow machine cannot fail it.

- CPU: the player's CPU time (all its threads, user and system) over the
  wall time of playing a song of SECONDS (at least 10);
- key abort: from a key typed on the controlling terminal (a pseudo-terminal)
  to the player's end, which comes after the stream has been dropped and
  closed, over several tries.

usage: playback_bench.py QUINTORA [SECONDS]"""

import os
import signal
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playback_support as support  # noqa: E402


def cpu_figure(player, server, folder, seconds):
    score = support.write_score(folder, seconds)
    started = time.monotonic()
    child = subprocess.Popen([player, score], env=server.environment(),
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, start_new_session=True)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - started
    child.returncode = os.waitstatus_to_exitcode(status)
    stderr = child.stderr.read().decode()
    child.stderr.close()
    cpu = usage.ru_utime + usage.ru_stime
    return {"status": child.returncode, "wall": wall, "user": usage.ru_utime,
            "system": usage.ru_stime, "cpu": cpu, "percent": 100 * cpu / wall,
            "stderr": stderr}


def key_abort_latencies(player, server, folder, tries):
    score = support.write_score(folder, 30)
    session = support.TerminalSession()
    latencies = []
    for _ in range(tries):
        pid = session.start([player, score], server.environment())
        if not support.wait_until(session.key_mode_on, 10):
            raise RuntimeError("the player did not start playing")
        time.sleep(1.5)
        signal.alarm(10)  # a key that does not end it ends the figures
        typed = time.monotonic()
        session.type(b" ")
        _, status = os.waitpid(pid, 0)  # blocking: the end is seen at once
        ended = time.monotonic()
        signal.alarm(0)
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            session.kill(pid)
            raise RuntimeError(f"the key did not end playback (status {status})")
        latencies.append((ended - typed) * 1000)
        session.take_terminal_back()
        session.take_output()
    return latencies


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    player = os.path.abspath(sys.argv[1])
    seconds = max(10, int(sys.argv[2])) if len(sys.argv) > 2 else 20
    support.open_standard_descriptors()
    support.ensure_not_group_leader()
    with support.TemporaryFolder() as folder, support.PulseServer(folder) as server:
        figure = cpu_figure(player, server, folder, seconds)
        song = len(support.score_text(seconds).splitlines()) - 2  # measures of 4 quarters
        song_seconds = song * 4 * 6432 / support.WORDS_PER_SECOND
        print(f"playback of a {song_seconds:.2f} s song: status {figure['status']}, "
              f"wall {figure['wall']:.2f} s, CPU {figure['cpu']:.3f} s "
              f"(user {figure['user']:.3f} s, system {figure['system']:.3f} s)")
        print(f"cpu percent of playback wall time: {figure['percent']:.3f} %")
        if figure["stderr"]:
            print("player said: " + figure["stderr"].strip())
        latencies = key_abort_latencies(player, server, folder, 10)
        print("key abort, key to end of the player, ms: "
              f"median {statistics.median(latencies):.1f}, max {max(latencies):.1f}, "
              f"min {min(latencies):.1f} over {len(latencies)} tries")


if __name__ == "__main__":
    main()
