#!/usr/bin/env python3
"""Start-up of the real window under Xvfb with a movie on the command line.

Starts Xvfb, a screen grabber (ffmpeg x11grab, grey frames at 20 a second, scaled to a quarter) and
then `picvane MOVIE`; every grabbed frame is stamped on arrival. Reported, from the program's
start: the first grab that shows the window painted (more than 5 % of the screen brighter than dark grey), the
first grab that shows the movie's picture (the screen changes by more than 2 % in the input view's
part after the window has painted and holds still for 0.5 s), the resident memory's peak (VmHWM of
/proc/PID/status) and its value at the end.

Usage: bench/window_startup.py PICVANE MOVIE [SECONDS] (default 15). Needs Xvfb and ffmpeg.
PV_STARTUP_FRAMES=folder keeps the grabs (.pgm) there.
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

W, H = 1920, 1080
SW, SH = W // 4, H // 4
FPS = 20


def status(pid, key):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1]) // 1024  # MiB
    except OSError:
        pass
    return None


def main():
    exe, movie = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 15.0
    keep = os.environ.get("PV_STARTUP_FRAMES")
    display = f":{90 + os.getpid() % 100}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", f"{W}x{H}x24", "-nolisten", "tcp", "-br"],
                            stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
    grab = subprocess.Popen(["ffmpeg", "-v", "error", "-f", "x11grab", "-framerate", str(FPS), "-video_size",
                             f"{W}x{H}", "-i", display, "-vf", f"scale={SW}:{SH},format=gray", "-f", "rawvideo",
                             "-"], stdout=subprocess.PIPE, env=env)
    frames = []  # (time, bytes)

    def reader():
        size = SW * SH
        while True:
            data = grab.stdout.read(size)
            if len(data) < size:
                return
            frames.append((time.monotonic(), data))

    thread = threading.Thread(target=reader, daemon=True)
    thread.start()
    time.sleep(1.0)  # the grabber running
    config = tempfile.mkdtemp()
    start = time.monotonic()
    program = subprocess.Popen([exe, movie], env=dict(env, XDG_CONFIG_HOME=config),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    rss = []
    while time.monotonic() - start < seconds and program.poll() is None:
        value = status(program.pid, "VmRSS")
        if value is not None:
            rss.append((time.monotonic() - start, value))
        time.sleep(0.05)
    peak = status(program.pid, "VmHWM")
    program.terminate()
    program.wait()
    grab.terminate()
    grab.wait()
    xvfb.terminate()
    xvfb.wait()

    painted = shown = None
    base = None
    size = SW * SH
    for i, (t, data) in enumerate(frames):
        rel = t - start
        if keep:
            with open(os.path.join(keep, f"{i:04d}_{int(rel * 1000):+06d}.pgm"), "wb") as f:
                f.write(b"P5 %d %d 255\n" % (SW, SH) + data)
        if rel < 0:
            continue
        if painted is None:
            if sum(1 for v in data[::7] if v > 40) > (size // 7) // 20:
                painted, base = rel, data
            continue
        if shown is None:
            # The input view: the upper left part of the window.
            changed = sum(1 for a, b in zip(data[: size // 2: 3], base[: size // 2: 3]) if abs(a - b) > 24)
            if changed > (size // 6) // 50:
                shown = rel
    print(f"movie: {movie}")
    print(f"window painted after: {painted * 1000:.0f} ms" if painted is not None else "window never painted")
    print(f"movie picture shown after: {shown * 1000:.0f} ms" if shown is not None else "picture never shown")
    print(f"resident peak (VmHWM): {peak} MiB; at the end: {rss[-1][1] if rss else None} MiB")
    print(f"grabs: {len(frames)} at {FPS} a second (one grab is {1000 // FPS} ms)")


if __name__ == "__main__":
    main()
