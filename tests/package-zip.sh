# Sourced by package.sh: the checks of the Windows .zip, its files,
# their CR LF line ends and its notices.
# (package.sh sets work, package, build, tree and its helpers first;
# this sets program, which it runs after.)
(cd "$work/root" && "$cmake" -E tar xf "$package") || fail "cannot unpack $package"
program=$(find "$work/root" -name in2cm.exe)
[ -n "$program" ] || fail "no in2cm.exe in the zip"
# Text as Notepad opens it: every line ends in CR LF.
for doc in README.md LICENSE THIRD-PARTY-NOTICES.txt; do
	file=$(find "$work/root" -name "$doc")
	[ -n "$file" ] || fail "no $doc in the zip"
	crlf "$file"
done
notices "$(find "$work/root" -name THIRD-PARTY-NOTICES.txt)"
