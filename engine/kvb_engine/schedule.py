"""When a library is due: slots by the dashboard's rule and the engine's memory of what it saw."""
import datetime

from .support import MONTHLY, WEEKLY
from .values import frequency_of, libraries_of, normalized_time


def slot_candidate(moment, frequency, hour, minute):
    if frequency == MONTHLY:
        return moment.replace(day=1, hour=hour, minute=minute, second=0, microsecond=0)
    if frequency == WEEKLY:
        monday = moment - datetime.timedelta(days=moment.weekday())
        return monday.replace(hour=hour, minute=minute, second=0, microsecond=0)
    return moment.replace(hour=hour, minute=minute, second=0, microsecond=0)


def add_months(moment, months):
    month = moment.month - 1 + months
    return moment.replace(year=moment.year + month // 12, month=month % 12 + 1)


def previous_slot(moment, interval, backup_time):
    """The latest scheduled time at or before `moment` (naive local time)."""
    hour, minute = (int(part) for part in normalized_time(backup_time).split(":"))
    frequency = frequency_of(interval)
    candidate = slot_candidate(moment, frequency, hour, minute)
    if candidate <= moment:
        return candidate
    if frequency == MONTHLY:
        return add_months(candidate, -1)
    if frequency == WEEKLY:
        return candidate - datetime.timedelta(days=7)
    return candidate - datetime.timedelta(days=1)


def next_run(moment, interval, backup_time):
    """The next scheduled time after `moment`, by the dashboard's rule."""
    hour, minute = (int(part) for part in normalized_time(backup_time).split(":"))
    frequency = frequency_of(interval)
    candidate = slot_candidate(moment, frequency, hour, minute)
    if candidate > moment:
        return candidate
    if frequency == MONTHLY:
        return add_months(candidate, 1)
    if frequency == WEEKLY:
        return candidate + datetime.timedelta(days=7)
    return candidate + datetime.timedelta(days=1)


class Schedule:
    """Decides which libraries are due. A library is due once its latest slot lies after both its
    last attempt and the moment this engine first saw its schedule; at the first look after start
    only the last attempt counts, so one missed slot is made up then."""

    def __init__(self):
        self.seen = {}
        self.first_look = True

    def due(self, config, now):
        due = []
        current = set()
        for library in libraries_of(config):
            if not library.name:
                continue
            signature = (library.enabled, frequency_of(library.interval), library.backup_time)
            current.add(library.name)
            known = self.seen.get(library.name)
            if known is None or known[0] != signature:
                last = library.last_attempt()
                reference = None if (self.first_look and last is not None) else now
                self.seen[library.name] = (signature, reference)
            if not library.enabled:
                continue
            reference = self.seen[library.name][1]
            slot = previous_slot(now, library.interval, library.backup_time)
            last = library.last_attempt()
            if (last is None or slot > last) and (reference is None or slot > reference):
                due.append(library)
        for name in list(self.seen):
            if name not in current:
                del self.seen[name]
        self.first_look = False
        return due
