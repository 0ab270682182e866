#!/usr/bin/env bash
# `cmake --install` of this build into a fresh prefix: the program and its three completion scripts
# land in each shell's folder under the prefix, and the installed program runs.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/duvran share/bash-completion/completions/duvran share/zsh/site-functions/_duvran \
  share/fish/vendor_completions.d/duvran.fish; do
  if [ ! -s "$prefix/$file" ]; then
    echo "not installed: $file" >&2
    exit 1
  fi
done
grep -q '^complete -F _duvran_completions duvran$' "$prefix/share/bash-completion/completions/duvran"
[ "$(head -n 1 "$prefix/share/zsh/site-functions/_duvran")" = "#compdef duvran" ]
grep -q '^complete -c duvran ' "$prefix/share/fish/vendor_completions.d/duvran.fish"

version="$(env -u APPDATA -u DUVRAN_SERVER -u DUVRAN_CONTEXT -u DUVRAN_API_KEY XDG_CONFIG_HOME="$prefix/config" \
  DUVRAN_KEYRING=off "$prefix/bin/duvran" --version)"
case "$version" in
  "duvran "*) ;;
  *)
    echo "the installed program printed: $version" >&2
    exit 1
    ;;
esac
