"""Tolerant value readers (the application's rules), backup file names and the library entries."""
import re
import unicodedata

from .support import DAILY, DEFAULT_INTERVAL, DEFAULT_TIME, MONTHLY, WEEKLY, parse_local


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def string_value(value):
    if isinstance(value, str):
        return value
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        if value == value and value not in (float("inf"), float("-inf")) and value == int(value) \
                and -2 ** 63 <= value < 2 ** 63:
            return str(int(value))
        return repr(value)
    return None


_INT_TEXT = re.compile(r"[+-]?[0-9]+\Z")


def int_value(value):
    if isinstance(value, bool):
        return 1 if value else 0
    if isinstance(value, int):
        return value if -2 ** 63 <= value < 2 ** 63 else None
    if isinstance(value, float):
        if value != value or value in (float("inf"), float("-inf")):
            return None
        truncated = int(value)
        return truncated if -2 ** 63 <= truncated < 2 ** 63 else None
    if isinstance(value, str):
        text = value.strip()
        # Past 19 digits it is out of range anyway; int() would refuse past 4300 with an error.
        if not _INT_TEXT.match(text) or len(text.lstrip("+-").lstrip("0")) > 19:
            return None
        number = int(text)
        return number if -2 ** 63 <= number < 2 ** 63 else None
    return None


def bool_value(value):
    if isinstance(value, bool):
        return value
    if is_number(value):
        return value != 0
    if isinstance(value, str):
        text = value.strip().lower()
        if text in ("1", "true", "yes", "on"):
            return True
        if text in ("0", "false", "no", "off"):
            return False
    return None


def double_value(value):
    if isinstance(value, bool):
        return 1.0 if value else 0.0
    if is_number(value):
        return float(value)
    if isinstance(value, str):
        text = value.strip()
        if re.match(r"[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\Z", text):
            return float(text)
    return None


def normalized_time(value):
    text = string_value(value) if value is not None else None
    if text is None or not isinstance(value, str):
        return DEFAULT_TIME
    pieces = [p for p in text.split(":") if p]
    if len(pieces) < 2:
        return DEFAULT_TIME
    if not _INT_TEXT.match(pieces[0]) or not _INT_TEXT.match(pieces[1]):
        return DEFAULT_TIME
    hour, minute = int(pieces[0]), int(pieces[1])
    # The dashboard reads only 64-bit numbers here; the schedule must run at the time it shows.
    if not (-2 ** 63 <= hour < 2 ** 63 and -2 ** 63 <= minute < 2 ** 63):
        return DEFAULT_TIME
    hour = min(max(hour, 0), 23)
    minute = min(max(minute, 0), 59)
    return "%02d:%02d" % (hour, minute)


# The white space that the application trims from texts: Python's str.strip() also takes
# U+001C-U+001F, and a name must read the same on both sides.
_BLANKS = "\t\n\x0b\x0c\r \x85\xa0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200a" \
          "\u2028\u2029\u202f\u205f\u3000"


def trimmed(text):
    return text.strip(_BLANKS)


def frequency_of(interval):
    if interval in (2678400, 2592000):
        return MONTHLY
    if interval == 604800:
        return WEEKLY
    return DAILY


def _extends_cluster(previous, ch):
    """Whether `ch` continues the user-perceived character that ends with `previous`."""
    if unicodedata.category(ch)[0] == "M" or ch == "\u200d" or "\U0001f3fb" <= ch <= "\U0001f3ff":
        return True
    if previous == "\u200d" or (previous == "\r" and ch == "\n"):
        return True
    return False


def characters(text):
    """Splits text into user-perceived characters: a base with its combining marks, joined emoji
    sequences and flag pairs stay together."""
    clusters = []
    regional = 0
    for ch in text:
        is_regional = "\U0001f1e6" <= ch <= "\U0001f1ff"
        if clusters and (_extends_cluster(clusters[-1][-1], ch) or (is_regional and regional % 2 == 1)):
            clusters[-1] += ch
        else:
            clusters.append(ch)
        regional = regional + 1 if is_regional else 0
    return clusters


_BIDI_CONTROLS = frozenset("\u061c\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069")


def _forbidden_in_name(ch):
    return ch == "/" or unicodedata.category(ch) in ("Cc", "Cs") or ch in _BIDI_CONTROLS


def _keeps(cluster):
    if cluster in ("-", "_", "."):
        return True
    return unicodedata.category(cluster[0])[0] in "LN" and not any(_forbidden_in_name(ch) for ch in cluster)


def safe_name(name):
    """The library name as it is spelled in backup file names. The rule is written down once,
    with the application's NativeBackupFile::safeName; tests/support/safe_names.json holds the
    cases both are run through."""
    result = "".join(cluster if _keeps(cluster) else "_" for cluster in characters(name))
    result = result.lstrip("_.").rstrip("_")
    return result or "database"


def conninfo_quote(value):
    return "'" + value.replace("\\", "\\\\").replace("'", "\\'") + "'"


class Library:
    """One object entry of `libraries` as the engine reads it."""

    def __init__(self, index, entry):
        self.index = index
        self.entry = entry
        self.name = trimmed(string_value(entry.get("dbname")) or "")
        self.backup_dir = trimmed(string_value(entry.get("backup_dir")) or "")
        interval = int_value(entry.get("interval_seconds"))
        self.interval = DEFAULT_INTERVAL if interval is None else interval
        self.backup_time = normalized_time(entry.get("backup_time"))
        enabled = bool_value(entry.get("enabled"))
        self.enabled = True if enabled is None else enabled
        self.status = string_value(entry.get("last_backup_status")) or ""

    @property
    def schedule_label(self):
        prefix = {MONTHLY: "Monthly at ", WEEKLY: "Weekly at ", DAILY: "Daily at "}[frequency_of(self.interval)]
        return prefix + self.backup_time

    def last_attempt(self):
        moments = [parse_local(self.entry.get(key)) for key in ("last_backup_status_at", "last_backup_finished")]
        moments = [m for m in moments if m is not None]
        return max(moments) if moments else None


def object_entries(config):
    """The library entries in index order: the object elements of `libraries`, others skipped."""
    libraries = config.get("libraries")
    if not isinstance(libraries, list):
        return []
    return [element for element in libraries if isinstance(element, dict)]


def libraries_of(config):
    return [Library(i, entry) for i, entry in enumerate(object_entries(config))]


def find_library(config, name, index_hint):
    """The entry that a backup of `name` belongs to, even when entries before it were removed."""
    libraries = libraries_of(config)
    if 0 <= index_hint < len(libraries) and libraries[index_hint].name == name:
        return libraries[index_hint]
    for library in libraries:
        if library.name == name:
            return library
    return None
