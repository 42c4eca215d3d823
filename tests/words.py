"""Every text the program writes, as the source has it, stands byte for
byte in the manual page and in the README: the prompt and the result
line's words anywhere, each diagnostic (up to the system's reason) in the
manual page's DIAGNOSTICS list and in the README's table.

    words.py SOURCE MANUAL README
"""
import re
import sys

source, manual, readme = (open(path, encoding="utf-8").read() for path in sys.argv[1:4])
code = re.sub(r"//[^\n]*", "", source)

words = []
for text in re.findall(r'std::printf\("([^"]*)"', code):
    words += [piece for piece in re.split(r"%[-+ #0-9.]*[a-z]", text) if piece.strip()]
diagnostics = ["in2cm: " + text for text in re.findall(r'problem = "([^"]*)"', code)]
for text in re.findall(r'std::fprintf\(stderr, "([^"]*)"', code):
    if not text.startswith("in2cm: %s"):
        diagnostics.append(text.split("%s")[0])

places = {
    "the manual page's DIAGNOSTICS": "\n".join(line for line in manual.splitlines() if line.startswith(".It Li ")),
    "the README's table": "\n".join(line for line in readme.splitlines() if line.startswith("|")),
}
failures = []
if len(words) < 3 or len(diagnostics) < 5:
    failures.append("found only %r and %r in the source" % (words, diagnostics))
for word in words:
    for name, text in (("the manual page", manual), ("the README", readme)):
        if word not in text:
            failures.append("%s lacks %r" % (name, word))
for diagnostic in diagnostics:
    for name, text in places.items():
        if diagnostic not in text:
            failures.append("%s lacks %r" % (name, diagnostic))
for failure in failures:
    print("FAIL words: " + failure)
if not failures:
    print("ok: %d texts and %d diagnostics in both" % (len(words), len(diagnostics)))
sys.exit(1 if failures else 0)
