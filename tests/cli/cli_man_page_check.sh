#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual page and --help agree: every command that korvane-cli --help
# lists is described in the manual page, and every long option a command's
# --help shows is named there.
set -u
cli=$1
page=$2
failures=0
commands=$("$cli" --help | sed -n '/^commands:/,/^$/p' | grep -E '^  [a-z]' | awk '{print $1}' | sort -u)
[ -n "$commands" ] || { echo "FAIL: no commands in korvane-cli --help"; exit 1; }
for command in $commands; do
  if ! grep -qE "^\.BR? $command( |\$)|^\.BR .*\b$command\b" "$page"; then
    echo "FAIL: command $command of --help is not in $page"
    failures=$((failures + 1))
  fi
  for option in $("$cli" "$command" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    # The manual page writes each "-" as "\-".
    if ! grep -qF -- "${option//-/\\-}" "$page"; then
      echo "FAIL: option $option of $command --help is not in $page"
      failures=$((failures + 1))
    fi
  done
done
for option in --version --help --data --game-folder; do
  grep -qF -- "${option//-/\\-}" "$page" || { echo "FAIL: $option is not in $page"; failures=$((failures + 1)); }
done
if [ "$failures" -ne 0 ]; then
  echo "$failures manual page check(s) failed"
  exit 1
fi
echo "korvane-cli manual page: every command and option of --help is described"
