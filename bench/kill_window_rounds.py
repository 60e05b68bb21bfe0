#!/usr/bin/env python3
"""Kills the window with SIGKILL at random moments of its writes and checks what is left.

Two kinds of rounds, run by hand (not part of the tests):

  save   The window's save (bench/bin/kill_window_save: a real TForm1 under the offscreen platform
         loads a panel file and saves it through its save button over an older file), killed at a
         random moment between the click and the program's end. Half the rounds save a .qla of 90
         frames, half a .qll of one.
  close  The settings written at close: the real picvane (offscreen) opens a panel file named on its
         command line, which changes its folders and recent lists; once the load has noted the file
         in the desktop's recent list, SIGTERM ends it as the exit button does (the settings
         written), and SIGKILL follows at a random moment between the SIGTERM and the program's end.

After each round the target (the panel file saved; the settings file) must be the old file or the
complete new one, and the folders written to must hold nothing else (no temporary, hidden or not).
The next round starts from the old file again. The moments are drawn from the time a complete round
takes from the click or the SIGTERM to the end (the middle of 5 runs, measured first) with 20 %
added.

Usage: bench/kill_window_rounds.py [BUILD] [ROUNDS] [KINDS]   (default build/release 200 "save close")
Prints per kind: rounds, torn targets, names left beside the target, those of them still there
once the next whole run has written the same name, rounds that ended with the old file and with the
new one, and rounds where the kill came after the write had begun (the save's "saving" line or the
SIGTERM) but before the program's own end.
"""
import hashlib
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def digest(path):
    try:
        with open(path, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()
    except FileNotFoundError:
        return "missing"


def entries(folder):
    try:
        return sorted(os.listdir(folder))
    except FileNotFoundError:
        return []


def kill_at(p, moment):
    """Sends SIGKILL to p `moment` seconds from now (None: lets it end) and waits for its end; True
    when it was still running at the kill."""
    inside = False
    if moment is not None:
        time.sleep(moment)
        inside = p.poll() is None
        p.send_signal(signal.SIGKILL)
    p.wait()
    return inside


class SaveRounds:
    """The window's save of IN over an older OUT, in the folder out/."""

    def __init__(self, build, work):
        self.driver = os.path.join(build, "bench/bin/kill_window_save")
        self.work = work
        convert = os.path.join(build, "bin/picvane-convert")
        self.companions = os.path.join(work, "companions")
        os.makedirs(self.companions)
        source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        shutil.copy(os.path.join(source, "data/picvane.MSG"), self.companions)
        movie = os.path.join(work, "in.mp4")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25",
                        "-frames:v", "120", "-c:v", "mpeg4", "-q:v", "4", movie], check=True)
        self.cases = []
        for ext, frames in ((".qla", "90"), (".qll", "1")):
            source_file = os.path.join(work, "in" + ext)
            subprocess.run([convert, movie, "--frames", frames, "-o", source_file, "-q"], check=True)
            out = os.path.join(work, "out", "out" + ext)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            # The new file: one save (red 1); the old one: two saves (red 3 last).
            self.run_to_end(source_file, out, 2)
            old = os.path.join(work, "old" + ext)
            shutil.copy(out, old)
            self.run_to_end(source_file, out, 1)
            new_digest = digest(out)
            assert new_digest != digest(old), "the new file must differ from the old one"
            self.cases.append((source_file, out, old, digest(old), new_digest))
        self.out_folder = os.path.join(work, "out")

    def env(self):
        return dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(self.work, "cfg"),
                    XDG_DATA_HOME=os.path.join(self.work, "data"), XDG_RUNTIME_DIR=self.work)

    def start(self, source_file, out, saves):
        return subprocess.Popen([self.driver, self.companions, source_file, out, str(saves)], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, env=self.env(), text=True, bufsize=1)

    def run_to_end(self, source_file, out, saves):
        p = self.start(source_file, out, saves)
        p.communicate()
        assert p.returncode == 0, "the save failed"

    def round(self, r, moment):
        """Runs round r; `moment` None measures a whole run. Returns (seconds from the click to the
        end, killed inside, target, allowed digests, folder)."""
        source_file, out, old, old_digest, new_digest = self.cases[r % 2]
        shutil.copy(old, out)
        p = self.start(source_file, out, 1)
        line = p.stdout.readline()
        clicked = time.monotonic()
        inside = kill_at(p, moment)
        return (time.monotonic() - clicked, inside and line.startswith("saving"), out,
                {new_digest: "new", old_digest: "old"}, self.out_folder,
                [os.path.basename(case[1]) for case in self.cases])


class CloseRounds:
    """The settings written when SIGTERM ends the real window after it opened a panel file."""

    def __init__(self, build, work):
        self.work = work
        # The program in a folder of its own without the build's companion settings file, so that
        # the settings are the user's (XDG_CONFIG_HOME) and the build's stay as they are.
        app = os.path.join(work, "app")
        os.makedirs(app)
        for name in ("picvane", "picvane.MSG"):
            shutil.copy(os.path.join(build, "bin", name), app)
        shutil.copytree(os.path.join(build, "bin/lang"), os.path.join(app, "lang"))
        self.picvane = os.path.join(app, "picvane")
        convert = os.path.join(build, "bin/picvane-convert")
        movie = os.path.join(work, "in.mp4")
        if not os.path.exists(movie):
            subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25",
                            "-frames:v", "120", "-c:v", "mpeg4", "-q:v", "4", movie], check=True)
        self.panel = os.path.join(work, "close.qla")
        subprocess.run([convert, movie, "--frames", "90", "-o", self.panel, "-q"], check=True)
        self.config = os.path.join(work, "close-cfg")
        self.data = os.path.join(work, "close-data")
        self.ini = os.path.join(self.config, "picvane", "picvane.INI")
        self.xbel = os.path.join(self.data, "recently-used.xbel")
        # The old settings: a run that opens nothing; the new ones: a whole round from them.
        subprocess.run([self.picvane, "--quit-after-start"], env=self.env(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.old = os.path.join(work, "old.INI")
        shutil.copy(self.ini, self.old)
        self.old_digest = digest(self.old)
        self.new_digest = None
        self.round(0, None)
        self.new_digest = digest(self.ini)
        if self.new_digest == self.old_digest:
            # A program that SIGTERM ends at once writes no settings: every round ends "old".
            print("close: a SIGTERM without a kill leaves the settings as they were (not written)", file=sys.stderr)
        self.round(0, None)
        assert digest(self.ini) == self.new_digest, "the settings at close must be the same each round"

    def env(self):
        return dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.data,
                    XDG_RUNTIME_DIR=self.work)

    def round(self, r, moment):
        shutil.copy(self.old, self.ini)
        try:
            before = os.stat(self.xbel).st_ino
        except FileNotFoundError:
            before = None
        p = subprocess.Popen([self.picvane, self.panel], env=self.env(), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        # The load is done once it has put the file in the desktop's recent list (a new file there);
        # a window without that list is given 3 s.
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            try:
                if os.stat(self.xbel).st_ino != before:
                    break
            except FileNotFoundError:
                pass
            time.sleep(0.002)
        time.sleep(0.05)  # the load's commit and paint after the note
        p.send_signal(signal.SIGTERM)
        ended = time.monotonic()
        inside = kill_at(p, moment)
        if moment is None and p.returncode != 0:
            print(f"close: picvane ended with {p.returncode} on SIGTERM", file=sys.stderr)
        return (time.monotonic() - ended, inside, self.ini, {self.new_digest: "new", self.old_digest: "old"},
                os.path.dirname(self.ini), ["picvane.INI"])


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    kinds = (sys.argv[3] if len(sys.argv) > 3 else "save close").split()
    build = os.path.abspath(build)
    work = tempfile.mkdtemp()
    try:
        results = []
        for kind in kinds:
            runner = (SaveRounds if kind == "save" else CloseRounds)(build, work)
            whole = sorted(runner.round(i, None)[0] for i in range(5))
            span = whole[2] * 1.2
            print(f"{kind}: a whole run from the click or SIGTERM to the end takes {whole[2] * 1000:.0f} ms "
                  f"(middle of {', '.join(f'{t * 1000:.0f}' for t in whole)})", file=sys.stderr)
            torn = left = stays = old = new = inside = 0
            for r in range(rounds):
                _, was_inside, target, allowed, folder, names = runner.round(r, random.uniform(0, span))
                inside += was_inside
                state = allowed.get(digest(target))
                if state is None:
                    torn += 1
                    print(f"{kind} round {r}: {target} is neither the old file nor the new one", file=sys.stderr)
                elif state == "old":
                    old += 1
                else:
                    new += 1
                extra = [n for n in entries(folder) if n not in names]
                if extra:
                    left += len(extra)
                    print(f"{kind} round {r}: left beside {os.path.basename(target)}: {extra}", file=sys.stderr)
                    # What the next whole run (its write over the same name) leaves of it stays for good.
                    runner.round(r, None)
                    kept = [n for n in entries(folder) if n in extra]
                    stays += len(kept)
                    for name in kept:
                        print(f"{kind} round {r}: left after the next run: {name}", file=sys.stderr)
                        path = os.path.join(folder, name)
                        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
            results.append((kind, rounds, torn, left, stays, old, new, inside))
        print(f"{'kind':<6} {'rounds':>6} {'torn':>5} {'left':>5} {'after next':>10} {'old':>5} {'new':>5} "
              f"{'killed inside':>14}")
        for row in results:
            print(f"{row[0]:<6} {row[1]:>6} {row[2]:>5} {row[3]:>5} {row[4]:>10} {row[5]:>5} {row[6]:>5} {row[7]:>14}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
