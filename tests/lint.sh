#!/bin/sh
# Runs a distribution's own checker and wants it quiet.
#   lint.sh manual MAN_PAGE | hardening|hardening-check PROGRAM [PROBE] | static-pie PROGRAM |
#           lintian CHANGES | rpmlint RPM | blhc BUILD_LOG
# Exits 77 (cannot run here) when the checker or the package is missing.
set -u
what=$1 file=$2 object=${3:-} check=$1
. "$(dirname "$0")/helpers.sh"
# The checkers' words are read here: in their own language, whatever the
# caller's locale (hardening-check's, in another, reads no ELF type).
export LC_ALL=C
# A package is named by a pattern, as its file name holds the version.
set -- $file
[ -f "$1" ] || skip "no $file: run the package step first"
file=$1

case $what in
manual)
	need mandoc mandoc
	out=$(mandoc -Tlint -W warning "$file" 2>&1); status=$?
	[ "$status" -eq 0 ] && [ -z "$out" ] || fail "mandoc -Tlint says: $out"
	# man-db's groff prints .Os in the footer, "BSD" when it is empty; the
	# page names no version, which would be one more place for a release
	# to change.
	os=$(grep '^\.Os' "$file")
	[ "$os" = ".Os in2cm" ] || fail "the page has [$os], want [.Os in2cm]" ;;
hardening | hardening-check | static-pie)
	# PIE, read-only relocations and immediate binding, and fortified
	# functions where PROBE (a program that prints as this one does, built
	# with the same compiler and flags) has them: clang's C++ and a build
	# that does not optimise have none.  hardening asks binutils' readelf,
	# which every build root has; hardening-check is devscripts' checker of
	# the same, whose lines are printed on a failure only (on success it
	# says "no, not found!" of what the program needs not).  static-pie is
	# readelf's for the portable program: hardening-check takes a static
	# PIE for a shared library, and musl has no fortified functions.
	wanted='Position Independent Executable: yes|Read-only relocations: yes|Immediate binding: yes'
	fortify='Fortify Source functions: yes' left=""
	if [ "$what" = hardening-check ]; then
		need hardening-check devscripts
		checker() { hardening-check "$1" 2>&1; }
	else
		need readelf binutils
		# Immediate binding as hardening-check takes it, either flag; of a
		# static PIE, DT_FLAGS's.
		now='\(FLAGS\) +BIND_NOW|FLAGS_1.* NOW'
		[ "$what" != static-pie ] || now='\(FLAGS\) +BIND_NOW'
		# The lines hardening-check would print, from the ELF itself.
		checker() {
			local headers
			headers=$(readelf -W -h -l -d --dyn-syms "$1" 2>&1)
			says() { printf '%s\n' "$headers" | grep -qE "$1"; }
			says '^ *Type: *DYN ' && says 'FLAGS_1.* PIE' && echo 'Position Independent Executable: yes'
			says '^ *GNU_RELRO ' && echo 'Read-only relocations: yes'
			says "$now" && echo 'Immediate binding: yes'
			says ' __[a-z0-9_]+_chk(@|$)' && echo 'Fortify Source functions: yes'
		}
	fi
	out=$(checker "$file")
	if [ "$what" = static-pie ]; then
		left="; not wanted: fortified functions, which musl, the portable program's C library, has none of"
	elif [ -n "$object" ] && ! checker "$object" | grep -qF "$fortify"; then
		left="; not wanted: fortified functions, which a program built alike ($object) lacks too"
	else
		wanted="$wanted|$fortify"
	fi
	missing=$(echo "$wanted" | tr '|' '\n' | while read -r line; do
		printf '%s\n' "$out" | grep -qF "$line" || echo "$line"
	done)
	[ -z "$missing" ] || { printf '%s\n' "$out"; fail "$what does not say: $(echo $missing)"; }
	echo "$what says: $(echo "$wanted" | sed 's/: yes//g; s/|/, /g')$left" ;;
lintian)
	need lintian lintian
	# As root, lintian also warns that it runs as root: not about the package.
	# It leaves a folder of its ELF cache in TMPDIR every run: it gets one of
	# its own, removed after.
	tmp=$(mktemp -d) || fail "cannot make a folder for lintian"
	out=$(TMPDIR=$tmp lintian --pedantic -I -E --tag-display-limit 0 "$file" 2>&1); status=$?
	rm -rf "$tmp"
	# What only a published project can clear: a bug that its first upload
	# closes, a home page, a watch file and the upstream metadata that
	# name where it lives.  And lintian 2.116 knows only its own
	# policy, older than the one that the recipe follows.
	out=$(printf '%s\n' "$out" | grep -v '^running with root privileges is not recommended!$' |
		grep -vE '^[EWIPX]: in2cm( source)?: (initial-upload-closes-no-bugs|no-homepage-field|debian-watch-file-is-missing|upstream-metadata-missing-[a-z-]+|newer-standards-version [0-9.]+ \(current is [0-9.]+\))( |$)')
	printf '%s\n' "$out"
	[ "$status" -eq 0 ] && [ -z "$out" ] || fail "lintian says: $out" ;;
rpmlint)
	need rpmlint rpmlint
	# Fedora compresses manual pages with gzip, where rpmlint's default wants
	# bzip2, and gives rpmlint its list of licences, which Debian leaves
	# empty.  Signing is the distribution's step, and the project has no
	# home page.  rpmlint 2.4 looks for a manual page named after the
	# section, not the program, so it misses every one; package.sh checks
	# that it is there.  rpmlint 2.7 spells the summary and
	# the description against American English, and "centimetres" is the
	# program's word.  Fedora's guidelines have dropped the Group tag,
	# which rpmlint wants without their configuration.
	config=${TMPDIR:-/tmp}/in2cm-rpmlint.$$.toml
	cat > "$config" <<-'TOML' || fail "cannot write $config"
	CompressExtension = "gz"
	ValidLicenses = ["MIT"]
	Filters = ["^in2cm[^ ]*: E: no-signature$", "^in2cm[^ ]*: W: no-url-tag$", "^in2cm[^ ]*: E: no-group-tag$",
	           "^in2cm[^ ]*: W: no-manual-page-for-binary in2cm$",
	           "^in2cm[^ ]*: E: spelling-error \\('centimetres', '(Summary\\(en_US\\)|%description -l en_US) centimetres -> "]
	TOML
	out=$(rpmlint -c "$config" "$file" 2>&1); status=$?
	rm -f "$config"
	printf '%s\n' "$out"
	printf '%s\n' "$out" | grep -qE '^ *1 packages and 0 specfiles checked; 0 errors, 0 warnings,' ||
		fail "rpmlint says: $(printf '%s\n' "$out" | grep -E ': [EW]: ')"
	[ "$status" -eq 0 ] || fail "rpmlint exited $status" ;;
blhc)
	# The log of a Debian build, dpkg-buildpackage's: every compiler and
	# linker line with dpkg-buildflags' flags, hardening included.
	need blhc blhc
	out=$(blhc --debian --all "$file" 2>&1); status=$?
	printf '%s\n' "$out"
	[ "$status" -eq 0 ] && [ -z "$out" ] || fail "blhc says: $out" ;;
*)
	fail "no such check" ;;
esac
echo "ok: $what $file"
