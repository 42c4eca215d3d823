# Sourced by package.sh: the checks of the .deb, its fields, its
# copyright file, the glibc floor and the systems that the README names.
# (package.sh sets work, package, build, tree and its helpers first;
# this sets program, which it runs after.)
need dpkg-deb dpkg
dpkg-deb -x "$package" "$work/root" || fail "dpkg-deb -x failed"
for field in Package Version Maintainer Description Depends; do
	value=$(dpkg-deb -f "$package" "$field")
	[ -n "$value" ] || fail "the control file has no $field"
	echo "$field: $value"
done
dpkg-deb -f "$package" Depends | grep -q 'libc6' || fail "Depends does not name libc6"
summary "$(dpkg-deb -f "$package" Description | head -n 1)"
has usr/share/doc/in2cm/README.md.gz usr/share/doc/in2cm/copyright usr/share/doc/in2cm/changelog.gz \
	usr/share/doc/in2cm/changelog.Debian.gz usr/share/man/man1/in2cm.1.gz
# Every stanza of the DEP-5 file, each Files stanza and the licence's
# own, says MIT, and the licence text is there.
copyright=$work/root/usr/share/doc/in2cm/copyright
licences=$(grep '^License:' "$copyright" | sort | uniq -c | sed 's/^ *//')
case $licences in
[2-9]" License: MIT") ;;
*) fail "copyright's License fields are [$licences], want MIT in every stanza" ;;
esac
grep -q '^ Permission is hereby granted, free of charge' "$copyright" || fail "copyright holds no MIT licence text"
program=$work/root/usr/bin/in2cm
# The package must not install where the C library is older than the
# newest version that the program needs of it: it would not start.
need readelf binutils
floor=$(glibc_floor "$program") || fail "$floor"
depends=$(dpkg-deb -f "$package" Depends)
libc=$(printf '%s\n' "$depends" | sed -n 's/.*libc6 (>= \([^)]*\)).*/\1/p')
[ -n "$libc" ] || fail "Depends [$depends] names no lowest libc6 version"
dpkg --compare-versions "$libc" ge "$floor" ||
	fail "Depends wants libc6 >= $libc, but the program needs glibc $floor"
# What the README tells a user, whose system decides whether it starts.
readme=$(zcat "$work/root/usr/share/doc/in2cm/README.md.gz") || fail "cannot read README.md.gz"
printf '%s\n' "$readme" | grep -q "need glibc $floor or later" ||
	fail "the program needs glibc $floor, and the README says: $(printf '%s\n' "$readme" | grep -o 'need glibc [0-9.]* or later')"
printf '%s\n' "$readme" | sh "$(dirname "$0")/glibc-systems.sh" "$floor" || exit 1
echo "glibc floor: $floor, Depends: libc6 (>= $libc)"
