#!/usr/bin/env python3
"""The Wine that the Windows build's programs are tried under: its own prefix (WINEPREFIX,
else ${XDG_CACHE_HOME:-~/.cache}/tessellon-wine-test, made on first use as Windows 10) and
a Chinese locale, so that a program sees code page 936 as on the shops' machines (the
locale is compiled into the cache folder when the system lacks it).

wine_cli_check.py imports it; the unit tests of the Windows build (scripts/build-windows.sh
--tests) use it from the command line:
  wine_setup.py prepare [--locale LOCALE]
      makes the prefix if needed and starts Wine's server, which then stays until 30 s
      after the last program, so that the programs that follow start at once;
  wine_setup.py run [--locale LOCALE] -- PROGRAM.exe [ARG...]
      runs one program under Wine (CMake's CMAKE_CROSSCOMPILING_EMULATOR), with its
      standard output and error passed on and its exit status as this one's.

Python 3 standard library only.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

DEFAULT_LOCALE = "zh_CN.UTF-8"


def clean_env():
    """The environment without the program's own variables, so that only the options given
    choose hosts, settings and page library."""
    return {k: v for k, v in os.environ.items() if not k.startswith("TESSELLON_")}


def cache_folder():
    return os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")


def wine_prefix():
    return os.environ.get("WINEPREFIX") or os.path.join(cache_folder(), "tessellon-wine-test")


def locale_env(locale):
    """What makes the C library know the locale. Wine takes the Windows code page from the
    locale's name, but converts file names and the command line with the C library's
    character set: without the locale installed that is ASCII, and a Chinese file name
    reaches the program mangled. A missing locale is compiled once into a folder of our own
    (LOCPATH), which needs no change to the system."""
    probe = [sys.executable, "-c", "import locale; locale.setlocale(locale.LC_ALL, '')"]
    env = dict(clean_env(), LC_ALL=locale)
    if subprocess.run(probe, env=env, stderr=subprocess.DEVNULL).returncode == 0:
        return {}
    folder = os.path.join(cache_folder(), "tessellon-wine-locales")
    env["LOCPATH"] = folder
    if subprocess.run(probe, env=env, stderr=subprocess.DEVNULL).returncode != 0:
        name, _, charset = locale.partition(".")
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["localedef", "-i", name, "-f", charset or "UTF-8",
                        os.path.join(folder, locale)], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        if subprocess.run(probe, env=env, stderr=subprocess.DEVNULL).returncode != 0:
            sys.exit("the locale %s is missing and localedef could not make it" % locale)
    return {"LOCPATH": folder}


def wine_env(locale):
    """The variables of every Wine run (to be added to the environment)."""
    if shutil.which("wine") is None:
        sys.exit("wine is not installed")
    env = {"WINEPREFIX": wine_prefix(), "WINEDEBUG": "-all", "LANG": locale, "LC_ALL": locale}
    env.update(locale_env(locale))
    return env


def prepare_wine(locale):
    """The environment of every Wine run; the prefix is made on first use (a minute or so)."""
    env = wine_env(locale)
    if not os.path.isfile(os.path.join(env["WINEPREFIX"], "system.reg")):
        print("(making the Wine prefix %s)" % env["WINEPREFIX"], flush=True)
        full = dict(clean_env(), **env)
        subprocess.run(["wineboot", "-i"], env=full, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Wine", "/v", "Version", "/d",
                        "win10", "/f"], env=full, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
    # Wine's server otherwise stops a moment after each program, and the next one waits
    # for a new server and its services; this one stays until 30 s after the last program.
    full = dict(clean_env(), **env)
    subprocess.run(["wineserver", "-p30"], env=full, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    subprocess.run(["wine", "cmd", "/c", "exit"], env=full, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return env


def run(locale, command):
    """Runs command (a Windows program and its arguments) under Wine; its exit status.
    Its output goes through files, not pipes: a Wine server or service that this run
    starts inherits its handles and would hold a pipe (CTest's) open for seconds after
    the program has ended."""
    env = dict(os.environ, **wine_env(locale))
    if not os.path.isfile(os.path.join(env["WINEPREFIX"], "system.reg")):
        sys.exit("no Wine prefix at %s: run wine_setup.py prepare" % env["WINEPREFIX"])
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.run(["wine"] + command, env=env, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=err).returncode
        for captured, stream in ((out, sys.stdout), (err, sys.stderr)):
            captured.seek(0)
            shutil.copyfileobj(captured, stream.buffer)
            stream.flush()
    return status


def main():
    parser = argparse.ArgumentParser(description="The Wine the Windows build is tried under.")
    parser.add_argument("action", choices=("prepare", "run"))
    parser.add_argument("--locale", default=DEFAULT_LOCALE,
                        help="the locale Wine runs under (zh_CN.UTF-8: code page 936)")
    parser.add_argument("command", nargs="*", help="run: the program and its arguments")
    args = parser.parse_args()
    if args.action == "prepare":
        prepare_wine(args.locale)
        return 0
    if not args.command:
        parser.error("run needs a program")
    return run(args.locale, args.command)


if __name__ == "__main__":
    sys.exit(main())
