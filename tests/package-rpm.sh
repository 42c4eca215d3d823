# Sourced by package.sh: the checks of the .rpm, its tags, the macros
# that our release's rpmbuild is given, what it requires and the README's
# lines that install it.
# (package.sh sets work, package, build, tree and its helpers first;
# this sets program, which it runs after.)
need rpm2cpio rpm2cpio; need cpio cpio; need rpm rpm
(cd "$work/root" && rpm2cpio "$package" | cpio -idm --quiet) || fail "rpm2cpio | cpio failed"
for tag in NAME VERSION LICENSE SUMMARY DESCRIPTION; do
	value=$(rpm -qp --qf "%{$tag}" "$package" 2> /dev/null)
	[ -n "$value" ] || fail "the package has no $tag"
	echo "$tag: $value" | head -n 1
done
[ "$(rpm -qp --qf '%{LICENSE}' "$package" 2> /dev/null)" = MIT ] || fail "License is not MIT"
summary "$(rpm -qp --qf '%{SUMMARY}' "$package" 2> /dev/null)" american
# The files' times are clamped by the macro that the rpm at hand reads,
# as our release's rpmbuild is given it (in2cm_rpm_defines): this
# rpm's, and rpm 4.20's, which defines no
# clamp_mtime_to_source_date_epoch and warns where a package defines it.
for macros in here 4.20; do
	undefine=""
	[ "$macros" = here ] || undefine=--undefine=clamp_mtime_to_source_date_epoch
	before=$(rpm $undefine --eval '%{?clamp_mtime_to_source_date_epoch:old}')
	defines=$(in2cm_rpm_defines "$tree" $undefine | sed 's/^\([^ ]*\) \(.*\)$/%define \1 \2/')
	after=$(rpm $undefine --eval "$defines" --eval \
		'%{?clamp_mtime_to_source_date_epoch:clamp=%{clamp_mtime_to_source_date_epoch}} %{?build_mtime_policy:policy=%{build_mtime_policy}}' | tail -n 1)
	want=" policy=clamp_to_source_date_epoch"
	[ "$before" != old ] || want="clamp=1 "
	[ "$after" = "$want" ] || fail "with the macros of rpm $macros, our release's rpmbuild is given [$after], want [$want]"
done
echo "our release's rpmbuild clamps the times with this rpm's macros and with rpm 4.20's"
# rpm 4.18 makes no debuginfo package; rpm 4.20 does
# (_enable_debug_packages 1), whose find-debuginfo gives the program a
# build ID that depends on the build's folder: our release's rpmbuild
# makes none, and in2cm.spec then strips the program as it links it.
# Fedora's rpm keeps its debuginfo package, which strips it.
need rpmspec rpm
none=$(in2cm_rpm_defines "$tree" | grep '^_enable_debug_packages ')
for rpm_case in "rpm 4.18:_enable_debug_packages %{nil}:ON" "fedora:_enable_debug_packages 1:OFF" \
	"rpm 4.20:_enable_debug_packages 1:ON:$none"; do
	IFS=: read -r name enabled want ours <<-EOF
	$rpm_case
	EOF
	got=$(rpmspec -P ${enabled:+--define "$enabled"} ${ours:+--define "$ours"} "$tree/packaging/in2cm.spec" 2> /dev/null |
		grep -o ' -DIN2CM_STRIP=[A-Z]*' | sed 's/.*=//')
	[ "$got" = "$want" ] || fail "with the rpm macros of $name, in2cm.spec builds with IN2CM_STRIP=[$got], want $want"
done
echo "in2cm.spec strips the program as it links it where rpm makes no debuginfo package, as our release's asks"
has usr/share/doc/in2cm/README.md usr/share/doc/in2cm/CHANGELOG.md usr/share/licenses/in2cm/LICENSE \
	usr/share/man/man1/in2cm.1.gz
program=$work/root/usr/bin/in2cm
# Each version that the program needs of a library is one that rpm
# requires, so that it does not install where the program cannot start.
requires=$(rpm -qp --requires "$package" 2> /dev/null)
need readelf binutils
why=$(glibc_floor "$program") || fail "$why"
for entry in $(needed_versions "$program"); do
	printf '%s\n' "$requires" | grep -qxF "${entry%%:*}(${entry#*:})(64bit)" ||
		fail "the program needs ${entry#*:} of ${entry%%:*}, which the package does not require: $(echo $requires)"
done
echo "requires: $(echo $requires)"
sh "$(dirname "$0")/rpm-install-lines.sh" "$package" < "$work/root/usr/share/doc/in2cm/README.md" || exit 1
