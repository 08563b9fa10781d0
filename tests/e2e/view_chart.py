#!/usr/bin/env python3
"""qm-view's chart, checked as an XML document and as a picture.

  view_chart.py fixtures DIR       writes two runs of data files into DIR
  view_chart.py check SVG [run2]   checks the chart of both runs (or of run 2)
  view_chart.py render SVG PNG     checks the picture rsvg-convert made of it

The fixtures, as live acquisition writes them (CR LF, "%f" values):
run 1, channels 1, 2 and 5, 3000 readings every 2 s from 12-21-1993
10:00:00 in two files (a roll-over after 1500): channel 1 reads 10.0 but
fails for readings 1000 to 1199, channel 2 reads 20.0 with one reading of
80.0 (reading 2000), channel 5 reads 30.0.  Run 2, one file from 13:00:00,
300 readings of the same channels at 10.0, 20.0 and 30.0, in a file whose
name holds XML's special characters.  Beside them a card read-out file.
"""
import calendar
import struct
import sys
import time
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"
START = calendar.timegm((1993, 12, 21, 10, 0, 0))
RUN2 = calendar.timegm((1993, 12, 21, 13, 0, 0))
RUN2_NAME = "13&00<B>.PRN"
FAILED = "-99999.898438"


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def stamp(t):
    y, mo, d, h, mi, s = time.gmtime(t)[:6]
    return '"%02d-%02d-%04d","%02d:%02d:%02d",' % (mo, d, y, h, mi, s)


def write(path, base, first, count, value):
    """Readings first to first + count - 1, reading i at base + 2 i."""
    with open(path, "w", newline="") as f:
        f.write('"Date","Time",1,2,5,\r\n')
        for i in range(first, first + count):
            f.write(stamp(base + 2 * i) + "".join(v + "," for v in value(i)) + "\r\n")


def run1_values(i):
    return [FAILED if 1000 <= i < 1200 else "10.0", "80.0" if i == 2000 else "20.0", "30.0"]


def fixtures(directory):
    write(directory + "/12211000.PRN", START, 0, 1500, run1_values)
    write(directory + "/12211050.PRN", START, 1500, 1500, run1_values)
    write(directory + "/" + RUN2_NAME, RUN2, 0, 300, lambda i: ["10.0", "20.0", "30.0"])
    with open(directory + "/CARD.PRN", "w", newline="") as f:
        f.write('"0001-0005,3,INTVL,DATA01"\r\n"93/12/21"\r\n"10:35:00"\r\n1,2,5,\r\n')


class Chart:
    def __init__(self, path):
        try:
            self.root = ET.parse(path).getroot()
        except ET.ParseError as e:
            fail("%s is no XML document: %s" % (path, e))
        if self.root.tag != SVG + "svg":
            fail("the root is " + self.root.tag)
        plot = self.find("rect", "plot")
        self.left, self.top = float(plot.get("x")), float(plot.get("y"))
        self.width, self.height = float(plot.get("width")), float(plot.get("height"))
        self.start, self.end = float(plot.get("data-from")), float(plot.get("data-to"))
        self.low, self.high = float(plot.get("data-low")), float(plot.get("data-high"))
        self.colours = {}
        for path in self.root.iter(SVG + "path"):
            if path.get("id", "").startswith("trace-"):
                self.colours[int(path.get("id")[6:])] = path.get("stroke")

    def find(self, tag, ident):
        for e in self.root.iter(SVG + tag):
            if e.get("id") == ident:
                return e
        fail("no %s with id %s" % (tag, ident))

    def texts(self, group):
        return ["".join(t.itertext()) for t in self.find("g", group).iter(SVG + "text")]

    def column(self, t):
        """The pixel column a reading at time t is drawn in."""
        return int(self.left + int((t - self.start) * self.width / (self.end - self.start)))

    def row(self, value):
        return self.top + (self.high - value) * self.height / (self.high - self.low)


def check(path, only_run2):
    chart = Chart(path)
    if chart.root.get("width") != "1200" or chart.root.get("height") != "640":
        fail("size %s x %s" % (chart.root.get("width"), chart.root.get("height")))
    start, end = (RUN2, RUN2 + 598) if only_run2 else (START, RUN2 + 598)
    if (chart.start, chart.end) != (start, end):
        fail("the time axis spans %s to %s, not %s to %s" % (chart.start, chart.end, start, end))
    if sorted(chart.colours) != [1, 2, 5] or len(set(chart.colours.values())) != 3:
        fail("traces and colours: %r" % chart.colours)
    legend = chart.texts("legend")
    if legend != ["1", "2", "5"]:
        fail("legend %r" % legend)
    # Failed readings are gaps, not points at -99999.9; the spike is in.
    if chart.low < 0 or chart.low > 10 or chart.high < (30 if only_run2 else 80):
        fail("value axis %s to %s" % (chart.low, chart.high))
    title = "".join(chart.root.find(SVG + "title").itertext())
    wanted = "12-21-1993 %s to 12-21-1993 13:09:58" % ("13:00:00" if only_run2 else "10:00:00")
    if title != wanted:
        fail("title %r" % title)
    every = "".join(chart.root.itertext())
    if ("files 12211000.PRN to " + RUN2_NAME if not only_run2 else "file " + RUN2_NAME) not in every:
        fail("the files are not named: %r" % every[:400])
    times = chart.texts("time-axis")
    if not times or "12-21-1993" not in times:
        fail("time axis labels %r" % times)
    print("ok (chart %s)" % path)


def pixels(path):
    """RGBA rows of an 8-bit RGB or RGBA PNG, as rsvg-convert writes it."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is no PNG")
    at, idat, width, height, kind = 8, b"", 0, 0, 0
    while at < len(data):
        length, tag = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or kind not in (2, 6) or interlace:
                fail("PNG of depth %d, colour type %d, interlace %d" % (depth, kind, interlace))
        elif tag == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    step = 4 if kind == 6 else 3
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        f, row = line[0], bytearray(line[1:])
        for x in range(stride):
            a = row[x - step] if x >= step else 0
            b = previous[x]
            c = previous[x - step] if x >= step else 0
            if f == 1:
                row[x] = (row[x] + a) & 255
            elif f == 2:
                row[x] = (row[x] + b) & 255
            elif f == 3:
                row[x] = (row[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(row[x:x + 3]) for x in range(0, stride, step)])
        previous = row
    return rows


def render(svg, png):
    chart = Chart(svg)
    rows = pixels(png)
    if len(rows) != 640 or len(rows[0]) != 1200:
        fail("the picture is %d x %d" % (len(rows[0]), len(rows)))
    colour = {n: tuple(int(c[i:i + 2], 16) for i in (1, 3, 5)) for n, c in chart.colours.items()}

    def near(n, x, y, rows_around=1):
        """A pixel of channel n's colour (at least half covered by its line,
        the rest white) in column x, a row or so about y."""
        want = colour[n]
        for yy in range(int(y) - rows_around, int(y) + rows_around + 1):
            if all(abs(a - b) <= (255 - b) / 2 + 12 for a, b in zip(rows[yy][x], want)):
                return True
        return False

    def reading(i):
        return START + 2 * i

    checks = []
    # Each channel where it reads steadily, in both runs.
    for n, value in ((1, 10), (2, 20), (5, 30)):
        for t in (reading(500), reading(2500), RUN2 + 300):
            checks.append(("channel %d at %d" % (n, t), near(n, chart.column(t), chart.row(value)), True))
    # No trace across channel 1's failed readings nor between the runs.
    checks.append(("channel 1 in its gap", near(1, chart.column(reading(1100)), chart.row(10), 2), False))
    for n, value in ((1, 10), (2, 20), (5, 30)):
        t = (reading(2999) + RUN2) // 2
        checks.append(("channel %d between the runs" % n, near(n, chart.column(t), chart.row(value), 2), False))
    # The spike of one reading among 3300 is drawn up to its height.
    spike = chart.column(reading(2000))
    checks.append(("the spike", near(2, spike, chart.row(75)), True))
    checks.append(("beside the spike", near(2, spike + 20, chart.row(75), 2), False))
    wrong = [what for what, got, want in checks if got != want]
    if wrong:
        fail("pixels: " + ", ".join(wrong))
    print("ok (picture %s, %d places)" % (png, len(checks)))


if __name__ == "__main__":
    if sys.argv[1] == "fixtures":
        fixtures(sys.argv[2])
    elif sys.argv[1] == "check":
        check(sys.argv[2], len(sys.argv) > 3)
    elif sys.argv[1] == "render":
        render(sys.argv[2], sys.argv[3])
    else:
        fail("unknown command " + sys.argv[1])
