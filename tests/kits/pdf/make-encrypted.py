#!/usr/bin/env python3
"""Writes the encrypted fixtures of the PDF kit's tests (see README.md).

Usage: tests/kits/pdf/make-encrypted.py   (from the repository's root; needs
qpdf and pdftotext). Writes a plain two-page PDF of our own text, lets qpdf
encrypt it with the empty user password in each revision the kit reads, and
writes each file's reference words with bench/pdf/compare --words.
"""
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

TEXT = """The keeper of the northern light climbed the tower every evening at dusk.
She wound the clockwork that turned the lens, trimmed the wicks and polished
the brass until it shone like a second lamp. Ships that passed the reef in
winter counted the flashes, three short and one long, and knew their place on
the chart without a word from the shore. In spring the supply boat brought
flour, paraffin, letters and a newspaper already two weeks old. The keeper read
every page twice, first for the news and then for the advertisements, which
told her more about the town than the news ever did: who sold bicycles, who
mended nets, which dentist had moved to the street by the harbour. Summer
nights were short and quiet. Autumn brought gales that shook the gallery rail
and threw spray against the windows of the watch room sixty feet above the
rocks. On the worst night of the year a fishing boat lost its rudder south of
the reef, and the crew fired flares that the keeper saw between two squalls.
She telephoned the lifeboat station, then stayed at the lamp until morning,
keeping the beam steady while the lifeboat searched. All six fishermen came
home. The logbook for that night holds four lines in a careful hand: wind
west, force nine; lamp lit at sixteen forty; flares sighted at two ten;
lifeboat returned with the crew at half past five. Nothing else was written,
because nothing else, she said later, belonged in a logbook.
Years afterwards the light was automated, and the tower stands empty now,
its lens turning by itself above the reef, counted by ships that no longer
know the name of anyone who kept it."""


def literal(line):
    return line.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def plain_pdf():
    lines = TEXT.split("\n")
    pages = [lines[:12], lines[12:]]
    objects = {1: "<< /Type /Catalog /Pages 2 0 R >>",
               2: "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
               5: "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                  "/Encoding /WinAnsiEncoding >>",
               8: "<< /Title (The northern light) /Author (Quorvan tests) >>"}
    for index, page in enumerate(pages):
        content = "BT /F1 11 Tf 14 TL 56 760 Td " + " ".join(
            "(%s) Tj T*" % literal(line) for line in page) + " ET"
        objects[3 + index] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                              "/Resources << /Font << /F1 5 0 R >> >> /Contents %d 0 R >>"
                              % (6 + index))
        objects[6 + index] = "<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)
    out = b"%PDF-1.4\n"
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (number, objects[number].encode("latin-1"))
    xref = len(out)
    out += b"xref\n0 9\n0000000000 65535 f \n"
    for number in range(1, 9):
        out += b"%010d 00000 n \n" % offsets[number]
    out += b"trailer\n<< /Size 9 /Root 1 0 R /Info 8 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    return out


FIXTURES = {
    "encrypted-rc4-40": ["40"],
    "encrypted-rc4-128": ["128", "--use-aes=n"],
    "encrypted-aes-128": ["128", "--use-aes=y", "--", "--object-streams=generate"],
    "encrypted-aes-256": ["256", "--", "--object-streams=generate"],
}


def main():
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "plain.pdf")
        with open(source, "wb") as f:
            f.write(plain_pdf())
        made = os.path.join(work, "made")
        os.mkdir(made)
        for name, options in FIXTURES.items():
            arguments = ["qpdf", "--allow-weak-crypto", "--encrypt", "", "owner"] + options
            if "--" not in options:
                arguments.append("--")
            target = os.path.join(made, name + ".pdf")
            subprocess.run(arguments + [source, target], check=True)
        words = os.path.join(work, "words")
        subprocess.run(["bench/pdf/compare", "--words", words, made], check=True,
                       stdout=subprocess.DEVNULL)
        for name in FIXTURES:
            for suffix, folder in ((".pdf", made), (".words", words)):
                with open(os.path.join(folder, name + suffix), "rb") as f:
                    data = f.read()
                with open(os.path.join(HERE, name + suffix), "wb") as f:
                    f.write(data)


if __name__ == "__main__":
    main()
