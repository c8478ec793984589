"""The engine's own HTML dashboard."""
import html
import urllib.parse

from .support import ConfigUnreadable, DEFAULT_INTERVAL, DEFAULT_TIME, format_local, local_now, printable
from .values import double_value, frequency_of, libraries_of, string_value
from .schedule import next_run


HEADINGS = ("#", "Project Library", "Backup Destination", "Schedule", "Automation", "Next Run", "Status",
            "Status Time", "Last Finished", "Last Error", "Duration")
# Percent of the table's width per column, in the order of the headings. Each column is wide
# enough for its heading's longest word at the sheet's smallest width.
COLUMN_SHARES = (3, 13, 14, 9, 9, 9, 7, 9, 9, 10, 8)

STYLE = (
    "body{font-family:sans-serif;margin:16px 20px;background:#f4f5f7;color:#1d1f23}"
    # Form controls take the page's font instead of the browser's own.
    "input,select,button{font-family:inherit;font-size:12px}"
    "h1{font-size:22px;margin:0 0 8px}h2{font-size:16px;margin:16px 0 8px}p{margin:6px 0}"
    "table{border-collapse:collapse;width:100%;background:#fff;table-layout:fixed}"
    "th,td{border:1px solid #d5d8de;padding:4px 6px;text-align:left;vertical-align:top;font-size:12px}"
    "th{font-size:11px}"
    # Values wrap only between words and after "_" and "/"; what still does not fit is cut
    # after three lines, and the cell's tooltip holds the whole text.
    "td{overflow:hidden;overflow-wrap:normal;word-break:normal}"
    ".v{display:-webkit-box;-webkit-box-orient:vertical;-webkit-line-clamp:3;overflow:hidden}"
    # The actions of a library sit on one line of their own under its values.
    "tr.actions td{border-top:none;padding:4px 6px 6px}"
    ".bar{display:flex;flex-wrap:wrap;align-items:center;gap:4px 14px}.bar b{font-size:11px}"
    "form{display:inline-flex;flex-wrap:wrap;align-items:center;gap:4px;margin:0}"
    "label{display:inline-flex;align-items:center;gap:3px;white-space:nowrap}"
    ".bar input[name=dbname]{width:120px}.bar input[name=backup_dir]{width:170px}"
    ".bar input[name=backup_time]{width:48px}"
    ".msg{padding:10px;border-radius:6px;margin-bottom:12px}.ok{background:#dff5e3}.err{background:#fde2e1}")


def redirect_location(kind, text):
    return "/?%s=%s" % (kind, urllib.parse.quote(printable(text), safe=""))


def escape(value):
    return html.escape(printable(value), quote=True)


def breakable(value):
    """Escaped text that may also break after "_" and "/", where names and paths divide."""
    return escape(value).replace("_", "_<wbr>").replace("/", "/<wbr>")


def value_cell(value):
    return "<td title=\"%s\"><div class=\"v\">%s</div></td>" % (escape(value), breakable(value))


def render_dashboard(engine, query):
    message = (query.get("message") or [""])[0].strip()
    error = (query.get("error") or [""])[0].strip()
    parts = ["<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">",
             "<title>KOLVANE Project Backup</title><style>", STYLE,
             "</style></head><body><h1>KOLVANE Project Backup</h1>"]
    if message:
        parts.append("<div class=\"msg ok\">%s</div>" % escape(message))
    if error:
        parts.append("<div class=\"msg err\">%s</div>" % escape(error))
    try:
        with engine.config.locked():
            config = engine.config.read()
        libraries = libraries_of(config)
    except ConfigUnreadable as problem:
        parts.append("<div class=\"msg err\">%s</div>" % escape(problem))
        libraries = []
    parts.append("<p>Shared Configuration: %s</p>" % breakable(engine.config.path))
    parts.append("<form method=\"post\" action=\"/backup-all\"><input type=\"hidden\" name=\"lang\" value=\"en\">"
                 "<button type=\"submit\">Full Backup Now</button></form>")
    parts.append("<h2>Project Libraries</h2>")
    if not libraries:
        parts.append("<p>No Project Libraries are configured.</p>")
    else:
        columns = "".join("<col style=\"width:%d%%\">" % share for share in COLUMN_SHARES)
        parts.append("<table><colgroup>%s</colgroup>" % columns)
        parts.append("<tr>%s</tr>" % "".join("<th>%s</th>" % escape(heading) for heading in HEADINGS))
        for library in libraries:
            parts.append(library_rows(engine, library))
        parts.append("</table>")
    parts.append("<h2>Add Project Library</h2>")
    parts.append("<div class=\"bar\">%s</div>" % library_form(None))
    parts.append("</body></html>")
    return "".join(parts)


def library_rows(engine, library):
    entry = library.entry
    duration = double_value(entry.get("last_duration_seconds"))
    average = double_value(entry.get("avg_duration_seconds"))
    running = engine.running_job(library.name) is not None
    name = library.name or "Project Library %d" % (library.index + 1)
    cells = [library.index, name, library.backup_dir or "Not selected", library.schedule_label,
             "On" if library.enabled else "Paused",
             format_local(next_run(local_now(), library.interval, library.backup_time))
             if library.enabled else "Automation paused",
             library.status or "-", string_value(entry.get("last_backup_status_at")) or "-",
             string_value(entry.get("last_backup_finished")) or "-",
             string_value(entry.get("last_backup_error")) or "-",
             ("%.1f s (avg %.1f s)" % (duration, average or duration)) if duration is not None else "-"]
    # The check boxes carry the action and the library in their names, as the form's fields do.
    confirm = lambda action: (
        "<label><input type=\"checkbox\" name=\"confirmed\" value=\"1\" required aria-label=\"%s\">"
        " confirm</label>" % escape("Confirm %s of %s" % (action, name)))
    actions = (
        "<b>Actions</b>"
        "<form method=\"post\" action=\"/backup\"><input type=\"hidden\" name=\"index\" value=\"%d\">"
        "%s<button type=\"submit\"%s>Backup Now</button></form>"
        "<form method=\"post\" action=\"/delete\"><input type=\"hidden\" name=\"index\" value=\"%d\">"
        "<input type=\"hidden\" name=\"lang\" value=\"en\">"
        "%s<button type=\"submit\">Remove</button></form>" % (
            library.index, confirm("Backup Now"), " disabled" if running else "", library.index,
            confirm("Remove")))
    return ("<tr>%s</tr><tr class=\"actions\"><td colspan=\"%d\"><div class=\"bar\">%s%s</div></td></tr>" % (
        "".join(value_cell(cell) for cell in cells), len(HEADINGS), actions, library_form(library)))


def library_form(library):
    interval = library.interval if library else DEFAULT_INTERVAL
    options = "".join("<option value=\"%d\"%s>%s</option>" % (
        seconds, " selected" if frequency_of(interval) == frequency_of(seconds) else "", title)
        for seconds, title in ((86400, "Daily"), (604800, "Weekly"), (2592000, "Monthly")))
    index_field = "<input type=\"hidden\" name=\"index\" value=\"%d\">" % library.index if library else ""
    enabled = library.enabled if library else True
    # The controls have no visible labels; a screen reader names them from these, with the
    # library they belong to in the rows of the table.
    owner = (" of " + (library.name or "Project Library %d" % (library.index + 1))) if library else ""
    label = lambda text: " aria-label=\"%s\"" % escape(text + owner)
    return ("<form method=\"post\" action=\"/save\">%s"
            "<input name=\"dbname\" placeholder=\"Project Library\"%s required value=\"%s\">"
            "<input name=\"backup_dir\" placeholder=\"Backup Destination\"%s required value=\"%s\">"
            "<select name=\"interval_seconds\"%s>%s</select>"
            "<input name=\"backup_time\"%s pattern=\"([01][0-9]|2[0-3]):[0-5][0-9]\" required value=\"%s\">"
            "<select name=\"enabled\"%s><option value=\"1\"%s>Automation on</option>"
            "<option value=\"0\"%s>Automation paused</option></select>"
            "<input type=\"hidden\" name=\"lang\" value=\"en\"><button type=\"submit\">%s</button></form>") % (
        index_field, label("Project Library"), escape(library.name if library else ""), label("Backup Destination"),
        escape(library.backup_dir if library else ""), label("Frequency"), options, label("Backup Time"),
        escape(library.backup_time if library else DEFAULT_TIME), label("Automation"), " selected" if enabled else "",
        "" if enabled else " selected", "Save" if library else "Add")
