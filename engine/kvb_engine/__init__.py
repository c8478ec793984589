"""The backup engine's modules; `kolvane_project_backup.py` is the entry point."""
