"""Words of PDFs as the catalog sees them, for bench/pdf/compare and
bench/pdf/recall: the text in Windows-1252 (pdftotext's text normalised with
NFKC first, so ligatures read as letters; characters the code page lacks become
'?'), split into runs of letters and digits, ASCII letters folded to lower case.
"""
import collections
import os
import subprocess
import time


def words_of_cp1252(data: bytes):
    words, current = [], bytearray()
    for b in data:
        if (48 <= b <= 57) or (65 <= b <= 90) or (97 <= b <= 122) or \
                (b >= 0xC0 and b not in (0xD7, 0xF7)) or b in (0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F):
            current.append(b + 32 if 65 <= b <= 90 else b)
        elif current:
            words.append(bytes(current))
            current = bytearray()
    if current:
        words.append(bytes(current))
    return words


def words_of_utf8(data: bytes, normalize=False):
    text = data.decode("utf-8", "replace")
    if normalize:
        import unicodedata
        text = unicodedata.normalize("NFKC", text)
    return words_of_cp1252(text.encode("cp1252", "replace"))


def reference_words(pdf, timeout=300):
    text = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True,
                          timeout=timeout).stdout
    return words_of_utf8(text, normalize=True)


def second_reference_words(pdf, timeout=300):
    """The words of a second, independent extractor (pdfminer's pdf2txt, from
    Debian's python3-pdfminer), or None when it is missing or fails."""
    try:
        out = subprocess.run(["pdf2txt", "-t", "text", pdf], capture_output=True,
                             timeout=timeout)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if out.returncode != 0:
        return None
    return words_of_utf8(out.stdout, normalize=True)


def kit_words(tool, pdf, timeout=300):
    out = subprocess.run([tool, pdf], capture_output=True, timeout=timeout)
    return words_of_utf8(out.stdout), out.stderr.decode("utf-8", "replace").strip()


def matched(reference, found):
    """Words of reference that found holds, counted with repeats."""
    ref, got = collections.Counter(reference), collections.Counter(found)
    return sum(min(n, got[w]) for w, n in ref.items())


def fair_matched(reference, found, longest_join=16, joins=None):
    """Words of reference that found holds, counted with repeats, where a run
    of adjacent reference words also counts as found when found holds their
    concatenation as one word (the reference split a word the kit kept
    whole: "p" + "hysics" against "physics"). Returns (reference words found,
    kit words accounted for). Each reference occurrence and each kit word is
    used once: a join takes only reference words no plain match took, and a
    kit word no reference word matched; a kit word that glues words the
    reference does not hold side by side stays unaccounted for, against
    precision. joins, a Counter when given, counts the joins made, by the
    kit's word and the reference's parts ("physics = p+hysics").
    """
    ref, got = collections.Counter(reference), collections.Counter(found)
    missed = ref - got          # reference occurrences no kit word matched
    spare = got - ref           # kit words no reference word matched
    plain = sum((ref & got).values())
    if not missed or not spare:
        return plain, plain
    longest = max(len(w) for w in spare)
    joined_ref = joined_kit = 0
    i = 0
    while i < len(reference):
        best = 0
        text = b""
        for n in range(1, min(longest_join, len(reference) - i) + 1):
            text += reference[i + n - 1]
            if len(text) > longest:
                break
            if n >= 2 and spare[text] > 0:
                parts = collections.Counter(reference[i:i + n])
                if all(missed[w] >= k for w, k in parts.items()):
                    best = n
        if best:
            parts = collections.Counter(reference[i:i + best])
            missed.subtract(parts)
            spare[b"".join(reference[i:i + best])] -= 1
            if joins is not None:
                joins[b"".join(reference[i:i + best]) + b" = " +
                      b"+".join(reference[i:i + best])] += 1
            joined_ref += best
            joined_kit += 1
            i += best
        else:
            i += 1
    return plain + joined_ref, plain + joined_kit


def speeds(tool, pdfs):
    """The kit's (one pdf_text --quiet run over all) and pdftotext's (one run
    per file) documents/s and MB/s over pdfs, as (name, docs/s, MB/s) rows."""
    size = sum(os.path.getsize(p) for p in pdfs)
    start = time.monotonic()
    subprocess.run([tool, "--quiet"] + pdfs, capture_output=True)
    kit_seconds = time.monotonic() - start
    start = time.monotonic()
    for pdf in pdfs:
        subprocess.run(["pdftotext", pdf, os.devnull], capture_output=True)
    ref_seconds = time.monotonic() - start
    return [(name, len(pdfs) / seconds, size / seconds / 1e6)
            for name, seconds in (("kit", kit_seconds), ("pdftotext", ref_seconds))]
