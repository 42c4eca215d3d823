# Sourced by package.sh: the checks of the portable .tar.gz, its files,
# its notices, and the README's install as a user runs it.
# (package.sh sets work, package, build, tree and its helpers first;
# this sets program, which it runs after.)
(cd "$work/root" && "$cmake" -E tar xzf "$package") || fail "cannot unpack $package"
top=$(basename "$package" .tar.gz)
listing=$(cd "$work/root" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
[ "$listing" = "./$top/LICENSE ./$top/README.md ./$top/THIRD-PARTY-NOTICES.txt ./$top/in2cm ./$top/in2cm.1 " ] ||
	fail "want one folder $top with in2cm, in2cm.1, README.md, LICENSE and THIRD-PARTY-NOTICES.txt, got: $listing"
notices "$work/root/$top/THIRD-PARTY-NOTICES.txt"
grep -q '^   Debian package: musl-dev ' "$work/root/$top/THIRD-PARTY-NOTICES.txt" ||
	fail "the portable program's notices name no musl: it is not linked with musl"
program=$work/root/$top/in2cm
# Nothing from the machine it was built on: no interpreter, no
# libraries, no environment; and a static PIE, which keeps a random
# layout, where a static non-PIE program would load at a fixed address.
need readelf binutils
type=$(readelf -h "$program" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')
[ "$type" = DYN ] || fail "the portable program is of ELF type '$type', not DYN: no static PIE"
readelf -l "$program" | grep -q 'INTERP' && fail "the portable program asks for a dynamic loader"
readelf -d "$program" | grep -q 'NEEDED' && fail "the portable program needs shared libraries"
got=$(echo 10 | env -i "$program") || fail "the portable program failed with an empty environment"
[ "$got" = "$(answer 10)" ] || fail "with an empty environment it wrote [$got], want [$(answer 10)] (tests/words.txt's prompt, tests/cases.txt's line)"
# The README's install, as written, in a home of its own where
# ~/.local/bin is not on PATH yet, as on a new account: then the
# program runs from PATH in that shell, and man finds its page.
need man man-db
install=$(sed -n '/^ *tar xzf in2cm-\*-linux-x86_64\.tar\.gz && /,/^ *```$/{/```/d;s/^ *//p;}' "$(dirname "$0")/../README.md")
[ -n "$install" ] || fail "the README has no command to install the portable package"
mkdir -p "$work/user/home" && cp "$package" "$work/user/" || exit 1
got=$(cd "$work/user" && HOME=$work/user/home PATH=/usr/bin:/bin sh -ec "$install
	echo 10 | in2cm; echo; man -w in2cm") || fail "the README's install, then in2cm and man in its shell, failed: $install"
[ "$got" = "$(answer 10)
$work/user/home/.local/share/man/man1/in2cm.1" ] || fail "after the README's install, in2cm and man -w in2cm in its shell say [$got]"
echo "ok: the README's install: in2cm from ~/.local/bin, man in2cm finds its page"
