"""Every text the program writes, as WORDS (tests/words.txt) has it, is
what the source writes, and stands exactly in the manual page and in the
README, and they quote no other.

    words.py WORDS SOURCE MANUAL README CASES DESCRIPTION

The source must write the prompt and the result line with printf, and
each diagnostic with fprintf to stderr, as WORDS's texts (those without
a %s by way of its "in2cm: %s\n" and a `problem`): each that differs is
named with its line in both files.

A quoted piece of output (the manual page's quoted macro arguments and
literal lines, the README's code spans and code blocks, the shell's
commands left out) that holds "inches" must be the prompt, the prompt and
a number typed after it, the result line, or the prompt and the result
line, each perhaps followed by the shell's "$"; a result line's
centimetres are those of its inches, as the program works them out.  Each
diagnostic is an item of the manual page's DIAGNOSTICS list, and a code
span of the README's table; one that ends in the system's reason is
quoted with a reason after it.  Each exit status that the README's table
and the manual page's EXIT STATUS give is the one that the case table
(CASES) wants for that case: success, each diagnostic, and any failure for
those that end in the system's reason, which every failure shares.  The
page's .Nd is the project's DESCRIPTION.  And the digits that both tell
of in prose are the program's: from which count the hundredths may differ
from the exact product, the example of one that does, and from which
count the value is a whole number.
"""
import ast
import re
import struct
import sys

words_path, source_path = sys.argv[1:3]
source, manual, readme, cases = (open(path, encoding="utf-8").read() for path in sys.argv[2:6])
code = re.sub(r"//[^\n]*", "", source)
failures = []

# The words, and each one's line.
words, where = {}, {}
for number, text in enumerate(open(words_path, encoding="utf-8").read().splitlines(), 1):
    found = re.fullmatch(r'([a-z_]+) +("(?:\\.|[^"\\])*")', text)
    if found:
        words[found.group(1)] = ast.literal_eval(found.group(2))
        where[found.group(1)] = "%s:%d" % (words_path, number)
    elif text and not text.startswith("#"):
        sys.exit("FAIL words: %s:%d is not NAME \"TEXT\": [%s]" % (words_path, number, text))
for name in ("prompt", "result"):
    if name not in words:
        sys.exit("FAIL words: %s has no %s" % (words_path, name))


def source_line(pattern):
    """The line of the source where pattern first matches."""
    found = re.search(pattern, source)
    return "%s:%d" % (source_path, source[:found.start()].count("\n") + 1) if found else source_path


def pattern(text):
    """A printf format as a regular expression, each conversion a group: a
    %f's digits after the point as many as its precision asks."""
    out, end = "", 0
    for conversion in re.finditer(r"%[-+ #0-9.]*[a-z]", text):
        out += re.escape(text[end:conversion.start()])
        if conversion.group().endswith("d"):
            out += r"(-?[0-9]+)"
        else:
            precision = re.search(r"\.([0-9]+)", conversion.group())
            out += r"(-?[0-9]+\.[0-9]{%s})" % (precision.group(1) if precision else "6")
        end = conversion.end()
    return out + re.escape(text[end:])


# What the source writes, held to the words.
formats = [ast.literal_eval('"%s"' % text) for text in re.findall(r'\bprintf\("((?:\\.|[^"\\])*)"', code)]
for name, written in zip(("prompt", "result"), formats + [None] * 2):
    if written != words[name]:
        failures.append("%s writes the %s %r, where %s has %r: change one of them"
                        % (source_line(r'\bprintf\("' if written is None else re.escape('printf("')),
                           name, written, where[name], words[name]))
if len(formats) != 2:
    failures.append("%s writes %d texts with printf, want two: the prompt and the result line" % (source_path, len(formats)))
diagnostics = {name: text for name, text in words.items() if name not in ("prompt", "result")}
written = {ast.literal_eval('"%s"' % text) for text in re.findall(r'\bfprintf\(stderr, "((?:\\.|[^"\\])*)"', code)}
if "in2cm: %s\n" in written:
    written.discard("in2cm: %s\n")
    written |= {"in2cm: %s\n" % ast.literal_eval('"%s"' % text)
                for text in re.findall(r'problem = "((?:\\.|[^"\\])*)"', code)}
for name, text in sorted(diagnostics.items()):
    if text not in written:
        failures.append("%s has the diagnostic %r, which %s does not write" % (where[name], text, source_path))
for text in sorted(written - set(diagnostics.values())):
    failures.append("%s writes the diagnostic %r, which %s does not have"
                    % (source_line(re.escape(text.split("%s")[0].replace("in2cm: ", "").rstrip("\n"))), text, words_path))
prompt, result = pattern(words["prompt"]), pattern(words["result"])
centimetre_format = (re.findall(r"%[-+ #0-9.]*f", words["result"]) or
                     sys.exit("FAIL words: the result line %r has no %%f" % words["result"]))[-1]
forms = {
    "the prompt": prompt,
    "the prompt and a number typed": prompt + r"-?[0-9]+",
    "the result line": result,
    "the prompt and the result line": prompt + result,
}

# The diagnostics as the pages quote them: one line, without its end; one
# that ends in the system's reason, up to it.
fixed = [text.rstrip("\n") for text in diagnostics.values() if "%s" not in text]
reasoned = [text.split("%s")[0] for text in diagnostics.values() if "%s" in text]
if len(fixed) < 3 or len(reasoned) < 2:
    sys.exit("FAIL words: %s has only %r and %r" % (words_path, fixed, reasoned))


def centimetres(inches):
    """What the program prints: the double product narrowed to float, with
    the result line's own conversion."""
    return centimetre_format % struct.unpack("f", struct.pack("f", inches * 2.54))[0]


def check_output(place, samples):
    seen = set()
    for sample in samples:
        if "inches" not in sample:
            continue
        text = sample[:-1] if sample.endswith("$") else sample
        for name, form in forms.items():
            match = re.fullmatch(form, text)
            if match:
                seen.add(name)
                if form.endswith(result):
                    inches, printed = match.groups()[-2:]
                    if centimetres(int(inches)) != printed:
                        failures.append("%s quotes [%s], but %s inches print as %s"
                                        % (place, sample, inches, centimetres(int(inches))))
                break
        else:
            failures.append("%s quotes [%s], which is not what the program writes" % (place, sample))
    for name in ("prompt", "result line"):
        if not any(name in form for form in seen):
            failures.append("%s does not quote %s" % (place, name))


# What the pages show of a session, and their sums: faults of their own,
# not of the words.
sessions = []


def check_dialogue(place, block):
    """A session in a literal block: after "$ in2cm", the prompt and the
    number typed, then that number's result line; after "$ echo N | in2cm",
    the prompt and N's result line on one line (each perhaps followed by
    the shell's "$")."""
    lines = block.splitlines()
    for i, line in enumerate(lines):
        command = line[2:].strip() if line.startswith("$ ") else None
        if command is None:
            continue
        after = [text[:-1] if text.endswith("$") else text for text in lines[i + 1:i + 3]]
        piped = re.fullmatch(r"echo (-?[0-9]+) \| in2cm", command)
        if command == "in2cm":
            typed = re.fullmatch(prompt + r"(-?[0-9]+)", after[0]) if after else None
            want = None if typed is None else expected_line(int(typed.group(1)))
            if typed is None or len(after) < 2 or after[1] != want:
                sessions.append("%s shows [%s] answered by [%s], want the prompt, a number typed, and that number's"
                                " result line" % (place, line, " / ".join(after)))
        elif piped:
            want = words["prompt"] + expected_line(int(piped.group(1)))
            if not after or after[0] != want:
                sessions.append("%s shows [%s] answered by [%s], want [%s]" % (place, line, after[0] if after else "", want))
        elif "in2cm" in command.split():
            sessions.append("%s shows the command [%s], whose answer no check knows" % (place, line))


def expected_line(inches):
    """The result line that the program writes for INCHES."""
    return words["result"].replace("%d", str(inches), 1).replace(centimetre_format, centimetres(inches), 1)


# The manual page.
quoted = [piece for line in manual.splitlines() if re.match(r"\.(Dq|Ql|Li|It)\b", line)
          for piece in re.findall(r'"([^"]*)"', line)]
literal = [line for block in re.findall(r"^\.Bd -literal[^\n]*\n(.*?)^\.Ed", manual, re.M | re.S)
           for line in block.splitlines() if not line.startswith("$ ")]
check_output("the manual page", quoted + literal)
for block in re.findall(r"^\.Bd -literal[^\n]*\n(.*?)^\.Ed", manual, re.M | re.S):
    check_dialogue("the manual page", block)
items = set(re.findall(r"^\.It Li (.*)$", manual, re.M))
want = {'"%s"' % text for text in fixed} | {'"%s" Ns Ar reason' % text for text in reasoned}
for item in sorted(want - items):
    failures.append("the manual page's DIAGNOSTICS lack [.It Li %s]" % item)
for item in sorted(items - want):
    failures.append("the manual page's DIAGNOSTICS have [.It Li %s], which the program does not write" % item)

# The README.
blocks = re.findall(r"^ *```[^\n]*\n(.*?)^ *```", readme, re.M | re.S)
prose = re.sub(r"^ *```[^\n]*\n.*?^ *```", "", readme, flags=re.M | re.S)
spans = [re.sub(r" *\n *", " ", span) for span in re.findall(r"`((?:[^`\n]|\n(?!\n))+)`", prose)]
lines = [line.strip() for block in blocks for line in block.splitlines() if not line.strip().startswith("$ ")]
check_output("the README", spans + lines)
for block in blocks:
    check_dialogue("the README", block)
table = [span for line in prose.splitlines() if line.startswith("|")
         for span in re.findall(r"`([^`]+)`", line.split("|")[-2] if line.count("|") > 2 else "")]
reason = r"[A-Z][A-Za-z/ ]*[a-z]"
for text in fixed:
    if text not in table:
        failures.append("the README's table lacks [%s]" % text)
for text in reasoned:
    if not any(re.fullmatch(re.escape(text) + reason, span) for span in table):
        failures.append("the README's table lacks [%sREASON]" % text)
for span in spans:
    if span.startswith("in2cm: ") and span not in fixed and \
            not any(re.fullmatch(re.escape(text) + reason, span) for text in reasoned):
        failures.append("the README quotes [%s], which the program does not write" % span)

# Exit statuses: the case table's, for success and for each diagnostic it
# names (its diagnostic column names a line of WORDS).
rows = re.findall(r'^\S+\s+"(?:[^"\\]|\\.)*"\s+-?[0-9]+\s+-?[0-9.]+\s+([0-9]+)\s+(-|[a-z_]+)(?=\s|$)', cases, re.M)
if len(rows) < 10:
    sys.exit("FAIL words: found only %d cases in the case table" % len(rows))
for status, name in rows:
    if name != "-" and name not in diagnostics:
        sys.exit("FAIL words: the case table names the diagnostic %s, which %s lacks" % (name, words_path))
success = {int(status) for status, name in rows if name == "-"}
failing = {int(status) for status, name in rows if name != "-"}


def statuses(diagnostic):
    """What the case table wants of a run that writes this diagnostic: None
    for success, "" for any failure."""
    if diagnostic is None:
        return success
    if diagnostic == "" or any(diagnostic.startswith(text) for text in reasoned):
        return failing
    return {int(status) for status, name in rows if name != "-" and diagnostics[name].rstrip("\n") == diagnostic}


def exit_status(place, said, diagnostic):
    want = statuses(diagnostic)
    what = "success" if diagnostic is None else diagnostic or "a failure"
    if len(want) != 1:
        failures.append("%s gives status %s for %s, for which the case table wants %s"
                        % (place, said, what, sorted(want) or "no case"))
    elif int(said) not in want:
        failures.append("%s gives status %s for %s, but the case table wants %d" % (place, said, what, min(want)))


for line in prose.splitlines():
    cells = [cell.strip() for cell in re.split(r"(?<!\\)\|", line)[1:-1]]
    if len(cells) == 4 and re.fullmatch(r"[0-9]+", cells[0]):
        named = re.findall(r"`(in2cm: [^`]*)`", cells[3]) or [None]
        for diagnostic in named:
            exit_status("the README's table", cells[0], diagnostic)
for diagnostic, said in re.findall(r"`(in2cm: [^`]*)`[^.|`]*?\bstatus ([0-9]+)", re.sub(r"\s+", " ", prose)):
    exit_status("the README", said, diagnostic)
section = re.search(r"^\.Sh EXIT STATUS\n(.*?)^\.Sh ", manual, re.M | re.S)
said = re.findall(r"\b([0-9]+) when\b", section.group(1) if section else "")
if len(said) != 2:
    failures.append("the manual page's EXIT STATUS gives [%s], want one status for success and one for failure"
                    % " ".join(said))
else:
    exit_status("the manual page's EXIT STATUS", said[0], None)
    exit_status("the manual page's EXIT STATUS", said[1], "")

# The digits that both tell of in prose: from which count the printed
# hundredths may differ from the exact product's (the least magnitude at
# which they do), a count at which they do, and from which count the
# value is a whole number (every count from it on, none before).
def exact(inches):
    hundredths = abs(inches) * 254
    return "%s%d.%02d" % ("-" if inches < 0 else "", hundredths // 100, hundredths % 100)


def single(inches):
    return struct.unpack("f", struct.pack("f", inches * 2.54))[0]


first_differing = next(k for k in range(1 << 22) if centimetres(k) != exact(k))
first_whole = next(k for k in range(1 << 22) if single(k) >= 1 << 23)
if single(first_whole - 1) == int(single(first_whole - 1)):
    sys.exit("FAIL words: %d inches are whole before the float's spacing is 1" % (first_whole - 1))
claims = {
    "the README": (re.sub(r"\s+", " ", prose),
                   r"from ([0-9]+) inches on they may differ", r"\(([0-9]+) gives ([0-9.]+), not ([0-9.]+)\)",
                   r"from ([0-9]+) inches on the value is a whole number"),
    "the manual page": (re.sub(r"\s+", " ", manual),
                        r"From ([0-9]+) inches on they may differ", r"([0-9]+) inches give ([0-9.]+), where the exact"
                        r" product is ([0-9.]+)\.", r"From ([0-9]+) inches on the value is a whole number"),
}
for place, (text, differ, example, whole) in claims.items():
    found = [re.findall(pattern, text) for pattern in (differ, example, whole)]
    if not all(len(f) == 1 for f in found):
        failures.append("%s does not say once each [%s], [%s] and [%s]" % (place, differ, example, whole))
        continue
    (said_differ,), ((inches, printed, product),), (said_whole,) = found
    if int(said_differ) != first_differing:
        failures.append("%s says the hundredths may differ from %s inches on, but they first do at %d"
                        % (place, said_differ, first_differing))
    if centimetres(int(inches)) != printed or exact(int(inches)) != product or printed == product:
        failures.append("%s says %s inches give %s, the exact product %s; they give %s, the exact product %s"
                        % (place, inches, printed, product, centimetres(int(inches)), exact(int(inches))))
    if int(said_whole) != first_whole:
        failures.append("%s says the value is whole from %s inches on, but that is from %d on"
                        % (place, said_whole, first_whole))

# The page's one-line description is the project's, begun in lower case
# as mdoc's .Nd is.
description = sys.argv[6]
nd = re.search(r"^\.Nd (.*)$", manual, re.M)
if not nd or nd.group(1) != description[:1].lower() + description[1:]:
    failures.append("the manual page's .Nd is [%s], the project's description [%s]"
                    % (nd.group(1) if nd else "", description))

# Sums in the prose: "141 (128 + 13, the signal's number)".
for place, text in (("the README", readme), ("the manual page", manual)):
    for total, first, second in re.findall(r"\b([0-9]+) \(([0-9]+) \+ ([0-9]+)\b", re.sub(r"\s+", " ", text)):
        if int(first) + int(second) != int(total):
            sessions.append("%s says %s (%s + %s), but %s + %s is %d" % (place, total, first, second, first, second,
                                                                         int(first) + int(second)))
for failure in sessions:
    print("FAIL words: " + failure)
for failure in failures:
    print("FAIL words: " + failure)
if failures:
    print("FAIL words: the program's words stand in %s, %s, %s and %s, and nowhere else: a change goes to all four"
          % (source_path, words_path, sys.argv[4], sys.argv[3]))
else:
    print("ok: the prompt, the result line and %d diagnostics, exactly, in both, and the sessions and sums they show"
          % (len(fixed) + len(reasoned)))
sys.exit(1 if failures or sessions else 0)
