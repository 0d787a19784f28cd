#!/usr/bin/env python3
"""The include rule of the tree: every dependency points downward.

    servers (signing-server, timestamp-server, web-client)
        -> certificate-library -> platform

Nothing includes a layer above its own, and no server includes another.
The programs on top (desktop, crl-updater, explorer-menu) reach the servers
only through their interface headers (<server>/interfaces/) and platform/com,
never the servers' engines or COM classes; desktop/ui, crl-updater and
explorer-menu include no OpenSSL header (certificates reach them through the
servers and the certificate library). A module's tests, test helpers, fuzz
targets and benches follow their module's rule; only the top-level tests/
folder may reach across modules.

    scripts/check-includes.py              check the tree this script is in
    scripts/check-includes.py --root DIR   check another tree
    scripts/check-includes.py --self-test  show that each kind of violation is caught

Known exceptions are listed, each with its reason, in
.ci/include-rule-exceptions (one path a line, # comments); an exception that
no longer breaks the rule is reported too, so the list only shrinks.
Exit status: 0 clean, 1 violations, 2 bad usage.
"""

import os
import re
import sys
import tempfile

PLATFORM = "platform"
LIBRARY = "certificate-library"
SERVERS = ("signing-server", "timestamp-server", "web-client")
PROGRAMS = ("desktop", "crl-updater", "explorer-menu")
CROSS_MODULE_TESTS = "tests"
# Where no OpenSSL header may appear.
NO_OPENSSL = ("desktop/ui/", "crl-updater/", "explorer-menu/")
SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".ipp", ".inc")
SKIPPED_DIRS = {".git", ".ci"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def module_of(path):
    """The module a repository path belongs to: 'platform', 'certificate-library', a server, a program, 'tests'."""
    first = path.split("/", 1)[0]
    if first in (PLATFORM, LIBRARY, CROSS_MODULE_TESTS) + SERVERS + PROGRAMS:
        return first
    return None


def layer(module):
    if module == PLATFORM:
        return 0
    if module == LIBRARY:
        return 1
    if module in SERVERS:
        return 2
    if module in PROGRAMS:
        return 3
    return 4  # tests/


def resolve(root, including, target, quoted):
    """The repository path an include names, or None for a header from outside the tree."""
    if module_of(target):
        return os.path.normpath(target)
    if quoted:
        beside = os.path.normpath(os.path.join(os.path.dirname(including), target))
        if not beside.startswith("..") and os.path.isfile(os.path.join(root, beside)):
            return beside
    return None


def violation(path, target, repo_target):
    """Why `path` may not include `target` (repo_target: its path in the tree, or None); None when it may."""
    source = module_of(path)
    if source is None or source == CROSS_MODULE_TESTS:
        return None
    if path.startswith(NO_OPENSSL) and target.startswith("openssl/"):
        return "OpenSSL header in a program that reaches certificates through the servers"
    if repo_target is None:
        return None
    dest = module_of(repo_target)
    if dest is None or dest == source:
        return None
    if dest == CROSS_MODULE_TESTS:
        return "a module includes the cross-module tests"
    if layer(dest) > layer(source):
        return f"{source} includes {dest}, a layer above it"
    if source in SERVERS and dest in SERVERS:
        return f"{source} includes another server, {dest}"
    if source in PROGRAMS and dest in SERVERS and not repo_target.startswith(dest + "/interfaces/"):
        return f"{source} reaches {dest} other than through its interface headers"
    if source in PROGRAMS and dest in PROGRAMS:
        return f"{source} includes another program, {dest}"
    return None


def sources(root):
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root)
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not (rel_top == "." and d.startswith("build")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel_top, name))


def check(root):
    """[(path, line number, include, reason)] for every include that breaks the rule."""
    found = []
    for path in sources(root):
        if module_of(path) is None:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(2)
                reason = violation(path, target, resolve(root, path, target, m.group(1) == '"'))
                if reason:
                    found.append((path, number, target, reason))
    return found


def read_exceptions(root):
    listed = os.path.join(root, ".ci", "include-rule-exceptions")
    if not os.path.isfile(listed):
        return set()
    with open(listed, encoding="utf-8") as f:
        return {line.split("#", 1)[0].strip() for line in f} - {""}


def report(root):
    found = check(root)
    excepted = read_exceptions(root)
    broken = [v for v in found if v[0] not in excepted]
    for path, number, target, reason in broken:
        print(f"{path}:{number}: #include {target}: {reason}", file=sys.stderr)
    stale = sorted(excepted - {v[0] for v in found})
    for path in stale:
        print(f".ci/include-rule-exceptions: {path} no longer breaks the rule; take it off the list", file=sys.stderr)
    if broken or stale:
        print(f"check-includes: {len(broken)} include(s) break the rule", file=sys.stderr)
        return 1
    print(f"check-includes: the include rule holds ({len(excepted)} listed exception(s))")
    return 0


# Each case: a file of a small tree and one include; whether the rule must refuse it.
SELF_TEST_CASES = [
    ("platform/os/A.cpp", '#include "platform/crypt/B.h"', False),
    ("platform/crypt/tests/T.cpp", '#include "certificate-library/Certificate.h"', True),
    ("platform/com/X.cpp", '#include "signing-server/interfaces/IAssinador.h"', True),
    ("certificate-library/C.cpp", '#include "platform/crypt/B.h"', False),
    ("certificate-library/C.cpp", '#include "signing-server/engine/E.h"', True),
    ("certificate-library/C.cpp", '#include "../signing-server/engine/E.h"', True),
    ("signing-server/engine/E.cpp", '#include "certificate-library/Certificate.h"', False),
    ("signing-server/engine/E.cpp", '#include "timestamp-server/interfaces/ITspk.h"', True),
    ("web-client/com/W.cpp", '#include "desktop/ui/Janela.h"', True),
    ("web-client/com/W.cpp", '#include "tests/fixtures/F.h"', True),
    ("desktop/ui/Janela.cpp", '#include "signing-server/interfaces/IAssinador.h"', False),
    ("desktop/ui/Janela.cpp", '#include "platform/com/Runtime.h"', False),
    ("desktop/ui/Janela.cpp", '#include "signing-server/engine/E.h"', True),
    ("desktop/ui/Janela.cpp", "#include <openssl/x509.h>", True),
    ("crl-updater/Servico.cpp", "#include <openssl/evp.h>", True),
    ("explorer-menu/Menu.cpp", '#include "timestamp-server/com/CTspk.h"', True),
    ("explorer-menu/Menu.cpp", '#include "crl-updater/Servico.h"', True),
    ("desktop/core/Modelo.cpp", "#include <openssl/x509.h>", False),
    ("tests/CrossTest.cpp", '#include "signing-server/engine/E.h"', False),
    ("signing-server/engine/E.cpp", "#include <openssl/x509.h>", False),
]


def self_test():
    failures = 0
    for path, line, refused in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as root:
            for existing in ("platform/crypt/B.h", "signing-server/engine/E.h", "certificate-library/Certificate.h"):
                os.makedirs(os.path.join(root, os.path.dirname(existing)), exist_ok=True)
                open(os.path.join(root, existing), "w").close()
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(line + "\n")
            found = [v for v in check(root) if v[0] == path]
            if bool(found) != refused:
                failures += 1
                print(f"self-test: {path}: {line}: {'not caught' if refused else 'refused wrongly'}", file=sys.stderr)
    # A listed exception hides its violation; one that no longer breaks the rule fails the check.
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "platform/crypt/tests"))
        os.makedirs(os.path.join(root, ".ci"))
        with open(os.path.join(root, "platform/crypt/tests/T.cpp"), "w") as f:
            f.write('#include "signing-server/interfaces/IAssinador.h"\n')
        with open(os.path.join(root, ".ci/include-rule-exceptions"), "w") as f:
            f.write("platform/crypt/tests/T.cpp  # moves to tests/\n")
        devnull = open(os.devnull, "w")
        saved, sys.stdout, sys.stderr = (sys.stdout, sys.stderr), devnull, devnull
        try:
            listed_ok = report(root) == 0
            with open(os.path.join(root, "platform/crypt/tests/T.cpp"), "w") as f:
                f.write('#include "platform/os/A.h"\n')
            stale_refused = report(root) == 1
        finally:
            sys.stdout, sys.stderr = saved
            devnull.close()
        if not listed_ok or not stale_refused:
            failures += 1
            print("self-test: the exception list is not honoured as it should be", file=sys.stderr)
    if failures:
        print(f"check-includes self-test: {failures} case(s) failed", file=sys.stderr)
        return 1
    print(f"check-includes self-test: all {len(SELF_TEST_CASES) + 1} cases behave")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) == 3 and argv[1] == "--root":
        return report(argv[2])
    if len(argv) == 1:
        return report(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
