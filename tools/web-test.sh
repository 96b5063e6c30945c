#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the web page and tests it in Debian's chromium, headless, against
# korvane-cli of a native build (web/test/page.test.mjs).
# Usage: tools/web-test.sh [BUILD]   (default build/release: its bin/korvane-cli
# and the data folder generated beside it)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
tools/web-build.sh "$build/bin"
KORVANE_CORPUS=${KORVANE_CORPUS:-$(pwd)/../shared/corpus} KORVANE_SITE=build/web/site KORVANE_CLI="$build/bin/korvane-cli" \
  KORVANE_DATA="$build/bin" \
  node --test --test-reporter=spec web/test/
