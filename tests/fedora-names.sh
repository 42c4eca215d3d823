#!/bin/sh
# Each "-" of packaging/fedora-names, a Debian package for which the .rpm
# asks no BuildRequires, names one that the table's build-root line says
# Fedora's build root has: any other "-" drops a BuildRequires, and
# Fedora's %check then skips the tests that need it.
#   fedora-names.sh TABLE
set -u
table=$1 check=fedora_names
. "$(dirname "$0")/helpers.sh"
root=$(sed -n 's/^# build-root: //p' "$table")
[ -n "$root" ] || fail "$table has no '# build-root:' line"
bad=$(awk '!/^#/ && $2 == "-" { print $1 }' "$table" | while read -r name; do
	case " $root " in *" $name "*) ;; *) echo "$name" ;; esac
done)
[ -z "$bad" ] || fail "$table gives no BuildRequires for $(echo $bad), which its build-root line does not name"
echo "ok: each '-' of $table is of Fedora's build root: $root"
