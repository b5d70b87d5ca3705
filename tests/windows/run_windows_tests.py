#!/usr/bin/env python3
"""The Windows build under wine, in a wine prefix of its own that is made for
this run and removed after it.

usage: run_windows_tests.py NATIVE_BUILD WINDOWS_BUILD [unittest arguments]"""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import windows_context  # noqa: E402
from wine_support import WinePrefix  # noqa: E402

MODULES = ["player_e2e", "same_output_test", "export_file_test", "file_names_test",
           "practice_options_test", "playback_test", "lsp_session_test",
           "stalled_wave_output_test"]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    windows_context.NATIVE_BUILD = os.path.abspath(sys.argv[1])
    windows_context.WINDOWS_BUILD = os.path.abspath(sys.argv[2])
    with WinePrefix() as prefix:
        windows_context.PREFIX = prefix
        print("wine prefix ready in %.1f s" % prefix.boot_seconds, flush=True)
        loader = unittest.TestLoader()
        names = sys.argv[3:]
        if names:
            suite = loader.loadTestsFromNames(names)
        else:
            suite = unittest.TestSuite(loader.loadTestsFromName(name) for name in MODULES)
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
