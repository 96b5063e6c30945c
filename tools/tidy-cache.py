#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""clang-tidy over sources of a compile database, each result kept in a cache.

A file's result (its exit status and what clang-tidy printed) is stored under
the hash of: the clang-tidy version, every .clang-tidy of the checkout, the
file's path in the checkout, its compile flags, and the file as clang
preprocesses it with comments kept (so every header it includes, and every
NOLINT, is in the hash). The checkout's folder is replaced by a fixed name
before hashing, so a clone elsewhere finds the same entries. A file whose
entry is found is not analysed again; its stored findings are printed again
and fail the run as they did the first time. An empty cache analyses
everything.

  tools/tidy-cache.py --build BUILD_DIR [--jobs N] FILE...

The cache is $KORVANE_TIDY_CACHE, else $XDG_CACHE_HOME/korvane-tidy, else
~/.cache/korvane-tidy. Entries unused for 60 days are removed.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import threading
import time

ROOT_MARK = "@KORVANE_ROOT@"
KEEP_DAYS = 60


def cache_dir():
    if os.environ.get("KORVANE_TIDY_CACHE"):
        return os.environ["KORVANE_TIDY_CACHE"]
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "korvane-tidy")


def quieter(text):
    # clang-tidy counts the warnings of system headers it did not show.
    return "".join(line for line in text.splitlines(keepends=True)
                   if not re.fullmatch(r"\d+ warnings? (and \d+ errors? )?generated\.\n?", line))


def compile_args(entry):
    args = entry.get("arguments") or shlex.split(entry["command"])
    # Drop the compiler, the output and -c; what remains are the flags and
    # the source.
    kept, skip = [], False
    for arg in args[1:]:
        if skip:
            skip = False
            continue
        if arg == "-o":
            skip = True
            continue
        if arg == "-c" or arg.startswith("-o"):
            continue
        kept.append(arg)
    return kept


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("files", nargs="*")
    opts = parser.parse_args()

    root = os.path.realpath(os.getcwd())
    build = os.path.realpath(opts.build)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        database = {os.path.realpath(os.path.join(e["directory"], e["file"])): e for e in json.load(f)}

    sources = [os.path.realpath(p) for p in opts.files]
    missing = [p for p in sources if p not in database]
    if missing:
        print(f"Not in {build}/compile_commands.json (is Qt 6 installed?):", file=sys.stderr)
        print("\n".join(missing), file=sys.stderr)
        return 1

    version = subprocess.run(["clang-tidy", "--version"], check=True, capture_output=True, text=True).stdout
    config = hashlib.sha256(version.encode())
    configs = subprocess.run(["git", "ls-files", "-z", "*.clang-tidy", ".clang-tidy"], check=True,
                             capture_output=True).stdout.split(b"\0")
    for name in sorted(c for c in configs if c):
        config.update(name + b"\0")
        with open(name, "rb") as f:
            config.update(f.read() + b"\0")

    store = cache_dir()
    os.makedirs(store, exist_ok=True)
    lock = threading.Lock()
    counts = {"cached": 0, "analysed": 0}

    def normalise(text):
        return text.replace(build, ROOT_MARK + "/BUILD").replace(root, ROOT_MARK)

    def check(path):
        entry = database[path]
        args = compile_args(entry)
        preprocessed = subprocess.run(
            ["clang++", *args, "-E", "-C", "-w", "-o", "-"], cwd=entry["directory"], capture_output=True)
        key = config.copy()
        key.update(normalise(os.path.relpath(path, root) + "\0" + " ".join(args)).encode() + b"\0")
        if preprocessed.returncode != 0:
            # Not preprocessable: analyse it every time, clang-tidy says why.
            digest = None
        else:
            key.update(normalise(preprocessed.stdout.decode("utf-8", "replace")).encode())
            digest = key.hexdigest()
        slot = os.path.join(store, digest[:2], digest) if digest else None
        result = None
        if slot and os.path.exists(slot):
            try:
                with open(slot, encoding="utf-8") as f:
                    result = json.load(f)
                os.utime(slot)
                cached = True
            except (OSError, ValueError):
                result = None
        if result is None:
            cached = False
            run = subprocess.run(
                ["clang-tidy", "-p", build, "--quiet", "--extra-arg=-Wno-unknown-warning-option", path],
                capture_output=True, text=True)
            # clang-tidy counts the warnings of system headers it did not show.
            result = {"status": run.returncode, "output": normalise(quieter(run.stdout + run.stderr))}
            # A run ended by a signal (killed, out of memory) is not a result.
            if slot and run.returncode >= 0:
                os.makedirs(os.path.dirname(slot), exist_ok=True)
                with tempfile.NamedTemporaryFile("w", dir=os.path.dirname(slot), delete=False,
                                                 encoding="utf-8") as f:
                    json.dump(result, f)
                os.replace(f.name, slot)
        output = quieter(result["output"]).replace(ROOT_MARK + "/BUILD", build).replace(ROOT_MARK, root)
        with lock:
            counts["cached" if cached else "analysed"] += 1
            if result["status"] != 0 or output.strip():
                label = " (cached result)" if cached else ""
                print(f"--- {os.path.relpath(path, root)}{label}")
                sys.stdout.write(output)
                sys.stdout.flush()
        return result["status"] == 0

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        results = dict(zip(sources, pool.map(check, sources)))

    # Old entries go: a cache that lives for months stays small.
    limit = time.time() - KEEP_DAYS * 86400
    for folder, _, names in os.walk(store):
        for name in names:
            entry_path = os.path.join(folder, name)
            try:
                if os.path.getmtime(entry_path) < limit:
                    os.remove(entry_path)
            except OSError:
                pass

    failed = sorted(os.path.relpath(p, root) for p, ok in results.items() if not ok)
    print(f"clang-tidy: {len(sources)} files, {counts['analysed']} analysed, {counts['cached']} from the cache"
          f" ({store})")
    if failed:
        print("clang-tidy found problems in: " + " ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
