"""Mutation check of src/in2cm.cpp: makes every mutant of the program that
one small change gives, and runs the checks that decide each, stopping at
the first that fails.  Every mutant must be killed, or be listed in
equivalent.txt with the reason why no input can tell it from the program.

The changes: each relational operator replaced by the others, && and ||
swapped, each ! and unary minus removed, each integer and character
constant moved by one and set to 0, each arithmetic and shift operator
swapped, each statement that calls the C library deleted and each such
call in a condition made 0, each condition of if, while and for forced
true and false, and the arms of each ?: swapped.  Comments, strings and
directives are left alone, but for the bodies of #define.

The mutants are built as one program, a schema: each mutant of main's
body is a copy of that body, each mutant of a macro an arm of a ?: in its
body, and IN2CM_MUTANT picks one at run time (none, the program itself).
So one tree builds it, the others take the files its build wrote, and a
mutant costs only the checks that decide it.  A mutant that the compiler
refuses (asked with -fsyntax-only of all the mutants of main's body at
once, then of each suspect and each other mutant alone) is killed by the
build and left out.  Linux mutants are built like the test build, without
warnings as errors and with UndefinedBehaviorSanitizer, and decided by
in2cm-verify --streams 3 --bytes 1, the model tests, the refused i386
builds (of the mutant's own source), the case table (every case in one run
of its runner, not one a group as ctest runs them) and the stream tests, in
that order.  Mutants in the Windows branch are built
with MinGW-w64 and decided by the stream tests and the case table under
wine.

Verdicts.  Every tree first runs every check on the unmutated program in
the schema it has just built; if one fails there, nothing it says of a
mutant could be trusted, and the tool stops with status 2.  A mutant is
killed when a check fails on it or it does not build; a check that runs
out of time on it is a kill too, as the unmutated program passed it in a
tenth of the time allowed (which is at least a second), and is counted
apart; as a crowded machine can starve a check, each such mutant is
decided once more after the others, and that verdict holds.  A check that could not run (a fixture's set-up failed, a test
could not start) is an error, not a kill.  A Windows tree's wine server,
and all it started, is ended after every check, so that no check meets
what an earlier one left.

    python3 mutate/mutate.py [--jobs N] [--list] [--only TEXT] [--platform P]

--jobs N (default: one a processor it may run on) makes N trees under build/mutate for
the Linux mutants and N for the Windows ones (as many as there are
mutants, where that is fewer); the two platforms run at once, each
compiling and deciding N mutants at a time.  --list prints the mutants and
builds nothing; --only keeps those whose line or change contains TEXT, and
leaves out the self-test; --platform (linux or windows, and may be given
twice) keeps that platform's mutants and its part of the self-test.

Before anything else, the tool counts its mutants of mutate/census.cpp, a
file that holds each kind of code it changes, against the counts written
there by hand, line by line, and stops with status 1 where they differ: a
kind of change that it stopped making would otherwise leave fewer mutants,
all killed.

The self-test shows that a verdict can go either way.  In each platform's
trees, after its mutants, with the time limits of their baselines: in the
Linux trees only, a mutant that one stream test alone kills must survive
once that test is left out (decided again in the program just built, with
ctest told to leave the test out); and a no-op put into each platform's
branch (a negation whose value is thrown away) and called from main must
leave each of its mutants alive.

It prints "N mutants, K killed (T timed out), E equivalent, S survived, X
errors", each survivor in full, and what the self-test found.  Exits 0
when every mutant is killed or listed and the self-test holds, 1 when one
survives, when the census differs, when a listed mutant is killed, when
the list names a mutant that no longer exists or when the self-test
fails, 2 when the tool cannot decide (an error, a baseline that fails).  See HACKING.md for how to judge
a survivor.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = "src/in2cm.cpp"
EQUIVALENT = os.path.join(TOP, "mutate", "equivalent.txt")

RELATIONAL = ["<", "<=", ">", ">=", "==", "!="]
ARITHMETIC = ["+", "-", "*", "/", "%"]
SHIFT = {"<<": ">>", ">>": "<<"}
CASTS = ("static_cast", "reinterpret_cast", "const_cast", "dynamic_cast")
TYPES = ("char", "int", "void", "const", "auto", "bool", "float", "double", "unsigned", "long", "FILE")
# Library calls whose statement is deleted, or which stand for success (0)
# inside a condition.
CALL = re.compile(r"\b(?:IN2CM_[A-Z_]+|(?!(?:if|while|for|switch|return|sizeof|main)\b)[a-z_]\w*)\s*\(")
TOKEN = re.compile(r"""
    (?P<char>'(?:\\.|[^'\\])')
  | (?P<number>\d[\w.]*)
  | (?P<name>[A-Za-z_]\w*(?:::\w+)*)
  | (?P<op><<=|>>=|<<|>>|<=|>=|==|!=|&&|\|\||\+\+|--|->|[-+*/%<>=!?:;,(){}\[\]&|^~.])
""", re.VERBOSE)


class Mutant:
    def __init__(self, start, end, text, change, source):
        self.start, self.end, self.text, self.change = start, end, text, change
        self.line = source.count("\n", 0, start) + 1
        self.code = " ".join(source.splitlines()[self.line - 1].split())
        self.platform = "linux"
        self.key = ""

    def apply(self, source):
        return source[:self.start] + self.text + source[self.end:]


def code_mask(source):
    """The source with comments, string literals and preprocessor lines
    other than a #define's body blanked out, so that only code is mutated;
    also where the Windows branch lies."""
    out = list(source)
    i, n = 0, len(source)
    while i < n:
        if source.startswith("//", i):
            j = source.find("\n", i)
            j = n if j < 0 else j
        elif source.startswith("/*", i):
            j = source.find("*/", i) + 2
        elif source[i] == '"':
            j = i + 1
            while source[j] != '"':
                j += 2 if source[j] == "\\" else 1
            j += 1
        elif source[i] == "'":
            # A character constant stays: it is a constant to mutate.
            j = i + 1
            while source[j] != "'":
                j += 2 if source[j] == "\\" else 1
            i = j + 1
            continue
        else:
            i += 1
            continue
        for k in range(i, j):
            if out[k] != "\n":
                out[k] = " "
        i = j
    lines = "".join(out).split("\n")
    # depth counts the conditionals open inside the Windows branch.
    masked, windows, in_windows, depth = [], [], False, 0
    for text in lines:
        stripped = text.strip()
        directive = re.match(r"#\s*(\w+)", stripped)
        if directive:
            word = directive.group(1)
            if word == "ifdef" and stripped.endswith("_WIN32") and not in_windows:
                in_windows, depth = True, 0
            elif in_windows and word.startswith("if"):
                depth += 1
            elif in_windows and word == "endif" and depth > 0:
                depth -= 1
            elif in_windows and word in ("else", "elif", "endif") and depth == 0:
                in_windows = False
            body = re.match(r"(\s*#\s*define\s+\w+(?:\([^)]*\))?)", text)
            if word == "define" and body:
                text = " " * len(body.group(1)) + text[len(body.group(1)):]
            else:
                text = " " * len(text)
        masked.append(text)
        windows.append(in_windows)
    return "\n".join(masked), windows


def tokens(masked):
    return [(m.lastgroup, m.group(), m.start(), m.end()) for m in TOKEN.finditer(masked)]


def matching(toks, i, opening, closing):
    """The index of the token that closes the bracket at toks[i]."""
    depth = 0
    for j in range(i, len(toks)):
        if toks[j][1] == opening:
            depth += 1
        elif toks[j][1] == closing:
            depth -= 1
            if depth == 0:
                return j
    raise ValueError("unbalanced %s at %d" % (opening, toks[i][2]))


def scan(toks, i, stops):
    """The index of the first token from toks[i] on that is one of stops
    outside any bracket opened after i."""
    depth = 0
    for j in range(i, len(toks)):
        t = toks[j][1]
        if depth == 0 and t in stops:
            return j
        depth += t in ("(", "[", "{")
        depth -= t in (")", "]", "}")
    raise ValueError("no %s after %d" % (stops, toks[i][2]))


def is_unary(toks, i):
    prev = toks[i - 1][1] if i > 0 else "("
    return prev in ("(", "[", ",", "=", "?", ":", "return", ";", "{", "}") or (
        toks[i - 1][0] == "op" and prev not in (")", "]"))


def constant_values(kind, text):
    """The constants that one change makes of this one: one more, one less,
    and zero."""
    if kind == "char":
        inner = text[1:-1]
        escapes = {"\\t": 9, "\\n": 10, "\\v": 11, "\\f": 12, "\\r": 13, "\\0": 0, "\\\\": 92, "\\'": 39}
        value = escapes[inner] if inner in escapes else ord(inner)
        results = []
        for v in (value + 1, value - 1, 0):
            if v != value and 0 <= v < 128:
                results.append("'\\x%02x'" % v if v < 32 or v in (39, 92, 127) else "'%s'" % chr(v))
        return list(dict.fromkeys(results))
    match = re.fullmatch(r"(\d+)([uUlL]*)", text)
    if not match:
        return []  # floating point: not mutated
    value, suffix = int(match.group(1)), match.group(2)
    return [str(v) + suffix for v in dict.fromkeys((value + 1, value - 1, 0)) if v != value]


def mutants(source):
    masked, windows = code_mask(source)
    toks = tokens(masked)
    found = []

    def add(start, end, text, change):
        found.append(Mutant(start, end, text, change, source))

    # Template brackets of casts are not operators.
    angle = set()
    for i, (kind, text, start, end) in enumerate(toks):
        if text in CASTS and i + 1 < len(toks) and toks[i + 1][1] == "<":
            angle.add(i + 1)
            angle.add(matching(toks, i + 1, "<", ">"))

    for i, (kind, text, start, end) in enumerate(toks):
        if i in angle:
            continue
        if kind == "op" and text in RELATIONAL:
            for other in RELATIONAL:
                if other != text:
                    add(start, end, other, "%s -> %s" % (text, other))
        elif kind == "op" and text in ("&&", "||"):
            add(start, end, "||" if text == "&&" else "&&", "%s -> %s" % (text, "||" if text == "&&" else "&&"))
        elif kind == "op" and text == "!":
            add(start, end, "", "! removed")
        elif kind == "op" and text in SHIFT:
            add(start, end, SHIFT[text], "%s -> %s" % (text, SHIFT[text]))
        elif kind == "op" and text in ARITHMETIC:
            if text in "+-" and is_unary(toks, i):
                add(start, end, "", "unary %s removed" % text)
            elif not (text == "*" and (is_unary(toks, i) or toks[i - 1][1] in TYPES)):
                for other in ARITHMETIC:
                    if other != text:
                        add(start, end, other, "%s -> %s" % (text, other))
        elif kind in ("number", "char") and not source[:start].rstrip().endswith("(void)"):
            for value in constant_values(kind, text):
                add(start, end, value, "%s -> %s" % (text, value))

    # Conditions of if, while and for, forced either way.
    for i, (kind, text, start, end) in enumerate(toks):
        if text not in ("if", "while", "for") or i + 1 >= len(toks) or toks[i + 1][1] != "(":
            continue
        close = matching(toks, i + 1, "(", ")")
        first, last = i + 2, close - 1
        if text == "for":
            semis = [j for j in range(i + 2, close) if toks[j][1] == ";"]
            first, last = semis[0] + 1, semis[1] - 1
        if first > last:
            continue
        for value in ("true", "false"):
            add(toks[first][2], toks[last][3], value, "%s condition -> %s" % (text, value))

    # Conditional expressions: their two arms swapped.
    for i, (kind, text, start, end) in enumerate(toks):
        if text != "?":
            continue
        colon = scan(toks, i + 1, (":",))
        stop = scan(toks, colon + 1, (";", ")", ",", "]", "}"))
        yes = source[toks[i + 1][2]:toks[colon - 1][3]]
        no = source[toks[colon + 1][2]:toks[stop - 1][3]]
        add(toks[i + 1][2], toks[stop - 1][3], no + " : " + yes, "arms of ?: swapped")

    # Statements that call the C library, deleted; inside a condition, the
    # call stands for success.
    line_start = 0
    for mask in masked.split("\n"):
        at, line_start = line_start, line_start + len(mask) + 1
        statement = re.fullmatch(r"\s*((?:\w+\s*=\s*)?%s.*\)\s*;)\s*" % CALL.pattern, mask)
        if statement and not mask.lstrip().startswith(("return", "static_assert")):
            add(at + statement.start(1), at + statement.end(1), ";", "statement deleted")
            continue
        for call in CALL.finditer(mask):
            if not re.search(r"\b(if|while)\s*\(", mask[:call.start()]) or call.group().startswith("IN2CM_"):
                continue
            open_at = at + call.end() - 1
            i = next(k for k, t in enumerate(toks) if t[2] == open_at)
            close = matching(toks, i, "(", ")")
            if re.search(r"\bif\s*\(\s*$", mask[:call.start()]) and toks[close + 1][1] == ")":
                continue  # the whole condition: forced false above
            add(at + call.start(), toks[close][3], "0", "call %s...) -> 0" % call.group())

    # Where the Windows branch lies, and a key for each that the list of
    # equivalents can name: the line's code, the change, and which mutant
    # of that code and change it is, counted from the top.
    seen = {}
    for m in found:
        m.platform = "windows" if windows[m.line - 1] else "linux"
        base = "%s | %s" % (m.code, m.change)
        seen[base] = seen.get(base, 0) + 1
        m.key = base if seen[base] == 1 else "%s #%d" % (base, seen[base])
    return found


def kind(change):
    """The kind of change that a mutant's change text names."""
    if change.endswith(("condition -> true", "condition -> false")):
        return "condition"
    if change.startswith("call "):
        return "call"
    fixed = {"arms of ?: swapped": "ternary", "statement deleted": "statement", "! removed": "not"}
    if change in fixed:
        return fixed[change]
    if change.startswith("unary "):
        return "unary"
    before = change.split(" -> ")[0]
    if before in RELATIONAL:
        return "relational"
    if before in ("&&", "||"):
        return "logical"
    if before in SHIFT:
        return "shift"
    return "arithmetic" if before in ARITHMETIC else "constant"


def census():
    """The mutants of census.cpp, by line, kind and platform, against the
    counts that its comments give: what is wrong, one line each."""
    path = os.path.join(TOP, "mutate", "census.cpp")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    made = {}
    for m in mutants(text):
        key = (m.line, m.platform)
        made.setdefault(key, {})
        made[key][kind(m.change)] = made[key].get(kind(m.change), 0) + 1
    wanted = {}
    for number, line in enumerate(text.splitlines(), 1):
        said = re.search(r"// census\((\w+)\): (.*)$", line)
        if said:
            wanted[(number, said.group(1))] = {k: int(n) for k, n in
                                               (part.split() for part in said.group(2).split(", "))}
    return ["census.cpp:%d (%s): made %s, counted %s" % (key + (made.get(key, {}), wanted.get(key, {})))
            for key in sorted(set(made) | set(wanted)) if made.get(key) != wanted.get(key)]


def main_body(source):
    """main's match in the source, and where its body starts and ends."""
    main = re.search(r"^int main\(\)\s*\{", source, re.M)
    close = source.rindex("}")
    if not main or source[close + 1:].strip():
        cannot("schema: the source does not end in int main() { ... }")
    return main, main.end(), close


def in_main(source, m):
    _, body_start, close = main_body(source)
    return body_start <= m.start and m.end <= close


def schema(source, chosen):
    """One program that holds the source and each chosen mutant, and runs
    the one that IN2CM_MUTANT names (the source itself when it names
    none): each mutant of main's body gets a copy of that body, each
    mutant of a macro an arm of a ?: in its body, and a mutant elsewhere
    (a static_assert) changes nothing that runs.  So the trees build once
    and a mutant costs only the checks that decide it."""
    main, body_start, close = main_body(source)
    macros = [(d.start(1), d.end(1)) for d in re.finditer(r"^#define \w+(?:\([^)]*\))? ((?:[^\n]*\\\n)*[^\n]*)$",
                                                         source, re.M)]
    bodies, arms = [(0, source[body_start:close])], {span: [] for span in macros}
    for m in chosen:
        if in_main(source, m):
            bodies.append((m.id, m.apply(source)[body_start:close + len(m.text) - (m.end - m.start)]))
            continue
        for a, b in macros:
            if a <= m.start and m.end <= b:
                mutated = source[a:m.start] + m.text + source[m.end:b]
                arms[(a, b)].append("in2cm_mutant == %d ? (%s) :" % (m.id, mutated.replace("\\\n", " ")))
    prefix, at = [], 0
    for (a, b), mine in sorted(arms.items()):
        prefix.append(source[at:a])
        prefix.append("(%s (%s))" % (" ".join(mine), source[a:b].replace("\\\n", " ")) if mine else source[a:b])
        at = b
    prefix.append(source[at:main.start()])
    out = ["#include <cstdlib>\nstatic int in2cm_mutant;\n"] + prefix
    for k, body in bodies:
        out.append("static int in2cm_body_%d()\n{%s}\n\n" % (k, body))
    out.append("int main()\n{\n\tconst char *id = std::getenv(\"IN2CM_MUTANT\");\n"
               "\tin2cm_mutant = id != nullptr ? std::atoi(id) : 0;\n\tswitch (in2cm_mutant) {\n")
    out += ["\tcase %d: return in2cm_body_%d();\n" % (k, k) for k, _ in bodies[1:]]
    out.append("\tdefault: return in2cm_body_0();\n\t}\n}\n")
    return "".join(out)


def cannot(why):
    """The tool cannot decide: status 2, not the 1 of a survivor."""
    print("mutate: " + why, file=sys.stderr)
    sys.exit(2)


def read_equivalents():
    entries = {}
    with open(EQUIVALENT, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("# ") or line == "#":
                continue
            parts = line.split(" | ")
            if len(parts) < 3 or not parts[-1].strip():
                cannot("%s: want 'CODE | CHANGE | WHY', got: %s" % (EQUIVALENT, line))
            entries[" | ".join(parts[:-1])] = parts[-1]
    return entries


def run(command, cwd, timeout, env=None):
    """Runs a command in a process group of its own, so that a mutant that
    never ends is killed with every process it started: "pass", "fail" or
    "timeout", and what it printed."""
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               start_new_session=True, env=env)
    try:
        out, _ = process.communicate(timeout=timeout)
        return "pass" if process.returncode == 0 else "fail", out.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        return "timeout", "timed out after %d s" % timeout


# What ctest says of a test that did not fail by itself: its fixture's set-up
# failed, it could not start, or it ran out of time.
SETUP = re.compile(r"^\s*\d+ - (wine\.start) \(Failed\)$|\*\*\*Not Run|Could not find executable|"
                   r"Unable to find required file", re.M)
TIMEOUT = re.compile(r"\*\*\*Timeout")


def outcome(status, out, command):
    """A check's verdict: "pass", "fail" (the mutant is killed), "timeout",
    or "error" when the check itself could not run."""
    if status != "fail" or command[0] != "ctest":
        return status
    if SETUP.search(out):
        return "error"
    return "timeout" if TIMEOUT.search(out) else "fail"


class Tree:
    """A copy of the sources and a build tree of its own, for one worker."""

    def __init__(self, root, preset, options, targets, checks):
        self.src, self.build = os.path.join(root, "src"), os.path.join(root, "build")
        self.mutant = os.path.join(root, "mutant.cpp")
        self.targets = targets
        self.limits, self.took, self.written, self.output = {}, {}, [], ""
        self.wine = preset == "windows"
        files = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                               cwd=TOP, check=True, stdout=subprocess.PIPE).stdout.decode().split("\0")
        shutil.rmtree(root, ignore_errors=True)
        for name in filter(None, files):
            if os.path.isfile(os.path.join(TOP, name)):
                os.makedirs(os.path.dirname(os.path.join(self.src, name)), exist_ok=True)
                shutil.copy2(os.path.join(TOP, name), os.path.join(self.src, name))
        status, out = run(["cmake", "--preset", preset, "-B", self.build, "-DIN2CM_WERROR=OFF",
                           "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"] + options, self.src, 600)
        if status != "pass":
            cannot("cannot configure %s:\n%s" % (self.build, out))
        # How the program itself is compiled, to ask the compiler whether a
        # mutant compiles at all.
        with open(os.path.join(self.build, "compile_commands.json"), encoding="utf-8") as f:
            program = [c for c in json.load(f) if c["file"].endswith(SOURCE) and "hooks.h" not in c["command"]]
        words = shlex.split(program[0]["command"])
        at = words.index("-o")
        del words[at:at + 2]
        self.syntax = [w for w in words if w not in ("-c", program[0]["file"])] + ["-fsyntax-only", self.mutant]
        self.directory = program[0]["directory"]
        self.checks = [(name, case_table(self.build) if command == CASES else command, limit)
                       for name, command, limit in checks]

    def compiles(self, text):
        """Whether the compiler takes this text, and what it said."""
        with open(self.mutant, "w", encoding="utf-8") as f:
            f.write(text)
        status, out = run(self.syntax, self.directory, 120)
        if status == "timeout":
            cannot("the compiler ran out of time on a mutant in %s" % self.build)
        return status == "pass", out

    def outputs(self):
        """Every file of the build tree, with its time of change."""
        found = {}
        for folder, _, names in os.walk(self.build):
            for name in names:
                path = os.path.join(folder, name)
                found[os.path.relpath(path, self.build)] = os.lstat(path).st_mtime_ns
        return found

    def load(self, text, like=None):
        """Builds the program from this text, a schema that holds the
        mutants to decide; or, given another tree that has just built it,
        takes the files that its build wrote, as this tree's build would
        write the same."""
        with open(os.path.join(self.src, SOURCE), "w", encoding="utf-8") as f:
            f.write(text)
        if like is not None:
            for name in like.written:
                os.makedirs(os.path.dirname(os.path.join(self.build, name)), exist_ok=True)
                shutil.copy2(os.path.join(like.build, name), os.path.join(self.build, name))
            return
        before = self.outputs()
        status, out = run(["cmake", "--build", self.build, "--target"] + self.targets, self.src, 1200)
        if status != "pass":
            cannot("the mutants, built as one program, do not build in %s:\n%s" % (self.build, out[-3000:]))
        # What the build wrote, but for the files that name this tree's own
        # paths or keep its own state.
        self.written = [name for name, t in self.outputs().items() if before.get(name) != t and
                        not name.endswith((".cmake", ".ninja", ".ninja_log", ".ninja_deps", "CMakeCache.txt"))]

    def stop_wine(self):
        """Ends this tree's wine server and all it started, so that the next
        check starts from nothing that an earlier one left behind."""
        env = dict(os.environ, WINEPREFIX=os.path.join(self.build, "tests", "wineprefix"))
        run(["wineserver", "-k"], self.build, 60, env)
        run(["wineserver", "-w"], self.build, 60, env)

    def baseline(self, source):
        """Runs the checks on the loaded program itself, and from then on
        limits each check to ten times what it took, or a second, if that
        is less than the check's own limit: the verdict and the check, as
        decide gives them."""
        verdict = self.decide(0, source)
        self.limits = {name: min(limit, max(1.0, 10 * self.took[name])) for name, _, limit in self.checks}
        return verdict

    def decide(self, mutant_id, text, without=None):
        """Runs the checks on the loaded program's mutant mutant_id (0 is the
        unmutated program), whose whole source is text, leaving out the
        ctest test named without: the verdict ("survived", "killed", "timed
        out" or "error") and the check that gave it."""
        with open(self.mutant, "w", encoding="utf-8") as f:
            f.write(text)
        env = dict(os.environ, IN2CM_MUTANT=str(mutant_id))
        for name, command, timeout in self.checks:
            tests = os.path.join(self.src, "tests")
            words = [w.replace("{source}", self.mutant).replace("{tests}", tests) for w in command]
            if without is not None and words[0] == "ctest":
                words += ["-E", "^%s$" % re.escape(without)]
            began = time.monotonic()
            status, out = run(words, self.build, self.limits.get(name, timeout), env)
            self.took[name] = time.monotonic() - began
            if self.wine:
                self.stop_wine()
            verdict = outcome(status, out, words)
            self.output = out
            if verdict != "pass":
                return {"fail": "killed", "timeout": "timed out", "error": "error"}[verdict], name
        return "survived", None


def ctest(label, timeout):
    return ["ctest", "-L", label, "--stop-on-failure", "--timeout", str(timeout), "-j", "1"]


CASES = ["{cases}"]


def case_table(build):
    """The command that runs every case of the build's case table, up to the
    first that fails, in one cmake: the one that ctest runs for each case,
    with the names of all in CASE."""
    shown = subprocess.run(["ctest", "-L", "^case$", "--show-only=json-v1"], cwd=build, check=True,
                           stdout=subprocess.PIPE).stdout
    names, commands = [], set()
    for test in json.loads(shown)["tests"]:
        words = test["command"]
        at = [k for k, w in enumerate(words) if w.startswith("-DCASE=")]
        extra = [p["name"] for p in test["properties"] if p["name"] not in ("LABELS", "WORKING_DIRECTORY")]
        if len(at) != 1 or extra:
            cannot("%s: the case %s is not run as run_case.cmake -DCASE=NAME alone: %s" % (
                build, test["name"], words))
        names.append(words[at[0]][len("-DCASE="):])
        commands.add(tuple(words[:at[0]]) + ("{case}",) + tuple(words[at[0] + 1:]))
    if len(commands) != 1:
        cannot("%s: the cases are not run by one command but for their names" % build)
    return ["-DCASE=" + ";".join(names) if w == "{case}" else w for w in commands.pop()]


# The checks that decide a mutant, fastest first, with what each builds.
# The Linux program is built with UndefinedBehaviorSanitizer too: a mutant
# that only overflows an int prints the same digits with g++, but is a
# fault all the same.
UBSAN = "-fsanitize=undefined -fno-sanitize-recover=undefined"
LINUX = dict(preset="test", options=["-DCMAKE_CXX_FLAGS=" + UBSAN, "-DCMAKE_EXE_LINKER_FLAGS=" + UBSAN],
             targets=["in2cm-verify", "in2cm-model-test", "in2cm", "in2cm-strerror"], checks=[
    ("verify --streams 3", ["verify/in2cm-verify", "--streams", "3", "--bytes", "1", "--jobs", "1"], 10),
    ("model tests", ["verify/in2cm-model-test", "--gtest_brief=1"], 60),
    ("refused 32-bit x86 builds", ["sh", "{tests}/refused.sh", "i686-linux-gnu-g++", "{source}"], 60),
    ("case table", CASES, 300),
    ("stream tests", ctest("^stream$", 60), 300),
])
WINDOWS = dict(preset="windows", options=[], targets=["in2cm", "no_stdin", "invalid_stdin", "in2cm-strerror"],
               checks=[
    ("stream tests under wine", ctest("^stream$", 60), 300),
    ("case table under wine", ctest("^case$", 120), 600),
])


def in_parallel(trees, items, work):
    """work(tree, item) for each item, in whichever of the trees is free;
    the results in the items' order."""
    free = list(trees)

    def one(item):
        tree = free.pop()
        try:
            return work(tree, item)
        finally:
            free.append(tree)

    with concurrent.futures.ThreadPoolExecutor(len(trees)) as pool:
        return list(pool.map(one, items))


def make_trees(work, platform, n):
    setup = LINUX if platform == "linux" else WINDOWS
    return in_parallel([None] * n, range(n), lambda _, k: Tree(os.path.join(work, "%s%d" % (platform, k)), **setup))


# Where the compiler says something of a line of the file it was given.
SAID = r"^%s:(\d+):(?:\d+:)? (fatal error|error|warning|note):"


def refused_by_compiler(trees, source, todo):
    """The keys of the mutants of todo that the compiler refuses.  Those in
    main's body are asked first all at once, as one schema, then again
    without the bodies that its errors (or the notes that follow them) point
    into, until it compiles; each mutant so found, and each one elsewhere,
    is then asked alone, so that a refusal is always the mutant's own."""
    left = [m for m in todo if in_main(source, m)]
    alone = [m for m in todo if not in_main(source, m)]
    tree = trees[0]
    while left:
        for k, m in enumerate(left, 1):
            m.id = k
        text = schema(source, left)
        compiles, said = tree.compiles(text)
        if compiles:
            break
        # The first line of each body, and of main after them.
        starts = [(text.count("\n", 0, b.start()) + 1, int(b.group(1)))
                  for b in re.finditer(r"^static int in2cm_body_(\d+)\(\)$", text, re.M)]
        starts.append((text.count("\n", 0, text.rindex("\nint main()")) + 2, 0))
        faulty, in_error = set(), False
        for line in re.finditer(SAID % re.escape(tree.mutant), said, re.M):
            in_error = line.group(2) in ("error", "fatal error") or (in_error and line.group(2) == "note")
            at = int(line.group(1))
            body = [k for (first, k), (after, _) in zip(starts, starts[1:]) if first <= at < after]
            if in_error and body and body[0] != 0:
                faulty.add(body[0])
        if not faulty:
            # An error that no mutant's body holds: each is asked alone.
            alone += left
            break
        alone += [m for m in left if m.id in faulty]
        left = [m for m in left if m.id not in faulty]
    answers = in_parallel(trees, alone, lambda tree, m: tree.compiles(m.apply(source))[0])
    return {m.key for m, compiles in zip(alone, answers) if not compiles}


def decide_in(trees, source, todo, started, what, baseline=True):
    """Decides each mutant of todo, a list of mutants of source: one that
    the compiler refuses is killed by the build; the others are built into
    one program in every tree, which must first pass every check as the
    unmutated program, or the tool stops with status 2, as a kill means
    something only where the program passes.  Without the baseline, where
    only a survivor is wanted, the trees keep the time limits of the last.
    {key: (mutant, verdict, check)}."""
    results, built = {}, []
    refused = refused_by_compiler(trees, source, todo)
    for m in todo:
        if m.key not in refused:
            built.append(m)
            m.id = len(built)
        else:
            results[m.key] = (m, "killed", "build")
    program = schema(source, built)
    trees = trees[:max(1, len(built))]
    trees[0].load(program)
    for tree in trees[1:]:
        tree.load(program, like=trees[0])
    for k, (verdict, check) in enumerate(in_parallel(trees, trees, lambda _, tree: tree.baseline(source))
                                         if baseline else []):
        if verdict != "survived":
            cannot("the unmutated program is %s by %s in %s: no verdict can be trusted; it said:\n%s" % (
                "failed" if verdict == "killed" else verdict, check, trees[k].build, trees[k].output[-4000:]))
    print("mutate: %s: %d mutants built as one program, %d refused by the compiler, %.0f s" % (
        what, len(built), len(todo) - len(built), time.monotonic() - started), flush=True)

    def decide(tree, m):
        verdict = tree.decide(m.id, m.apply(source))
        done = len(results) + 1
        if m.key not in results and (done % 50 == 0 or done == len(todo)):
            print("mutate: %s: %d of %d decided, %.0f s" % (what, done, len(todo), time.monotonic() - started),
                  flush=True)
        results[m.key] = (m,) + verdict
        return verdict

    in_parallel(trees, built, decide)
    # A check that ran out of time may have been starved by what else the
    # machine ran then: each such mutant is decided once more, after the
    # others.  One that hangs runs out of time again.
    again = [m for m in built if results[m.key][1] == "timed out"]
    if again:
        print("mutate: %s: %d timed out; deciding them again" % (what, len(again)), flush=True)
        in_parallel(trees, again, decide)
    return results


# The program's words, as the tests want them: tests/words.txt, a name and
# a C string literal a line.
WORDS = "tests/words.txt"


def word(name):
    """The C string literal that WORDS gives for name, quotes and all."""
    with open(os.path.join(TOP, WORDS), encoding="utf-8") as f:
        for line in f:
            found = re.match(r'%s +("(?:\\.|[^"\\])*")$' % re.escape(name), line.rstrip("\n"))
            if found:
                return found.group(1)
    cannot("%s has no line for %s" % (WORDS, name))


# The self-test's no-ops: a negation whose value is thrown away, in each
# platform's branch, and a statement in main that uses it, after the line
# that writes the prompt.
NOOPS = [
    ("#define IN2CM_SYNC_INPUT() ((void)0)\n", "#define IN2CM_NOOP() ((void)!GetStdHandle(STD_ERROR_HANDLE))\n"),
    ("#define IN2CM_SYNC_INPUT() ((void)fflush(stdin))\n", "#define IN2CM_NOOP() ((void)!fileno(stderr))\n"),
    ("\tprintf({prompt});\n", "\tIN2CM_NOOP();\n"),
]
# A mutant that one stream test alone kills, and that test.
KNOWN = ("if (read_errno != 0 || problem != nullptr) | if condition -> true", "stdout_records")


def with_noops(source):
    """The source with the self-test's no-ops put in, and their mutants."""
    noop = source
    for after, line in NOOPS:
        after = after.replace("{prompt}", word("prompt"))
        if after not in noop:
            cannot("self-test: %s has no line %r to put a no-op after (the prompt is %s's)" % (SOURCE, after, WORDS))
        noop = noop.replace(after, after + line, 1)
    noops = [m for m in mutants(noop) if "IN2CM_NOOP" in m.code]
    if {m.platform for m in noops} != {"linux", "windows"}:
        cannot("self-test: the no-ops give no mutants on every platform")
    return noop, noops


def self_test(source, noop, noops, platform, trees, started, found):
    """Shows that a verdict can go either way, in the trees that have just
    decided the platform's mutants, many of them killed (found, their
    verdicts): on Linux, a mutant that one test kills must survive once
    that test is left out, decided in the program those trees still hold;
    and every mutant of the platform's no-op must survive there.  Returns
    what failed."""
    failures = []
    if platform == "linux":
        known = found.get(KNOWN[0])
        if known is None or known[1:] != ("killed", "stream tests"):
            cannot("self-test: no mutant %s killed by the stream tests" % KNOWN[0])
        tree = trees[0]
        verdict, check = tree.decide(known[0].id, known[0].apply(source), without="stream." + KNOWN[1])
        if verdict != "survived":
            failures.append("without stream.%s, %s is %s by %s" % (KNOWN[1], KNOWN[0], verdict, check))
        print("mutate: self-test, without stream.%s: decided, %.0f s" % (KNOWN[1], time.monotonic() - started),
              flush=True)
    mine = [m for m in noops if m.platform == platform]
    for m, verdict, check in decide_in(trees, noop, mine, started, "self-test, %s no-ops" % platform,
                                       baseline=False).values():
        if verdict != "survived":
            failures.append("a no-op's mutant is %s by %s: %s" % (verdict, check, m.key))
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    # The processors that this process may run on, as nproc counts them: a
    # machine's share (taskset, a container's cpuset) may be fewer than it has.
    processors = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    parser.add_argument("--jobs", type=int, default=processors or 1)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--only", default="")
    parser.add_argument("--platform", choices=("linux", "windows"), action="append")
    args = parser.parse_args()
    platforms = args.platform or ["linux", "windows"]

    wrong = census()
    if wrong:
        print("\n".join("mutate: census: " + w for w in wrong))
        print("mutate: the mutants of mutate/census.cpp are not what its comments count")
        return 1
    with open(os.path.join(TOP, SOURCE), encoding="utf-8") as f:
        source = f.read()
    every = [m for m in mutants(source) if args.only in m.key and m.platform in platforms]
    if args.list:
        for m in every:
            print("%s line %d: %s" % (m.platform, m.line, m.key))
        print("%d mutants" % len(every))
        return 0
    equivalents = read_equivalents()
    noop, noops = with_noops(source) if not args.only else (None, [])
    started = time.monotonic()
    work = os.path.join(TOP, "build", "mutate")

    def platform(name):
        """The platform's mutants decided, then its part of the self-test."""
        mine = [m for m in every if m.platform == name]
        if not mine:
            return {}, []
        trees = make_trees(work, name, max(1, min(args.jobs, len(mine))))
        try:
            found = decide_in(trees, source, mine, started, name)
            return found, [] if args.only else self_test(source, noop, noops, name, trees, started, found)
        finally:
            for tree in trees:
                if tree.wine:
                    tree.stop_wine()

    # The two platforms at once: the Windows checks wait on wine much of
    # their time.
    results, self_failures = {}, []
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        for found, failures in pool.map(platform, platforms):
            results.update(found)
            self_failures += failures
    if not args.only:
        print("mutate: self-test: %d no-op mutants%s: %s" % (
            len([m for m in noops if m.platform in platforms]),
            " and the known mutant without its test" if "linux" in platforms else "",
            "all survived" if not self_failures else "FAILED"))

    def where(verdicts, listed):
        return [(m, c) for m, v, c in results.values() if v in verdicts and (m.key in equivalents) == listed]
    killed = where(("killed", "timed out"), False)
    timed_out = [m for m, c in killed if results[m.key][1] == "timed out"]
    equivalent = where(("survived",), True)
    survived = where(("survived",), False)
    wrongly_listed = where(("killed", "timed out"), True)
    errors = where(("error",), False) + where(("error",), True)
    known = {m.key for m in mutants(source)}
    stale = [key for key in equivalents if key not in known and not args.only]

    by_killer = {}
    for m, c in killed + wrongly_listed:
        by_killer[c] = by_killer.get(c, 0) + 1
    print("killed by: " + ", ".join("%s %d" % kv for kv in sorted(by_killer.items(), key=lambda kv: -kv[1])))
    for m, c in survived:
        print("survived: %s:%d (%s): %s\n  mutant:  %s" % (SOURCE, m.line, m.platform, m.change, m.key))
        print("  changed: " + " ".join(m.apply(source).splitlines()[m.line - 1].split()))
    for m, c in wrongly_listed:
        print("listed as equivalent, but %s kills it: %s" % (c, m.key))
    for m, c in errors:
        print("error: %s could not run on %s" % (c, m.key))
    for m in timed_out:
        print("timed out: %s, which the unmutated program passes in time: %s" % (results[m.key][2], m.key))
    for key in stale:
        print("listed as equivalent, but no such mutant: %s" % key)
    for failure in self_failures:
        print("self-test: " + failure)
    print("mutate: %d mutants, %d killed (%d timed out), %d equivalent, %d survived, %d errors in %.0f s" % (
        len(results), len(killed), len(timed_out), len(equivalent), len(survived), len(errors),
        time.monotonic() - started))
    if errors:
        return 2
    return 1 if survived or wrongly_listed or stale or self_failures else 0


if __name__ == "__main__":
    sys.exit(main())
