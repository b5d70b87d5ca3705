"""What every Windows test module shares: the wine prefix and the two builds,
set by run_windows_tests.py before the modules run."""

import os

PREFIX = None  # a wine_support.WinePrefix, entered
NATIVE_BUILD = None  # the Linux build folder
WINDOWS_BUILD = None  # the cross build folder


def program(name):
    return os.path.join(WINDOWS_BUILD, name + ".exe")


def native(name):
    return os.path.join(NATIVE_BUILD, name)
