"""What the PDF printing tests share: lists that fill one and three pages, the
printout's pages as the tool gives them in text, and readers of what a
printer receives (PDF through poppler's pdfinfo and pdftotext, PostScript's
page comments and its text through ps2pdf, PWG raster pages)."""

import os
import re
import struct
import subprocess
import tempfile

from harness import tool_path
from printout import CHANNELS, real6

KLANT = "radio b.v."
PROJECT = "12m"
FULL_NAME = "vol.km3"
SHORT_NAME = "radio.km3"
# Every channel used: pages of 46, 46 and 36 channel lines.
FULL_CHANNELS = {n: (146.0 + 0.0125 * n, 156.0 + 0.025 * n) for n in range(128)}
FULL_PAGES = 3


def write_lists(directory):
    """The short list (the golden printout's channels) and the full one."""
    for name, channels in ((SHORT_NAME, CHANNELS), (FULL_NAME, FULL_CHANNELS)):
        data = b"".join(real6(channels.get(n, (0, 0))[0]) + real6(channels.get(n, (0, 0))[1])
                        for n in range(128))
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


def datum(date_text):
    """The title bar's " 5/ 3/1994" as --datum takes it."""
    return date_text.replace(" ", "")


def printout_text(list_path, date_text, klant=KLANT, project=PROJECT):
    """The bytes F6 prints for the list, as the tool writes them."""
    done = subprocess.run([tool_path(), "print", list_path, "--klant=" + klant,
                           "--project=" + project, "--datum=" + datum(date_text),
                           "--format=tekst", "-o", "-"],
                          capture_output=True, timeout=60)
    assert done.returncode == 0, done.stderr
    return done.stdout


def pages_of(printout):
    """The printout's pages as lists of lines, the characters of code page
    437 that the tests use decoded."""
    pages = printout.split(b"\f")
    if not pages[-1].strip(b"\r\n"):
        pages.pop()
    return [page.decode("cp437").splitlines() for page in pages]


def words(line):
    """A line with every run of blanks as one blank, none at the ends."""
    return " ".join(line.split())


def significant(lines):
    return [words(line) for line in lines if line.strip()]


def pdf_pages(pdf):
    """(page count, [page size], [text of each page]) of a PDF."""
    with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
        f.write(pdf)
        f.flush()
        info = subprocess.run(["pdfinfo", "-f", "1", "-l", "999", f.name], capture_output=True,
                              text=True, timeout=60)
        assert info.returncode == 0, info.stderr
        count = int(re.search(r"^Pages:\s+(\d+)", info.stdout, re.M).group(1))
        sizes = [(float(w), float(h)) for w, h in
                 re.findall(r"^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+)", info.stdout, re.M)]
        texts = []
        for page in range(1, count + 1):
            text = subprocess.run(["pdftotext", "-layout", "-enc", "UTF-8", "-f", str(page),
                                   "-l", str(page), f.name, "-"],
                                  capture_output=True, text=True, timeout=60)
            assert text.returncode == 0, text.stderr
            texts.append(text.stdout.replace("\f", ""))
        return count, sizes, texts


def pdf_metadata(pdf):
    with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
        f.write(pdf)
        f.flush()
        info = subprocess.run(["pdfinfo", f.name], capture_output=True, text=True, timeout=60)
        return dict(re.findall(r"^(\w+):\s+(.*)$", info.stdout, re.M))


def inked_pixels(pdf, page):
    """The dark pixels of a page rendered at a low resolution."""
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.pdf")
        with open(source, "wb") as f:
            f.write(pdf)
        subprocess.run(["pdftoppm", "-r", "30", "-gray", "-f", str(page), "-l", str(page),
                        source, os.path.join(folder, "page")], check=True, timeout=60)
        image = [name for name in os.listdir(folder) if name.endswith(".pgm")][0]
        with open(os.path.join(folder, image), "rb") as f:
            data = f.read()
        header = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        return sum(1 for b in data[header.end():] if b < 128)


def postscript_as_pdf(data):
    """PostScript made into a PDF by Ghostscript (ps2pdf), as a reader would."""
    with tempfile.TemporaryDirectory() as folder:
        source, target = os.path.join(folder, "in.ps"), os.path.join(folder, "out.pdf")
        with open(source, "wb") as f:
            f.write(data)
        subprocess.run(["ps2pdf", source, target], check=True, capture_output=True, timeout=120)
        with open(target, "rb") as f:
            return f.read()


def postscript_pages(data):
    """The page count a DSC-conforming PostScript document declares by its
    %%Page comments."""
    return len(re.findall(rb"^%%Page: ", data, re.M))


PWG_HEADER = 1796


def pwg_raster_pages(data):
    """The pages of a PWG raster stream, each as (width, height, whether any
    pixel differs from the first): one page is blank when nothing is drawn."""
    assert data[:4] == b"RaS2", data[:16]
    pos = 4
    pages = []
    while pos < len(data):
        header = data[pos:pos + PWG_HEADER]
        pos += PWG_HEADER
        width, height = struct.unpack(">II", header[372:380])
        bits_per_pixel, bytes_per_line = struct.unpack(">II", header[388:396])
        pixel = max(bits_per_pixel // 8, 1)
        drawn = False
        first = None
        y = 0
        while y < height:
            repeat = data[pos] + 1
            pos += 1
            line = bytearray()
            while len(line) < bytes_per_line:
                control = data[pos]
                pos += 1
                if control == 128:  # the rest of the line is white
                    line += b"\xff" * (bytes_per_line - len(line)) if first in (None, 0xFF) \
                        else bytes([first]) * (bytes_per_line - len(line))
                elif control < 128:
                    line += data[pos:pos + pixel] * (control + 1)
                    pos += pixel
                else:
                    count = (257 - control) * pixel
                    line += data[pos:pos + count]
                    pos += count
            if first is None:
                first = line[0]
            if not drawn and line.count(first) != len(line):
                drawn = True
            y += repeat
        pages.append((width, height, drawn))
    return pages
