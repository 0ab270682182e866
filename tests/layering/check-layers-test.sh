#!/usr/bin/env bash
# The test of scripts/check-layers: the fixture tree breaks each rule once (and keeps it elsewhere,
# a commented-out include among them), and must fail with exactly the expected lines; a tree whose
# ARCHITECTURE.md lacks the tables must not pass unchecked; the repository's own tree must pass.
# Usage: check-layers-test.sh <repository root>
set -uo pipefail

repo="${1:?the repository root}"
here="$(cd "$(dirname "$0")" && pwd)"
check="$repo/scripts/check-layers"
failed=0

expect() {  # name, wanted exit code, actual exit code
    if [ "$2" != "$3" ]; then
        echo "FAIL $1: exit code $3, expected $2"
        failed=1
    fi
}

out="$("$check" "$here/fixture" 2>/dev/null)"
expect "fixture" 1 $?
if ! diff -u "$here/expected.txt" <(printf '%s\n' "$out"); then
    echo "FAIL fixture: the lines above differ from expected.txt"
    failed=1
fi

empty="$(mktemp -d)"
trap 'rm -rf "$empty"' EXIT
mkdir "$empty/src"
printf '# No tables here\n| 1 | `cli/base/` | a row outside any table |\n' > "$empty/ARCHITECTURE.md"
"$check" "$empty" >/dev/null 2>&1
expect "no tables" 2 $?

"$check" "$repo" >/dev/null
expect "repository" 0 $?

[ "$failed" = 0 ] && echo "check-layers: every case holds"
exit "$failed"
