#!/usr/bin/env python3
"""Start-up time, memory and CPU of Miravon beside audacious and qmmp, under one Xvfb.

Called by run.sh, which installs the peers and builds Miravon first. Standard library only.
"""

import argparse
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwatch import XWatch  # noqa: E402

CLK_TCK = os.sysconf("SC_CLK_TCK")
MIN_WINDOW_SIDE = 32  # smaller mapped windows are helpers, not something a person sees
SETTLE_S = 5.0  # memory is read this long after the first window
PLAY_S = 20.0  # length of the CPU window
SONG_S = 60
# The song's tags: a Chinese title and artist, so that every player shows CJK text while it
# plays and loads its CJK font, as Miravon (whose interface is Chinese) always does.
SONG_TITLE = "月光下的约定"
SONG_ARTIST = "林晓"
IDLE_FROM_S = 2.0  # idle CPU is read from this long after the first window to SETTLE_S

DBUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def log(text):
    print(text, file=sys.stderr, flush=True)


# ---- processes ----------------------------------------------------------------------------------


def _stat_fields(pid):
    with open("/proc/%d/stat" % pid) as f:
        text = f.read()
    return text[text.rindex(")") + 2 :].split()  # field 3 (state) onwards


def process_tree(root):
    """root and every live descendant."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            ppid = int(_stat_fields(int(name))[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(name))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        if os.path.exists("/proc/%d" % pid):
            tree.append(pid)
            todo.extend(children.get(pid, []))
    return tree


def cpu_ticks(root):
    """utime+stime of the tree, plus what its members' reaped children used."""
    total = 0
    for pid in process_tree(root):
        try:
            f = _stat_fields(pid)
            total += int(f[11]) + int(f[12]) + int(f[13]) + int(f[14])
        except (OSError, ValueError, IndexError):
            pass
    return total


def thread_ticks(root):
    """{(pid, tid): (thread name, utime+stime)} over the tree."""
    out = {}
    for pid in process_tree(root):
        try:
            tids = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for tid in tids:
            try:
                with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                    comm = f.read().strip()
                with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                    text = f.read()
                fields = text[text.rindex(")") + 2 :].split()
                out[(pid, int(tid))] = (comm, int(fields[11]) + int(fields[12]))
            except (OSError, ValueError, IndexError):
                continue
    return out


def busiest_threads(before, after, count=4):
    """The threads that used the most CPU between two thread_ticks snapshots, by name."""
    used = {}
    for key, (comm, ticks) in after.items():
        used[comm] = used.get(comm, 0) + ticks - before.get(key, (comm, 0))[1]
    top = sorted(used.items(), key=lambda kv: -kv[1])[:count]
    return ", ".join("%s %.2f" % (comm, ticks / CLK_TCK) for comm, ticks in top if ticks > 0)


def pss_kb(pid):
    """The proportional set size of one process (/proc/PID/smaps_rollup), or None.

    RSS counts every shared library page a process has touched in full; PSS divides each shared
    page by the number of processes mapping it, so what a player costs the machine beside other
    programs using the same libraries (Qt, GStreamer, fonts) shows."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def memory_kb(root):
    """Sum over the tree of VmRSS, Pss, RssAnon and RssFile+RssShmem, and the process count."""
    rss = pss = anon = files = count = 0
    for pid in process_tree(root):
        values = {}
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    key, _, rest = line.partition(":")
                    if key in ("VmRSS", "RssAnon", "RssFile", "RssShmem"):
                        values[key] = int(rest.split()[0])
        except OSError:
            continue
        if "VmRSS" in values:
            count += 1
            rss += values["VmRSS"]
            pss += pss_kb(pid) or 0
            anon += values.get("RssAnon", 0)
            files += values.get("RssFile", 0) + values.get("RssShmem", 0)
    return {"rss": rss, "pss": pss, "anon": anon, "file": files, "processes": count}


def file_offset(root, path):
    """Largest read offset of any descriptor of the tree open on path, or None."""
    best = None
    for pid in process_tree(root):
        try:
            fds = os.listdir("/proc/%d/fd" % pid)
        except OSError:
            continue
        for fd in fds:
            try:
                if os.readlink("/proc/%d/fd/%s" % (pid, fd)) != path:
                    continue
                with open("/proc/%d/fdinfo/%s" % (pid, fd)) as f:
                    for line in f:
                        if line.startswith("pos:"):
                            pos = int(line.split()[1])
                            best = pos if best is None else max(best, pos)
            except (OSError, ValueError):
                continue
    return best


def stop_tree(proc, grace=8.0):
    """SIGTERM to the process (a player shuts down as from its close button), then SIGKILL to
    whatever of its tree is left."""
    if proc is None:
        return
    tree = process_tree(proc.pid) if proc.poll() is None else []
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    for pid in tree + process_tree(proc.pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except OSError:
        pass
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        pass


# ---- the players --------------------------------------------------------------------------------


def _run(argv, env, timeout=6.0):
    try:
        r = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=timeout)
        return r.stdout
    except (OSError, subprocess.TimeoutExpired):
        return ""


class Player:
    """What differs between the players: command line, silent output and how to ask its state."""

    name = ""
    plays = True

    def __init__(self, home):
        self.home = home

    def argv(self, song):
        raise NotImplementedError

    def extra_env(self):
        return {}

    def make_silent(self):
        """Called after the first start, with the player's own fresh settings on disk."""

    def status(self, env):
        """(state, position in seconds) from the player itself, or None if it cannot say."""
        return None

    def open_uri(self, env, song):
        return False


class Floor(Player):
    """A bare Qt 6 Widgets program showing one 1024x700 frameless window with the song's Chinese
    title and artist in it (so it loads a CJK font too): what Qt itself costs. It plays nothing,
    so it has no playing runs."""

    name = "floor"
    plays = False

    def __init__(self, home, binary):
        super().__init__(home)
        self.binary = binary

    def argv(self, song):
        return [self.binary, "%s - %s" % (SONG_TITLE, SONG_ARTIST)]


class Miravon(Player):
    name = "miravon"
    DEST = "org.mpris.MediaPlayer2.miravon"

    def __init__(self, home, binary):
        super().__init__(home)
        self.binary = binary

    def argv(self, song):
        return [self.binary] + ([song] if song else [])

    def extra_env(self):
        return {
            "MIRAVON_HOME": os.path.join(self.home, "miravon-data"),
            "MIRAVON_AUDIO_SINK": "fakesink sync=true",
        }

    def _get(self, env, prop):
        out = _run(
            ["dbus-send", "--session", "--print-reply", "--dest=" + self.DEST,
             "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Get",
             "string:org.mpris.MediaPlayer2.Player", "string:" + prop],
            env,
        )
        m = re.search(r"variant\s+\S+\s+(\S+)", out)
        return m.group(1).strip('"') if m else None

    def status(self, env):
        state = self._get(env, "PlaybackStatus")
        if state is None:
            return None
        position = self._get(env, "Position")
        return state.lower(), (int(position) / 1e6 if position else None)

    def open_uri(self, env, song):
        out = _run(
            ["dbus-send", "--session", "--print-reply", "--dest=" + self.DEST,
             "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player.OpenUri",
             "string:file://" + song],
            env,
        )
        return "method return" in out


class Audacious(Player):
    name = "audacious"

    def argv(self, song):
        return ["audacious"] + ([song] if song else [])

    def extra_env(self):
        # Its output plugin is SDL (set in make_silent); SDL's dummy driver consumes the sound
        # in real time and plays nothing.
        return {"SDL_AUDIODRIVER": "dummy"}

    def make_silent(self):
        # The output plugin is not a setting in "config": it is the one output entry marked
        # enabled in the plugin registry that the first start wrote.
        path = os.path.join(self.home, ".config", "audacious", "plugin-registry")
        with open(path) as f:
            lines = f.read().split("\n")
        entry, found = None, False
        for i, line in enumerate(lines):
            word = line.split(" ", 1)[0]
            if word in ("transport", "playlist", "input", "effect", "output", "vis", "general",
                        "iface"):
                entry = line
            elif word == "enabled" and entry and entry.startswith("output "):
                sdl = entry.endswith("/sdlout.so")
                found |= sdl
                lines[i] = "enabled 1" if sdl else "enabled 0"
        if not found:
            raise RuntimeError("audacious wrote no SDL output entry in " + path)
        with open(path, "w") as f:
            f.write("\n".join(lines))

    def status(self, env):
        state = _run(["audtool", "playback-status"], env).strip()
        if not state:
            return None
        ms = _run(["audtool", "current-song-output-length-frames"], env).strip()
        return state, (int(ms) / 1000.0 if ms.isdigit() else None)


class Qmmp(Player):
    name = "qmmp"

    def argv(self, song):
        return ["qmmp"] + ([song] if song else [])

    def make_silent(self):
        # qmmp 1.x keeps its settings in ~/.qmmp/qmmprc (QSettings INI); "null" is its
        # output plugin that discards the sound at the real-time rate.
        path = os.path.join(self.home, ".qmmp", "qmmprc")
        lines = []
        if os.path.exists(path):
            with open(path) as f:
                lines = [l for l in f.read().split("\n") if not l.startswith("current_plugin=")]
        # QSettings keeps keys by section; put the key right under [Output].
        if "[Output]" in lines:
            at = lines.index("[Output]") + 1
            lines.insert(at, "current_plugin=null")
        else:
            lines += ["", "[Output]", "current_plugin=null", ""]
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write("\n".join(lines))

    def status(self, env):
        out = _run(["qmmp", "--status"], env)
        m = re.match(r"\[(\w+)\].*?\s((?:\d+:)?\d+:\d\d)/", out)
        if not m:
            return None
        seconds = 0
        for part in m.group(2).split(":"):
            seconds = seconds * 60 + int(part)
        return m.group(1), float(seconds)


# ---- one start ----------------------------------------------------------------------------------


class Session:
    """One started player with its own session bus, shown on the shared Xvfb."""

    def __init__(self, bench, player, song=None):
        self.bench, self.player, self.song = bench, player, song
        self.proc = self.bus = None
        runtime = os.path.join(player.home, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        bus_path = os.path.join(runtime, "bus")
        if os.path.exists(bus_path):
            os.unlink(bus_path)
        config = os.path.join(bench.work, "dbus-session.conf")
        with open(config, "w") as f:
            f.write(DBUS_CONFIG.format(path=bus_path))
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            start_new_session=True,
        )
        bench.started.append(self.bus)
        address = self.bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": player.home,
            "USER": os.environ.get("USER", "root"),
            "LANG": "C.UTF-8",
            "DISPLAY": ":%d" % bench.display,
            "XDG_RUNTIME_DIR": runtime,
            "DBUS_SESSION_BUS_ADDRESS": address,
        }
        self.env.update(player.extra_env())

    def start(self):
        self.bench.x.drain()
        self.t0 = time.monotonic()
        self.proc = subprocess.Popen(
            self.player.argv(self.song), env=self.env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=self.bench.player_log, start_new_session=True,
        )
        self.bench.started.append(self.proc)

    def wait_window(self, timeout=30.0):
        """Seconds from start to the first mapped top-level window of the player's tree."""
        x = self.bench.x
        deadline = self.t0 + timeout
        while True:
            got = x.next_map(min(deadline, time.monotonic() + 0.5))
            if got is None:
                if self.proc.poll() is not None:
                    raise RuntimeError("%s exited (status %s) before showing a window"
                                       % (self.player.name, self.proc.returncode))
                if time.monotonic() >= deadline:
                    raise RuntimeError("%s showed no window in %.0f s"
                                       % (self.player.name, timeout))
                continue
            arrived, window, _ = got
            size = x.geometry(window)
            if not size or min(size) < MIN_WINDOW_SIDE:
                continue
            pid = x.window_pid(window)
            if pid is not None and pid not in process_tree(self.proc.pid):
                continue
            self.window_at = arrived
            self.window = (x.window_name(window), size)
            return arrived - self.t0

    def sleep_until(self, t):
        left = t - time.monotonic()
        if left > 0:
            time.sleep(left)

    def stop(self):
        stop_tree(self.proc)
        stop_tree(self.bus, grace=2.0)
        self.bus.stdout.close()


# ---- the benchmark ------------------------------------------------------------------------------


class Bench:
    def __init__(self, args):
        self.args = args
        self.started = []
        self.xvfb = self.x = None
        self.work = tempfile.mkdtemp(prefix="miravon-bench-player-")
        self.player_log = open(os.path.join(self.work, "players.log"), "w")
        self.qmmp_socket = "/tmp/qmmp.sock.%d" % os.getuid()
        self.qmmp_socket_existed = os.path.exists(self.qmmp_socket)

    def cleanup(self):
        for proc in reversed(self.started):
            if proc.poll() is None:
                stop_tree(proc, grace=2.0)
        if self.x:
            self.x.close()
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        self.player_log.close()
        if not self.qmmp_socket_existed and os.path.exists(self.qmmp_socket):
            os.unlink(self.qmmp_socket)
        if self.args.keep:
            log("kept " + self.work)
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    def check_no_qmmp_running(self):
        # qmmp hands its file to a running copy through a fixed socket; one would spoil the run.
        if not self.qmmp_socket_existed:
            return
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.connect(self.qmmp_socket)
            raise RuntimeError("a qmmp of this user is running (%s); close it first"
                               % self.qmmp_socket)
        except OSError:
            pass
        finally:
            s.close()

    def start_xvfb(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True,
        )
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            line = f.readline().strip()
        if not line.isdigit():
            raise RuntimeError("Xvfb did not report its display")
        self.display = int(line)
        self.x = XWatch(self.display)

    def make_song(self):
        self.song = os.path.join(self.work, "tone-60s.mp3")
        subprocess.run(
            ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "sine=frequency=440:duration=%d" % SONG_S, "-b:a", "128k",
             "-id3v2_version", "3", "-metadata", "title=" + SONG_TITLE,
             "-metadata", "artist=" + SONG_ARTIST, self.song],
            check=True,
        )
        self.song_size = os.path.getsize(self.song)

    def budget_left(self):
        return self.deadline - time.monotonic()

    # -- phases --

    def first_start(self, player):
        """Start in the empty home: nothing written there beforehand."""
        s = Session(self, player)
        try:
            s.start()
            t = s.wait_window()
            log("  %-9s first start: window after %4.0f ms  (%s %dx%d)"
                % (player.name, t * 1000, repr(s.window[0]), *s.window[1]))
            # Let it finish its first-run writing before it is asked to quit.
            time.sleep(2.0)
            return t
        finally:
            s.stop()

    def timed_start(self, player):
        """Start to first window only; the player is closed as soon as the window shows."""
        s = Session(self, player)
        try:
            s.start()
            t = s.wait_window()
            log("  %-9s window after %4.0f ms" % (player.name, t * 1000))
            return t
        finally:
            s.stop()

    def memory_start(self, player):
        s = Session(self, player)
        try:
            s.start()
            t = s.wait_window()
            # Idle CPU, once the start-up work should be over: not a goal, a diagnosis.
            s.sleep_until(s.window_at + IDLE_FROM_S)
            c0, t0 = cpu_ticks(s.proc.pid), time.monotonic()
            s.sleep_until(s.window_at + SETTLE_S)
            mem = memory_kb(s.proc.pid)
            idle = ((cpu_ticks(s.proc.pid) - c0) / CLK_TCK, time.monotonic() - t0)
            log("  %-9s window after %4.0f ms, RSS %6.1f MiB, PSS %6.1f MiB 5 s later"
                " (%d process%s), idle CPU %.1f %%"
                % (player.name, t * 1000, mem["rss"] / 1024, mem["pss"] / 1024,
                   mem["processes"], "" if mem["processes"] == 1 else "es",
                   100 * idle[0] / idle[1]))
            return t, mem, idle
        finally:
            s.stop()

    def playing_run(self, player):
        s = Session(self, player, self.song)
        try:
            s.start()
            t = s.wait_window()
            # The song should be playing from the command line; if it is not after 3 s and the
            # player offers MPRIS, it is asked to play it there.
            opened_by_mpris = False
            s.sleep_until(s.window_at + 3.0)
            if not file_offset(s.proc.pid, self.song):
                st = player.status(s.env)
                if not st or st[0] != "playing":
                    opened_by_mpris = player.open_uri(s.env, self.song)
            s.sleep_until(s.window_at + SETTLE_S)
            # A status query takes up to a second (qmmp starts a second copy of itself to ask):
            # its answer is dated at the middle of the query.
            tb = time.monotonic()
            before = player.status(s.env)
            tb = (tb + time.monotonic()) / 2
            mem = memory_kb(s.proc.pid)
            off0 = file_offset(s.proc.pid, self.song)
            x0 = cpu_ticks(self.xvfb.pid)
            th0 = thread_ticks(s.proc.pid)
            c0, t0 = cpu_ticks(s.proc.pid), time.monotonic()
            time.sleep(PLAY_S)
            c1, t1 = cpu_ticks(s.proc.pid), time.monotonic()
            th1 = thread_ticks(s.proc.pid)
            x1 = cpu_ticks(self.xvfb.pid)
            off1 = file_offset(s.proc.pid, self.song)
            ta = time.monotonic()
            after = player.status(s.env)
            ta = (ta + time.monotonic()) / 2
            alive = s.proc.poll() is None
        finally:
            s.stop()
        r = {
            "start_s": t, "cpu_s": (c1 - c0) / CLK_TCK, "wall_s": t1 - t0,
            "xvfb_cpu_s": (x1 - x0) / CLK_TCK, "mem": mem, "alive": alive,
            "before": before, "after": after, "status_wall_s": ta - tb,
            "off0": off0, "off1": off1, "opened_by_mpris": opened_by_mpris,
            "threads": busiest_threads(th0, th1),
        }
        r["verdict"] = self.judge(r)
        log("  %-9s CPU %.2f s in %.1f s; %s" % (player.name, r["cpu_s"], r["wall_s"],
                                                  r["verdict"]))
        return r

    def judge(self, r):
        """Is the player really playing, at the real-time rate, through the CPU window?"""
        notes, ok = [], False
        if not r["alive"]:
            return "NOT PLAYING: the player exited"
        b, a = r["before"], r["after"]
        if b and a and b[1] is not None and a[1] is not None:
            rate = (a[1] - b[1]) / r["status_wall_s"]
            good = b[0] == a[0] == "playing" and 0.8 <= rate <= 1.2
            ok |= good
            notes.append("own status %s->%s, position %.1f->%.1f s (%.2f s per s)"
                         % (b[0], a[0], b[1], a[1], rate))
        else:
            notes.append("own status unavailable")
        if r["off0"] is not None and r["off1"] is not None:
            per_s = self.song_size / SONG_S
            rate = (r["off1"] - r["off0"]) / per_s / r["wall_s"]
            # Reads come in blocks of up to a few seconds of sound: a loose band.
            good = 0.5 <= rate <= 1.5 and r["off1"] < self.song_size
            ok |= good
            notes.append("file read %.1f->%.1f s of sound (%.2f s per s)"
                         % (r["off0"] / per_s, r["off1"] / per_s, rate))
        else:
            notes.append("song file not open")
        if r["cpu_s"] <= 0:
            ok = False
            notes.append("used no CPU")
        if r["opened_by_mpris"]:
            notes.append("started over MPRIS OpenUri")
        return ("playing: " if ok else "NOT VERIFIED AS PLAYING: ") + "; ".join(notes)

    def run(self):
        args = self.args
        self.deadline = time.monotonic() + args.budget
        self.check_no_qmmp_running()
        self.make_song()
        self.start_xvfb()
        homes = os.path.join(self.work, "homes")
        players = [
            Miravon(os.path.join(homes, "miravon"), args.miravon),
            Audacious(os.path.join(homes, "audacious")),
            Qmmp(os.path.join(homes, "qmmp")),
        ]
        if args.floor:
            players.append(Floor(os.path.join(homes, "floor"), args.floor))
        for p in players:
            os.makedirs(p.home)
        results = {p.name: {"starts": [], "mem": [], "idle": [], "play": []} for p in players}

        def in_turn(i):
            return players[i % len(players) :] + players[: i % len(players)]

        log("first start of each player in its empty home folder")
        for p in players:
            results[p.name]["first"] = self.first_start(p)
            p.make_silent()

        # What the later phases need, so that the start rounds stop in time.
        reserve = (len(players) * args.mem_runs * (SETTLE_S + 2.5)
                   + sum(p.plays for p in players) * args.play_runs * (PLAY_S + 10))
        log("later starts, %d rounds (players in turn), closed at the window" % args.runs)
        for i in range(args.runs):
            if i >= 3 and self.budget_left() < reserve + len(players) * 2.0:
                log("  time budget reached: %d rounds done" % i)
                break
            for p in in_turn(i):
                results[p.name]["starts"].append(self.timed_start(p))

        log("memory 5 s after the window, %d rounds" % args.mem_runs)
        for i in range(args.mem_runs):
            for p in in_turn(i):
                t, mem, idle = self.memory_start(p)
                results[p.name]["starts"].append(t)
                results[p.name]["mem"].append(mem)
                results[p.name]["idle"].append(idle)

        log("playing the 60 s MP3, CPU over %.0f s from 5 s after the window, %d rounds"
            % (PLAY_S, args.play_runs))
        for i in range(args.play_runs):
            for p in in_turn(i):
                if p.plays:
                    results[p.name]["play"].append(self.playing_run(p))

        self.report(players, results)
        return 0 if all(r["verdict"].startswith("playing")
                        for p in players for r in results[p.name]["play"]) else 1

    # -- output --

    def report(self, players, results):
        args = self.args
        names = [p.name for p in players]

        # A player with no figure for a row (the floor plays nothing) shows "-" there.
        def med(values):
            return statistics.median(values) if values else None

        def least(values):
            return min(values) if values else None

        def most(values):
            return max(values) if values else None

        rows = []

        def row(label, values, fmt, ratio=True):
            cells = ["-" if v is None else fmt % v for v in values]
            if ratio:
                m = values[0]
                cells += ["%.2f" % (m / v) if v and m is not None else "-" for v in values[1:]]
            else:
                cells += [""] * (len(values) - 1)
            rows.append([label] + cells)

        starts = [results[n]["starts"] for n in names]
        rss = [[m["rss"] / 1024 for m in results[n]["mem"]] for n in names]
        plays = [results[n]["play"] for n in names]
        cpu = [[r["cpu_s"] for r in p] for p in plays]
        row("start to first window, median (ms)", [med(s) * 1000 for s in starts], "%.0f")
        row("  min (ms)", [least(s) * 1000 for s in starts], "%.0f")
        row("  max (ms)", [most(s) * 1000 for s in starts], "%.0f")
        row("first start in an empty home (ms)", [results[n]["first"] * 1000 for n in names],
            "%.0f")
        row("RSS 5 s after the window, median (MiB)", [med(r) for r in rss], "%.1f")
        row("  min (MiB)", [least(r) for r in rss], "%.1f")
        row("  max (MiB)", [most(r) for r in rss], "%.1f")
        row("PSS 5 s after the window, median (MiB)",
            [med([m["pss"] / 1024 for m in results[n]["mem"]]) for n in names], "%.1f")
        row("  of which anonymous, median (MiB)",
            [med([m["anon"] / 1024 for m in results[n]["mem"]]) for n in names], "%.1f")
        row("idle CPU 2-5 s after the window (% of a core)",
            [100 * sum(i[0] for i in results[n]["idle"]) / sum(i[1] for i in results[n]["idle"])
             for n in names], "%.2f")
        row("CPU playing 20 s, incl. children, median (s)", [med(c) for c in cpu], "%.2f")
        row("  min (s)", [least(c) for c in cpu], "%.2f")
        row("  max (s)", [most(c) for c in cpu], "%.2f")
        row("  median as % of one core",
            [100 * med(c) / PLAY_S if c else None for c in cpu], "%.2f")
        row("RSS while playing, median (MiB)",
            [med([r["mem"]["rss"] / 1024 for r in p]) for p in plays], "%.1f")
        row("PSS while playing, median (MiB)",
            [med([r["mem"]["pss"] / 1024 for r in p]) for p in plays], "%.1f")
        row("Xvfb CPU in those 20 s, median (s, not counted)",
            [med([r["xvfb_cpu_s"] for r in p]) for p in plays], "%.2f", ratio=False)

        header = ["", *names] + ["M/" + n for n in names[1:]]
        widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
        out = []
        out.append("Miravon %s; %s; %s; %d later starts, %d memory and %d playing runs each;"
                   " CPU ticks of %d Hz"
                   % (args.miravon, args.peer_versions, args.machine, len(starts[0]),
                      len(rss[0]), len(cpu[0]), CLK_TCK))
        for r in [header] + rows:
            out.append("  ".join(str(c).ljust(w) if i == 0 else str(c).rjust(w)
                                 for i, (c, w) in enumerate(zip(r, widths))))
        out.append("ratios are Miravon / peer: below 1 means Miravon is faster or smaller")
        out.append("later starts count the memory runs' starts too")
        for n, p in zip(names, plays):
            for i, r in enumerate(p):
                out.append("%s run %d: %s" % (n, i + 1, r["verdict"]))
        out.append("busiest threads while playing, first run (CPU s):")
        for n, p in zip(names, plays):
            if p:
                out.append("  %s: %s" % (n, p[0]["threads"]))
        print("\n".join(out), flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--miravon", required=True, help="the miravon program")
    ap.add_argument("--floor", default="",
                    help="the floor program (a bare Qt window), measured beside the players")
    ap.add_argument("--runs", type=int, default=10,
                    help="rounds of starts closed at the window (at least 3 are done)")
    ap.add_argument("--mem-runs", type=int, default=2,
                    help="rounds of starts kept 5 s for memory and idle CPU")
    ap.add_argument("--play-runs", type=int, default=2, help="rounds of the playing run")
    ap.add_argument("--budget", type=float, default=320.0,
                    help="seconds for the whole run; start rounds stop early to keep it")
    ap.add_argument("--keep", action="store_true", help="keep the work folder (homes, logs)")
    ap.add_argument("--peer-versions", default="", help=argparse.SUPPRESS)
    ap.add_argument("--machine", default="", help=argparse.SUPPRESS)
    args = ap.parse_args()
    args.miravon = os.path.abspath(args.miravon)
    if args.floor:
        args.floor = os.path.abspath(args.floor)
    if args.runs < 3 or args.mem_runs < 1 or args.play_runs < 1:
        ap.error("at least 3 start rounds, 1 memory round and 1 playing round")

    bench = Bench(args)

    def on_signal(signum, _frame):
        log("stopped by signal %d; stopping what was started" % signum)
        raise SystemExit(128 + signum)

    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, on_signal)
    try:
        return bench.run()
    except RuntimeError as e:
        log("error: %s" % e)
        return 2
    finally:
        bench.cleanup()


if __name__ == "__main__":
    sys.exit(main())
