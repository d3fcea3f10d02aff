#!/usr/bin/env python3
"""A visit to a folder of 2,000 camera photos, on screen: our program against the two peer
viewers, in the same run, each pinned to the same two cores.

The folder is `browser_bench --make-camera`'s, as cameras write one: 12 megapixels of 4:3 and
24 of 3:2 in turn, with sensor noise (3.8 and 7.5 MB), every other photo with a 160 x 120 Exif
thumbnail (letterboxed, black bars above and below, for the 3:2 ones); its first 256 files are
copies of their own, the rest hard links. Each round starts every program twice in turn: cold (a
fresh home with empty thumbnail caches, its own and the desktop's shared one, and the folder's
files evicted from the page cache: written back, then given up with posix_fadvise, which needs
no privilege and is checked with mincore) and warm (the same home started again: the second
visit, its thumbnails cached). Each start has a display of its own (Xvfb, 1280 x 1024, an
openbox that maximises every window, a session bus with the desktop portal, the accessibility
bus and dconf already running, as on a desktop). The clock starts just before the program's
process is made, so its start-up counts. The driver takes screenshots of the pane of thumbnails
(XShmGetImage of that rectangle, 5 ms apart, from other cores): the first screen is complete at
the first shot after which the pane never changes again (quiet for --quiet seconds), the top-left
thumbnail at the first after which that cell never changes again. Status bars, progress bars and
scroll bars lie outside the rectangles, so the peers' going on with the folder's other thumbnails
does not count; the final picture of each pane is kept (--shots) to check that every cell is
filled. The program's memory (the resident set of its processes) is read at the end of each run.

    bench/peer_bench.py [--runs 10] [--kinds half] [--programs ours,gthumb,geeqie]
                        [--base BUILD_DIR] [--variant NAME=BUILD_DIR ...] [--cores 6,7]
                        [--service-cores 4,5] [--root DIR] [--shots DIR] [--in-process]

--base also runs the program of another build (before a change: "base") in the same rotation;
--variant does the same under a name of its own (a private build that tries something, e.g.
"still=DIR" for a build whose list does not glide), as often as it is given.
--in-process also runs `browser_bench --camera-only` (the list alone, in the benchmark's
process, without start-up) once a round. Installs the peers with apt-get when missing (run it as
root); the CI never runs it. See bench/README.md.
"""

import argparse
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zlib
from ctypes import POINTER, Structure, byref, c_char_p, c_int, c_uint, c_ulong, c_void_p

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("LUM_BUILD_DIR", os.path.join(REPO, "build"))
SCREEN = (1280, 1024)

# The pane of thumbnails of each program's maximised window on a 1280 x 1024 screen (x, y,
# width, height): the cells only, without the folder's title, the scroll bar and the status
# bar. Measured on screenshots of each; the driver keeps each run's final picture of it.
PANES = {
    "ours": (226, 142, 1024, 842),
    "base": (226, 142, 1024, 842),
    "gthumb": (290, 90, 975, 850),
    "geeqie": (0, 203, 716, 772),
}

# The top-left cell of each pane (x, y, width, height within the pane): its thumbnail and caption.
TOP_LEFT = {
    "ours": (0, 0, 128, 112),
    "base": (0, 0, 128, 112),
    "gthumb": (0, 0, 160, 160),
    "geeqie": (0, 0, 178, 96),
}

OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications>
    <application class="*"><maximized>yes</maximized><decor>no</decor></application>
  </applications>
</openbox_config>
"""

# Services a desktop session has running before anyone opens a viewer.
SESSION_SERVICES = ["org.freedesktop.portal.Desktop", "org.a11y.Bus", "ca.desrt.dconf"]


# ---- screenshots of a rectangle through the MIT shared-memory extension

class XImage(Structure):
    pass


class _XImageFuncs(Structure):
    _fields_ = [("create_image", c_void_p), ("destroy_image", c_void_p), ("get_pixel", c_void_p),
                ("put_pixel", c_void_p), ("sub_image", c_void_p), ("add_pixel", c_void_p)]


XImage._fields_ = [("width", c_int), ("height", c_int), ("xoffset", c_int), ("format", c_int),
                   ("data", c_void_p), ("byte_order", c_int), ("bitmap_unit", c_int),
                   ("bitmap_bit_order", c_int), ("bitmap_pad", c_int), ("depth", c_int),
                   ("bytes_per_line", c_int), ("bits_per_pixel", c_int), ("red_mask", c_ulong),
                   ("green_mask", c_ulong), ("blue_mask", c_ulong), ("obdata", c_void_p),
                   ("f", _XImageFuncs)]


class _ShmSegmentInfo(Structure):
    _fields_ = [("shmseg", c_ulong), ("shmid", c_int), ("shmaddr", c_void_p), ("readOnly", c_int)]


class Grabber:
    """Takes pictures of one rectangle of a display's root window into shared memory."""

    def __init__(self, display, rect):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xext = ctypes.CDLL("libXext.so.6")
        self.libc = ctypes.CDLL(None, use_errno=True)
        x11, xext, libc = self.x11, self.xext, self.libc
        x11.XOpenDisplay.restype = c_void_p
        x11.XOpenDisplay.argtypes = [c_char_p]
        x11.XDefaultRootWindow.restype = c_ulong
        x11.XDefaultRootWindow.argtypes = [c_void_p]
        x11.XDefaultVisual.restype = c_void_p
        x11.XDefaultVisual.argtypes = [c_void_p, c_int]
        x11.XDefaultDepth.argtypes = [c_void_p, c_int]
        x11.XSync.argtypes = [c_void_p, c_int]
        x11.XCloseDisplay.argtypes = [c_void_p]
        xext.XShmCreateImage.restype = POINTER(XImage)
        xext.XShmCreateImage.argtypes = [c_void_p, c_void_p, c_uint, c_int, c_void_p,
                                         POINTER(_ShmSegmentInfo), c_uint, c_uint]
        xext.XShmAttach.argtypes = [c_void_p, POINTER(_ShmSegmentInfo)]
        xext.XShmDetach.argtypes = [c_void_p, POINTER(_ShmSegmentInfo)]
        xext.XShmGetImage.argtypes = [c_void_p, c_ulong, POINTER(XImage), c_int, c_int, c_ulong]
        libc.shmat.restype = c_void_p
        libc.shmat.argtypes = [c_int, c_void_p, c_int]
        libc.shmdt.argtypes = [c_void_p]
        self.display = x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)
        self.root = x11.XDefaultRootWindow(self.display)
        self.x, self.y, w, h = rect
        self.info = _ShmSegmentInfo()
        self.image = xext.XShmCreateImage(self.display, x11.XDefaultVisual(self.display, 0),
                                          x11.XDefaultDepth(self.display, 0), 2, None,
                                          byref(self.info), w, h)
        self.size = self.image.contents.bytes_per_line * h
        self.info.shmid = libc.shmget(0, self.size, 0o1000 | 0o600)  # IPC_PRIVATE, IPC_CREAT
        self.info.shmaddr = libc.shmat(self.info.shmid, None, 0)
        self.image.contents.data = self.info.shmaddr
        xext.XShmAttach(self.display, byref(self.info))
        x11.XSync(self.display, 0)
        libc.shmctl(self.info.shmid, 0, None)  # IPC_RMID: gone once both sides detach
        self.pixels = (ctypes.c_char * self.size).from_address(self.info.shmaddr)

    def grab(self, part=None):
        """The crc of the rectangle's pixels now, and of `part` of it (x, y, width, height within
        the rectangle) when given."""
        self.xext.XShmGetImage(self.display, self.root, self.image, self.x, self.y, 0xFFFFFFFF)
        whole = zlib.crc32(self.pixels)
        if part is None:
            return whole
        x, y, w, h = part
        stride = self.image.contents.bytes_per_line
        crc = 0
        for row in range(y, y + h):
            start = row * stride + x * 4
            crc = zlib.crc32(self.pixels[start:start + w * 4], crc)
        return whole, crc

    def save(self, path):
        """The rectangle as last grabbed, as a PNG (through a PPM and ImageMagick)."""
        im = self.image.contents
        bgrx = bytes(self.pixels)
        rows = []
        for row in range(im.height):
            line = bgrx[row * im.bytes_per_line: row * im.bytes_per_line + im.width * 4]
            rgb = bytearray(im.width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(bytes(rgb))
        ppm = path + ".ppm"
        with open(ppm, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (im.width, im.height))
            f.write(b"".join(rows))
        subprocess.run(["convert", ppm, path], check=False)
        os.unlink(ppm)

    def close(self):
        self.xext.XShmDetach(self.display, byref(self.info))
        self.x11.XSync(self.display, 0)
        self.libc.shmdt(self.info.shmaddr)
        self.x11.XCloseDisplay(self.display)


# ---- set-up

def ensure_tools():
    needed = {"gthumb": "gthumb", "geeqie": "geeqie", "Xvfb": "xvfb", "openbox": "openbox",
              "dbus-daemon": "dbus-daemon", "dbus-send": "dbus-bin", "xdotool": "xdotool",
              "convert": "imagemagick", "import": "imagemagick"}
    missing = sorted({pkg for tool, pkg in needed.items() if not shutil.which(tool)})
    if missing:
        print("peer_bench: installing " + " ".join(missing), flush=True)
        subprocess.run(["apt-get", "update", "-qq"], check=True)
        subprocess.run(["apt-get", "install", "-y", "-qq"] + missing, check=True,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def make_folders(root, kind):
    """The camera folder of that kind of browser_bench --make-camera, made in `root` (kept there):
    its path."""
    bench = os.path.join(BUILD, "bin", "browser_bench")
    script = ('source "%s/scripts/test-env"; "%s" --make-camera "%s" --camera-kind %s; rc=$?; '
              'rm -rf "$LUM_TEST_HOME"; exit $rc') % (REPO, bench, root, kind)
    out = subprocess.run(["bash", "-c", script], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        if re.match(r"^/.*/camera-%s$" % kind, line.strip()):
            return line.strip()
    raise RuntimeError("browser_bench made no camera-%s folder" % kind)


def evict(folder):
    """Drops the folder's files from the page cache, as a card's are before its first visit:
    each written back first (dirty pages stay), then given up. Answers the bytes of them still
    cached afterwards (fincore), 0 when it worked."""
    paths = [e.path for e in os.scandir(folder) if e.is_file()]
    for path in paths:
        fd = os.open(path, os.O_RDONLY)
        try:
            os.fdatasync(fd)
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        finally:
            os.close(fd)
    if not shutil.which("fincore"):
        return 0
    out = subprocess.run(["fincore", "--bytes", "--noheadings", "--raw", "-o", "RES"] + paths,
                         capture_output=True, text=True).stdout
    return sum(int(v) for v in out.split() if v.isdigit())


def resident_kb(group):
    """The resident set of every process of the process group, in KB."""
    total = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                stat = f.read()
            if int(stat[stat.rindex(")") + 2:].split()[2]) != group:
                continue
            with open("/proc/%s/status" % pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except (OSError, ValueError, IndexError):
            continue
    return total


def free_display():
    for n in range(150, 400):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return n
    raise RuntimeError("no free display number")


class Session:
    """A fresh home, a display with a window manager and a session bus, torn down at the end."""

    def __init__(self, base, service_cores, name, home=None):
        self.dir = tempfile.mkdtemp(prefix=name + "-", dir=base)
        # A home given outlives the session: the warm start finds the cold one's caches.
        self.home = home or os.path.join(self.dir, "home")
        self.runtime = os.path.join(self.dir, "run")
        os.makedirs(self.home, exist_ok=True)
        os.makedirs(self.runtime, mode=0o700)
        self.number = free_display()
        self.display = ":%d" % self.number
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("LUM_", "XDG_", "QT_", "DBUS_", "WAYLAND", "GTK_", "GDK_"))}
        self.env.update(HOME=self.home, DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        TMPDIR=os.path.join(self.dir, "tmp"))
        os.makedirs(self.env["TMPDIR"])
        self.pin = ["taskset", "-c", service_cores]
        self.processes = []
        log = open(os.path.join(self.dir, "session.log"), "w")
        self.log = log
        self.processes.append(subprocess.Popen(
            self.pin + ["Xvfb", self.display, "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
            stdout=log, stderr=log, start_new_session=True))
        deadline = time.monotonic() + 20
        while not os.path.exists("/tmp/.X11-unix/X%d" % self.number):
            if time.monotonic() > deadline:
                raise RuntimeError("Xvfb did not start")
            time.sleep(0.05)
        rc = os.path.join(self.dir, "openbox.xml")
        with open(rc, "w") as f:
            f.write(OPENBOX_RC)
        self.processes.append(subprocess.Popen(self.pin + ["openbox", "--config-file", rc], env=self.env,
                                               stdout=log, stderr=log, start_new_session=True))
        bus = subprocess.Popen(self.pin + ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               env=self.env, stdout=subprocess.PIPE, stderr=log, text=True,
                               start_new_session=True)
        self.processes.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        for service in SESSION_SERVICES:
            subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.StartServiceByName",
                            "string:" + service, "uint32:0"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=log, timeout=60)
        # The pointer away from every pane, so that no cell is drawn hovered.
        subprocess.run(["xdotool", "mousemove", "0", str(SCREEN[1] - 1)], env=self.env, stderr=log)
        time.sleep(0.5)

    def close(self):
        for p in reversed(self.processes):
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for p in reversed(self.processes):
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        # The document portal's FUSE mount, when the peer started it.
        doc = os.path.join(self.runtime, "doc")
        if os.path.ismount(doc):
            subprocess.run(["fusermount3", "-uz", doc], stderr=subprocess.DEVNULL)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def geeqie_config(base, service_cores):
    """Geeqie's own configuration file, written by it at its first end, switched to its
    icon view with thumbnails and its file pane as wide as it goes: its default is a
    list without thumbnails beside a large picture."""
    s = Session(base, service_cores, "geeqie-config")
    try:
        p = subprocess.Popen(["geeqie", s.home], env=s.env, stdout=s.log, stderr=s.log,
                             start_new_session=True)
        path = os.path.join(s.home, ".config", "geeqie", "geeqierc.xml")
        deadline = time.monotonic() + 60
        while subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "geeqie"], env=s.env,
                             capture_output=True).returncode != 0:
            if time.monotonic() > deadline:
                raise RuntimeError("geeqie did not show its window")
            time.sleep(0.2)
        time.sleep(1)
        subprocess.run(["xdotool", "mousemove", "640", "500", "click", "1"], env=s.env)
        time.sleep(0.3)
        subprocess.run(["xdotool", "key", "ctrl+q"], env=s.env)
        p.wait(timeout=30)
        with open(path) as f:
            text = f.read()
    finally:
        s.close()
    text = re.sub(r'file_view_type = "\d+"', 'file_view_type = "1"', text)
    text = re.sub(r'show_thumbnails = "\w+"', 'show_thumbnails = "true"', text)
    text = re.sub(r'main_window.hdivider_pos = "\d+"', 'main_window.hdivider_pos = "1000"', text)
    return text


# ---- one measurement

def measure(program, folder, args, base, home, geeqierc, shots, label):
    """One start of the program on a display of its own, in `home`: the times of its first screen
    complete, of its top-left thumbnail and of its first drawing, and its memory."""
    s = Session(base, args.service_cores, program, home)
    grabber = None
    proc = None
    try:
        env = dict(s.env)
        if program in args.builds:
            # A first start shows the user's Pictures folder.
            env["XDG_PICTURES_DIR"] = folder
            command = [os.path.join(args.builds[program], "bin", "lumarchive")]
        elif program == "gthumb":
            command = ["gthumb", folder]
        else:
            config = os.path.join(s.home, ".config", "geeqie")
            os.makedirs(config, exist_ok=True)
            if not os.path.exists(os.path.join(config, "geeqierc.xml")):
                with open(os.path.join(config, "geeqierc.xml"), "w") as f:
                    f.write(geeqierc)
            command = ["geeqie", folder]
        grabber = Grabber(s.display, PANES.get(program, PANES["ours"]))
        blank = grabber.grab()
        load = os.getloadavg()[0]
        samples = []
        start = time.monotonic()
        proc = subprocess.Popen(["taskset", "-c", args.cores] + command, env=env, stdout=s.log,
                                stderr=s.log, start_new_session=True)
        last_change, current = None, (blank, None)
        while True:
            shot = grabber.grab(TOP_LEFT.get(program, TOP_LEFT["ours"]))
            now = time.monotonic() - start
            samples.append((now, shot))
            if shot[0] != current[0]:
                last_change = now
            current = shot
            if last_change is not None and now - last_change >= args.quiet:
                break
            if now > args.timeout:
                break
            time.sleep(0.005)  # leaves the display server mostly to the program
        load_after = os.getloadavg()[0]
        memory = resident_kb(proc.pid) / 1024
        timed_out = samples[-1][0] > args.timeout

        def settled(which):
            # The first shot of the picture that then stayed.
            i = len(samples) - 1
            while i > 0 and samples[i - 1][1][which] == samples[-1][1][which]:
                i -= 1
            return samples[i][0]

        complete = settled(0)
        top_left = settled(1)
        drawn = next((t for t, c in samples if c[0] != blank), None)
        interval = samples[-1][0] / len(samples)  # the time resolution
        if shots:
            grabber.save(os.path.join(shots, label + ".png"))
        return {"complete": complete, "top_left": top_left, "drawn": drawn, "memory": memory,
                "load": load, "load_after": load_after, "interval": interval, "timed_out": timed_out}
    finally:
        if proc:
            try:
                os.killpg(proc.pid, signal.SIGTERM)
                proc.wait(timeout=10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        if grabber:
            grabber.close()
        s.close()


def in_process(args, root, kind):
    """browser_bench's visits to a camera folder of that kind, in its own process (no start-up):
    {"cold": first screen, "warm": first screen}, and the load."""
    bench = os.path.join(BUILD, "bin", "browser_bench")
    script = ('source "%s/scripts/test-env"; taskset -c %s "%s" --camera-only --camera-kind %s --keep "%s/in-process"; '
              'rc=$?; rm -rf "$LUM_TEST_HOME"; exit $rc') % (REPO, args.cores, bench, kind, root)
    load = os.getloadavg()[0]
    out = subprocess.run(["bash", "-c", script], capture_output=True, text=True).stdout
    figures = {}
    for line in out.splitlines():
        m = re.search(r"(first|second) visit,.*?first screen ([\d.]+) s", line)
        if m:
            figures["cold" if m.group(1) == "first" else "warm"] = float(m.group(2))
    return figures, load


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--kinds", default="half", help="of embedded, half, plain")
    parser.add_argument("--programs", default="ours,gthumb,geeqie")
    parser.add_argument("--base", help="the build directory of another build of the program, run as \"base\"")
    parser.add_argument("--variant", action="append", default=[], metavar="NAME=BUILD_DIR",
                        help="another build of the program, run under that name")
    parser.add_argument("--cores", default="6,7", help="the cores every program measured is pinned to")
    parser.add_argument("--service-cores", default="4,5",
                        help="the cores of the displays, window managers, session buses and this driver")
    parser.add_argument("--root", default=os.path.join(tempfile.gettempdir(), "peer_bench"),
                        help="where the camera folders are made and kept")
    parser.add_argument("--shots", help="keep each run's final picture of the pane here")
    parser.add_argument("--quiet", type=float, default=4.0,
                        help="seconds without a change in the pane that end a run")
    parser.add_argument("--timeout", type=float, default=90.0)
    parser.add_argument("--in-process", action="store_true",
                        help="also run browser_bench --camera-only once a round")
    args = parser.parse_args()
    os.sched_setaffinity(0, {int(c) for c in args.service_cores.split(",")})
    ensure_tools()
    if not os.path.exists(os.path.join(BUILD, "bin", "lumarchive")):
        sys.exit("peer_bench: build the program first (scripts/build --target lumarchive browser_bench)")
    kinds = args.kinds.split(",")
    # Our program's builds by the name each runs under.
    args.builds = {"ours": BUILD}
    if args.base:
        args.builds["base"] = args.base
    for variant in args.variant:
        name, _, directory = variant.partition("=")
        if not name or not directory or name in args.builds or name in ("gthumb", "geeqie"):
            sys.exit("peer_bench: --variant wants NAME=BUILD_DIR with a name of its own, not %s" % variant)
        args.builds[name] = directory
    programs = args.programs.split(",") + [name for name in args.builds if name != "ours"]
    for name, directory in args.builds.items():
        if not os.path.exists(os.path.join(directory, "bin", "lumarchive")):
            sys.exit("peer_bench: no bin/lumarchive in %s (%s)" % (directory, name))
    base = tempfile.mkdtemp(prefix="peer_bench-")
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    geeqierc = geeqie_config(base, args.service_cores) if "geeqie" in programs else ""
    print("peer_bench: a visit to 2,000 camera photos, cold then warm, from the program's start, "
          "pinned to cores %s (%s)" % (args.cores, time.strftime("%Y-%m-%d %H:%M")), flush=True)
    results = {}
    try:
        for kind in kinds:
            folder = make_folders(args.root, kind)
            for run in range(args.runs):
                # Interleaved: each round starts with the next program.
                order = programs[run % len(programs):] + programs[:run % len(programs)]
                for program in order:
                    home = tempfile.mkdtemp(prefix=program + "-home-", dir=base)
                    try:
                        for visit in ("cold", "warm"):
                            label = "%s-%s-%d-%s" % (program, kind, run + 1, visit)
                            stayed = evict(folder) if visit == "cold" else 0
                            r = measure(program, folder, args, base, home, geeqierc, args.shots, label)
                            results.setdefault((kind, visit, run), {})[program] = r
                            print("  %-7s %-5s run %2d %s: first screen %.2f s, top-left %.2f s (first drawn %s s)%s, "
                                  "%.0f MB, poll %.0f ms, load %.1f-%.1f%s" % (
                                      program, kind, run + 1, visit, r["complete"], r["top_left"],
                                      "%.2f" % r["drawn"] if r["drawn"] is not None else "-",
                                      " TIMED OUT" if r["timed_out"] else "", r["memory"], r["interval"] * 1000,
                                      r["load"], r["load_after"],
                                      ", %d bytes left cached" % stayed if stayed else ""), flush=True)
                    finally:
                        shutil.rmtree(home, ignore_errors=True)
                if args.in_process:
                    figures, load = in_process(args, args.root, kind)
                    print("  browser_bench (in its process, no start-up) %s run %d: first screen cold %s s, "
                          "warm %s s, load %.1f" % (kind, run + 1, figures.get("cold", "-"),
                                                     figures.get("warm", "-"), load), flush=True)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print("summary (seconds: median, range over the runs; memory median; rounds ours finished first; load range):")
    for kind in kinds:
        for visit in ("cold", "warm"):
            rounds = [results[key] for key in sorted(results) if key[0] == kind and key[1] == visit]
            for program in programs:
                rs = [r[program] for r in rounds if program in r]
                if not rs:
                    continue
                line = "  %-7s %-5s %s:" % (program, kind, visit)
                for what in ("complete", "top_left"):
                    times = sorted(r[what] for r in rs)
                    line += " %s %.2f (%.2f-%.2f)" % ("first screen" if what == "complete" else "top-left",
                                                      median(times), times[0], times[-1])
                    if program != "ours":
                        first = sum(1 for r in rounds if "ours" in r and program in r
                                    and r["ours"][what] < r[program][what])
                        line += " [ours first %d of %d]" % (first, len(rs))
                    line += ","
                loads = [r["load"] for r in rs]
                line += " %.0f MB, load %.1f-%.1f" % (median(r["memory"] for r in rs), min(loads), max(loads))
                print(line)
            # Each other build of ours against the peers, round by round.
            for program in [p for p in programs if p in args.builds and p != "ours"]:
                line = "  %-7s %-5s %s, rounds it finished first:" % (program, kind, visit)
                for peer in [p for p in programs if p not in args.builds]:
                    both = [r for r in rounds if program in r and peer in r]
                    line += " against %s first screen %d, top-left %d of %d;" % (
                        peer, sum(1 for r in both if r[program]["complete"] < r[peer]["complete"]),
                        sum(1 for r in both if r[program]["top_left"] < r[peer]["top_left"]), len(both))
                print(line)


if __name__ == "__main__":
    main()
