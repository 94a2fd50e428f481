#!/usr/bin/env python3
"""Runs clang-tidy over the program's sources with the compile commands of a build tree.

A file is analysed again only when something that could change its result changed: its
preprocessed text (so every header it includes counts), its compile flags, .clang-tidy
or the clang-tidy version. Clean results are remembered by that key in the cache folder
($PELMORA_TIDY_CACHE, default ~/.cache/pelmora-tidy), which clean clones share.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
SOURCES = re.compile(re.escape(ROOT) + r"/(app|core|net|commands|protocol|platform|server|ui|fuzz)/.*\.cpp$")


def tool(*names):
    for name in names:
        for folder in os.environ.get("PATH", "").split(os.pathsep):
            path = os.path.join(folder, name)
            if os.access(path, os.X_OK):
                return path
    sys.exit("tidy: none of %s found" % ", ".join(names))


def without_pch(args):
    """clang cannot read the compiler's precompiled headers: the sources are analysed as
    written, with every include they name."""
    out, i = [], 0
    while i < len(args):
        a = args[i]
        if a == "-include" and i + 1 < len(args) and args[i + 1].endswith("cmake_pch.hxx"):
            i += 2
            continue
        if a == "-Winvalid-pch" or (a.startswith("-include") and a.endswith("cmake_pch.hxx")):
            i += 1
            continue
        out.append(a)
        i += 1
    return out


def preprocess_args(args):
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD"):
            continue
        out.append(a)
    return out + ["-E", "-o", "-"]


def key_of(entry, args, fixed):
    h = hashlib.sha256(fixed)
    h.update("\0".join(args).replace(ROOT, "@ROOT@").encode())
    pre = subprocess.run(preprocess_args(args), cwd=entry["directory"], capture_output=True)
    if pre.returncode != 0:
        return None
    h.update(pre.stdout.replace(ROOT.encode(), b"@ROOT@"))
    return h.hexdigest()


def main():
    build = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    commands = os.path.join(build, "compile_commands.json")
    if not os.path.isfile(commands):
        sys.exit("tidy: no %s; build first (./scripts/build.sh %s)" % (commands, os.path.relpath(build, ROOT)))
    tidy = tool("clang-tidy-14", "clang-tidy")
    cache = os.environ.get("PELMORA_TIDY_CACHE", os.path.expanduser("~/.cache/pelmora-tidy"))
    os.makedirs(cache, exist_ok=True)

    entries = []
    for e in json.load(open(commands)):
        if not SOURCES.match(os.path.realpath(os.path.join(e["directory"], e["file"]))):
            continue
        args = e.get("arguments") or shlex.split(e["command"])
        e = dict(e)
        e["arguments"] = without_pch(args)
        e.pop("command", None)
        entries.append(e)
    plain = os.path.join(build, "tidy")
    os.makedirs(plain, exist_ok=True)
    with open(os.path.join(plain, "compile_commands.json"), "w") as f:
        json.dump(entries, f)

    version = subprocess.run([tidy, "--version"], capture_output=True).stdout
    fixed = version + open(os.path.join(ROOT, ".clang-tidy"), "rb").read()

    def run(entry):
        key = key_of(entry, entry["arguments"], fixed)
        if key and os.path.exists(os.path.join(cache, key)):
            return True, True, ""
        r = subprocess.run([tidy, "-p", plain, "-quiet", entry["file"]], cwd=ROOT, capture_output=True, text=True)
        # "N warnings generated" and suppressed counts go to stderr on success too.
        clean = r.returncode == 0 and "warning:" not in r.stdout and "error:" not in r.stdout
        if clean and key:
            open(os.path.join(cache, key), "w").close()
        return False, clean, "" if clean else r.stdout + r.stderr

    jobs = os.cpu_count() or 2
    failed = cached = 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for was_cached, clean, output in pool.map(run, entries):
            cached += was_cached
            if not clean:
                failed += 1
                sys.stdout.write(output)
    print("tidy: %d files, %d unchanged since a clean run, %d with findings" % (len(entries), cached, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
