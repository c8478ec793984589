#!/usr/bin/env python3
"""The engine's verdict on configuration files, for tests that compare it with the application's.

  engine_verdicts.py FILE...   prints a line per file: "readable", "unreadable: <reason>", or
                               "escaped: <exception>" when the engine's reader let anything
                               but its unreadable-file error out
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "engine"))

from kvb_engine import config_file  # noqa: E402
from kvb_engine.support import ConfigUnreadable  # noqa: E402


def verdict(path):
    with open(path, "rb") as handle:
        data = handle.read()
    try:
        config_file.parse_configuration(data)
        return "readable"
    except ConfigUnreadable as problem:
        return "unreadable: %s" % str(problem).replace("\n", " ")
    except BaseException as error:  # noqa: B902 - what escapes is what the test looks for
        return "escaped: %s" % type(error).__name__


if __name__ == "__main__":
    for name in sys.argv[1:]:
        print(verdict(name))
