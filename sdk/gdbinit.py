# gdb set-up for programs built with the handheld SDK: libstdc++'s own
# pretty-printers, so that std::string, the containers and the smart
# pointers print as values. bin/*-gdb loads it; for gdb-multiarch itself:
#   gdb-multiarch -ix SDK/share/cpuctrl/gdbinit.py PROGRAM
import os
import sys

import gdb

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gcc", "python"))
from libstdcxx.v6 import register_libstdcxx_printers  # noqa: E402

register_libstdcxx_printers(None)
gdb.execute("set print pretty on")
