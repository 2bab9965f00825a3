#!/usr/bin/env python3
"""Start-up of the launcher against a bare Qt window, run under an X server.

    measure.py <launcher bin folder> <bare window program> <rounds> <idle seconds> <work folder>

Each round starts the bare window and then the launcher, each from a fresh folder and
home, and times from just before the start to the window's first frame: the bare
program prints it, the launcher logs "first frame" (its log line, under the home folder, carries the time).
After the launcher's first frame it reads the CPU of the process (and of each thread)
over <idle seconds>. The launcher's hosts point at a closed port on 127.0.0.1.
Prints one "round" line per round and a "result" line with the medians.
"""
import datetime
import os
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time

CLOSED_PORT = "http://127.0.0.1:1"
LAUNCHER = "VYInstall_tavi.exe"
TICKS = os.sysconf("SC_CLK_TCK")
TIMEOUT_S = 60


def launcher_ini():
    hosts = ["hosts/primary_cdn", "hosts/secondary_cdn", "hosts/web_cdn", "hosts/official_site",
             "hosts/chinese_site", "report/receiver", "appsflyer/base_url"]
    sections = {}
    for key in hosts:
        section, name = key.split("/")
        sections.setdefault(section, []).append("%s=%s" % (name, CLOSED_PORT))
    sections.setdefault("launcher", []).append("single_instance_key=vybench-startup")
    return "".join("[%s]\n%s\n" % (s, "\n".join(lines)) for s, lines in sections.items())


def environment(home):
    env = dict(os.environ)
    env.update({"HOME": home, "XDG_CONFIG_HOME": home + "/.config", "XDG_DATA_HOME": home + "/.local/share",
                "XDG_CACHE_HOME": home + "/.cache", "TZ": "UTC", "LANG": "C.UTF-8",
                "no_proxy": "*", "http_proxy": "", "https_proxy": ""})
    env.pop("QT_QPA_PLATFORM", None)
    return env


def cpu_seconds(pid, task=None):
    path = "/proc/%d/task/%d/stat" % (pid, task) if task else "/proc/%d/stat" % pid
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def thread_cpu(pid):
    result = {}
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                name = f.read().strip()
            result[(int(task), name)] = cpu_seconds(pid, int(task))
        except OSError:
            pass
    return result


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def wait_for(found, process, what):
    """Waits until found() gives a value, meanwhile sampling the CPU of the process every
    5 ms on a thread of its own. Returns the value and the samples (wall time, CPU s)."""
    samples = []
    done = threading.Event()

    def sample():
        while not done.is_set():
            try:
                samples.append((time.time(), cpu_seconds(process.pid)))
            except OSError:
                pass
            time.sleep(0.005)

    sampler = threading.Thread(target=sample)
    sampler.start()
    try:
        deadline = time.monotonic() + TIMEOUT_S
        while time.monotonic() < deadline:
            value = found()
            if value is not None:
                return value, samples
            if process.poll() is not None:
                sys.exit("%s ended (code %s) before its first frame" % (what, process.returncode))
            time.sleep(0.005)
        sys.exit("%s showed no first frame within %d s" % (what, TIMEOUT_S))
    finally:
        done.set()
        sampler.join()


def cpu_at(samples, moment):
    """The CPU seconds the process had used at moment, from the samples around it."""
    before = [s for s in samples if s[0] <= moment]
    after = [s for s in samples if s[0] >= moment]
    if not before:
        return after[0][1] if after else 0.0
    if not after or after[0][0] == before[-1][0]:
        return before[-1][1]
    (t0, c0), (t1, c1) = before[-1], after[0]
    return c0 + (c1 - c0) * (moment - t0) / (t1 - t0)


def idle_cpu(pid, seconds):
    """CPU seconds per wall second of the process over seconds, and the busiest threads."""
    threads_before = thread_cpu(pid)
    before = cpu_seconds(pid)
    wall = time.monotonic()
    time.sleep(seconds)
    after = cpu_seconds(pid)
    elapsed = time.monotonic() - wall
    threads_after = thread_cpu(pid)
    busy = sorted(((threads_after[t] - threads_before.get(t, 0), t[1]) for t in threads_after), reverse=True)
    top = ", ".join("%s %.3f s" % (name, used) for used, name in busy[:4] if used > 0)
    return (after - before) / elapsed, len(threads_after), top


def run_bare(program, home, idle_seconds):
    started = time.time()
    process = subprocess.Popen([program], stdout=subprocess.PIPE, env=environment(home), text=True)
    try:
        line, samples = wait_for(lambda: process.stdout.readline() or None, process, "the bare window")
        first = int(line.split()[-1]) / 1000.0
        cpu = idle_cpu(process.pid, idle_seconds)[0] if idle_seconds else 0.0
        return first - started, cpu_at(samples, first), cpu
    finally:
        stop(process)


def log_lines(path):
    """The lines of a launcher log; each is stored XORed with one byte, found from its
    first character, which is always "["."""
    with open(path, "rb") as f:
        for raw in f.read().split(b"\n"):
            if raw:
                key = raw[0] ^ ord("[")
                yield bytes(b ^ key for b in raw).decode("utf-8", "replace")


def first_frame_time(home):
    for folder, _, names in os.walk(home):
        for name in names:
            if not name.endswith(".log"):
                continue
            for line in log_lines(os.path.join(folder, name)):
                if "] first frame" in line:
                    stamp = line.split("][")[1]
                    moment = datetime.datetime.strptime(stamp, "%Y-%m-%d %H:%M:%S:%f")
                    return moment.replace(tzinfo=datetime.timezone.utc).timestamp()
    return None


def run_launcher(bin_folder, folder, home, idle_seconds):
    shutil.copytree(bin_folder, folder, symlinks=True,
                    ignore=shutil.ignore_patterns("vy_game_cache", "VYLauncher.ini"))
    with open(os.path.join(folder, "VYLauncher.ini"), "w") as f:
        f.write(launcher_ini())
    started = time.time()
    process = subprocess.Popen([os.path.join(folder, LAUNCHER)], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=environment(home), cwd=folder)
    try:
        first, samples = wait_for(lambda: first_frame_time(home), process, "the launcher")
        # Idle from one second after the first frame: start-up work still queued then is
        # part of the start, not of idling.
        time.sleep(max(0.0, first + 1.0 - time.time()))
        cpu, threads, top = idle_cpu(process.pid, idle_seconds)
        return first - started, cpu_at(samples, first), cpu, threads, top
    finally:
        stop(process)


def main():
    bin_folder, bare, rounds, idle_seconds, work = sys.argv[1:6]
    rounds, idle_seconds = int(rounds), float(idle_seconds)
    bare_times, bare_cpus, launcher_times, launcher_cpus, idle = [], [], [], [], []
    bare_idle = 0.0
    for n in range(1, rounds + 1):
        round_folder = os.path.join(work, "round%d" % n)
        os.makedirs(round_folder + "/home-bare")
        os.makedirs(round_folder + "/home-launcher")
        # The bare window's idle CPU once, as the floor of what an idle Qt window costs.
        bare_time, bare_cpu, bare_idle_now = run_bare(bare, round_folder + "/home-bare",
                                                      idle_seconds if n == 1 else 0)
        if n == 1:
            bare_idle = bare_idle_now
        launcher_time, launcher_cpu, cpu, threads, top = run_launcher(
            bin_folder, round_folder + "/launcher", round_folder + "/home-launcher", idle_seconds)
        bare_times.append(bare_time)
        bare_cpus.append(bare_cpu)
        launcher_times.append(launcher_time)
        launcher_cpus.append(launcher_cpu)
        idle.append(cpu)
        print("round %d: to the first frame: bare %.0f ms (cpu %.0f ms), launcher %.0f ms (cpu %.0f ms); "
              "launcher idle %.4f cpu s/s, %d threads; busiest: %s"
              % (n, bare_time * 1000, bare_cpu * 1000, launcher_time * 1000, launcher_cpu * 1000, cpu, threads,
                 top or "none"), flush=True)
        shutil.rmtree(round_folder, ignore_errors=True)
    median = statistics.median
    print("first frame, medians of %d: bare window %.0f ms, launcher %.0f ms: ratio %.2fx (aim <= 1.5x)"
          % (rounds, median(bare_times) * 1000, median(launcher_times) * 1000,
             median(launcher_times) / median(bare_times)))
    print("cpu to the first frame (another program's load hardly changes it): bare window %.0f ms, "
          "launcher %.0f ms: ratio %.2fx" % (median(bare_cpus) * 1000, median(launcher_cpus) * 1000,
                                             median(launcher_cpus) / median(bare_cpus)))
    print("idle cpu over %.0f s: launcher %.4f s/s (median), bare window %.4f s/s"
          % (idle_seconds, median(idle), bare_idle))
    # result <bare ms> <launcher ms> <ratio> <bare cpu ms> <launcher cpu ms> <cpu ratio> <idle> <bare idle>
    print("result %.1f %.1f %.3f %.1f %.1f %.3f %.5f %.5f"
          % (median(bare_times) * 1000, median(launcher_times) * 1000, median(launcher_times) / median(bare_times),
             median(bare_cpus) * 1000, median(launcher_cpus) * 1000, median(launcher_cpus) / median(bare_cpus),
             median(idle), bare_idle))


if __name__ == "__main__":
    main()
