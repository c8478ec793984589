#!/usr/bin/env python3
"""Local backup engine of KOLVANE Project Backup.

Serves a small HTTP interface and dashboard on KOLVANE_BACKUP_HOST:KOLVANE_BACKUP_PORT, backs
project libraries (PostgreSQL databases) up with pg_dump in custom format, runs their schedules
and keeps their state in the shared configuration file. Python standard library only; the
modules of the kvb_engine package lie next to this script.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from kvb_engine.server import main  # noqa: E402

if __name__ == "__main__":
    sys.exit(main())
