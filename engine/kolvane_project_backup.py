#!/usr/bin/env python3
"""Local backup engine for KOLVANE Project Backup (being written)."""
import sys

if __name__ == "__main__":
    sys.exit(1)
