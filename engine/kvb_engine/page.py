"""The engine's own HTML dashboard."""
import html
import urllib.parse

from .support import ConfigUnreadable, DEFAULT_INTERVAL, DEFAULT_TIME, format_local, local_now, printable
from .values import double_value, frequency_of, libraries_of, string_value
from .schedule import next_run


# Percent of the table's width per column, in the order of the headings.
COLUMN_SHARES = (3, 9, 11, 8, 9, 8, 7, 8, 8, 8, 8, 13)


def redirect_location(kind, text):
    return "/?%s=%s" % (kind, urllib.parse.quote(printable(text), safe=""))


def render_dashboard(engine, query):
    esc = lambda value: html.escape(printable(value), quote=True)
    message = (query.get("message") or [""])[0].strip()
    error = (query.get("error") or [""])[0].strip()
    parts = ["<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">",
             "<title>KOLVANE Project Backup</title><style>",
             "body{font-family:sans-serif;margin:24px;background:#f4f5f7;color:#1d1f23}",
             "table{border-collapse:collapse;width:100%;background:#fff;table-layout:fixed}",
             "th,td{border:1px solid #d5d8de;padding:6px;text-align:left;vertical-align:top;font-size:13px}",
             # The columns share the page's width: long values wrap and the actions stack inside
             # their column instead of pushing the table past the right edge.
             "th{font-size:12px}td{overflow-wrap:anywhere}",
             "td form{display:block;margin:0 0 6px}td input:not([type=checkbox]),td select,td button"
             "{box-sizing:border-box;max-width:100%}td input:not([type=checkbox]),td select{width:100%}",
             ".msg{padding:10px;border-radius:6px;margin-bottom:12px}.ok{background:#dff5e3}",
             ".err{background:#fde2e1}form{display:inline-block;margin:2px}input{font-size:12px}",
             "</style></head><body><h1>KOLVANE Project Backup</h1>"]
    if message:
        parts.append("<div class=\"msg ok\">%s</div>" % esc(message))
    if error:
        parts.append("<div class=\"msg err\">%s</div>" % esc(error))
    try:
        with engine.config.locked():
            config = engine.config.read()
        libraries = libraries_of(config)
    except ConfigUnreadable as problem:
        parts.append("<div class=\"msg err\">%s</div>" % esc(problem))
        libraries = []
    parts.append("<p>Shared Configuration: %s</p>" % esc(engine.config.path))
    parts.append("<form method=\"post\" action=\"/backup-all\"><input type=\"hidden\" name=\"lang\" value=\"en\">"
                 "<button type=\"submit\">Full Backup Now</button></form>")
    parts.append("<h2>Project Libraries</h2>")
    if not libraries:
        parts.append("<p>No Project Libraries are configured.</p>")
    else:
        columns = "".join("<col style=\"width:%d%%\">" % share for share in COLUMN_SHARES)
        parts.append("<table><colgroup>%s</colgroup>" % columns)
        parts.append("<tr><th>#</th><th>Project Library</th><th>Backup Destination</th><th>Schedule</th>"
                     "<th>Automation</th><th>Next Run</th><th>Status</th><th>Status Time</th><th>Last Finished</th>"
                     "<th>Last Error</th><th>Duration</th><th>Actions</th></tr>")
        for library in libraries:
            entry = library.entry
            duration = double_value(entry.get("last_duration_seconds"))
            average = double_value(entry.get("avg_duration_seconds"))
            running = engine.running_job(library.name) is not None
            cells = [library.index, library.name or "Project Library %d" % (library.index + 1),
                     library.backup_dir or "Not selected", library.schedule_label,
                     "On" if library.enabled else "Paused",
                     format_local(next_run(local_now(), library.interval, library.backup_time))
                     if library.enabled else "Automation paused",
                     library.status or "-", string_value(entry.get("last_backup_status_at")) or "-",
                     string_value(entry.get("last_backup_finished")) or "-",
                     string_value(entry.get("last_backup_error")) or "-",
                     ("%.1f s (avg %.1f s)" % (duration, average or duration)) if duration is not None else "-"]
            row = "".join("<td>%s</td>" % esc(cell) for cell in cells)
            actions = (
                "<form method=\"post\" action=\"/backup\"><input type=\"hidden\" name=\"index\" value=\"%d\">"
                "<label><input type=\"checkbox\" name=\"confirmed\" value=\"1\" required> confirm</label>"
                "<button type=\"submit\"%s>Backup Now</button></form>"
                "<form method=\"post\" action=\"/delete\"><input type=\"hidden\" name=\"index\" value=\"%d\">"
                "<input type=\"hidden\" name=\"lang\" value=\"en\">"
                "<label><input type=\"checkbox\" name=\"confirmed\" value=\"1\" required> confirm</label>"
                "<button type=\"submit\">Remove</button></form>" % (
                    library.index, " disabled" if running else "", library.index))
            actions += library_form(esc, library)
            parts.append("<tr>%s<td>%s</td></tr>" % (row, actions))
        parts.append("</table>")
    parts.append("<h2>Add Project Library</h2>")
    parts.append(library_form(esc, None))
    parts.append("</body></html>")
    return "".join(parts)


def library_form(esc, library):
    interval = library.interval if library else DEFAULT_INTERVAL
    options = "".join("<option value=\"%d\"%s>%s</option>" % (
        seconds, " selected" if frequency_of(interval) == frequency_of(seconds) else "", title)
        for seconds, title in ((86400, "Daily"), (604800, "Weekly"), (2592000, "Monthly")))
    index_field = "<input type=\"hidden\" name=\"index\" value=\"%d\">" % library.index if library else ""
    enabled = library.enabled if library else True
    # The controls have no visible labels; a screen reader names them from these, with the
    # library they belong to in the rows of the table.
    owner = (" of " + (library.name or "Project Library %d" % (library.index + 1))) if library else ""
    label = lambda text: " aria-label=\"%s\"" % esc(text + owner)
    return ("<form method=\"post\" action=\"/save\">%s"
            "<input name=\"dbname\" placeholder=\"Project Library\"%s required value=\"%s\">"
            "<input name=\"backup_dir\" placeholder=\"Backup Destination\"%s required value=\"%s\">"
            "<select name=\"interval_seconds\"%s>%s</select>"
            "<input name=\"backup_time\"%s pattern=\"([01][0-9]|2[0-3]):[0-5][0-9]\" required value=\"%s\">"
            "<select name=\"enabled\"%s><option value=\"1\"%s>Automation on</option>"
            "<option value=\"0\"%s>Automation paused</option></select>"
            "<input type=\"hidden\" name=\"lang\" value=\"en\"><button type=\"submit\">%s</button></form>") % (
        index_field, label("Project Library"), esc(library.name if library else ""), label("Backup Destination"),
        esc(library.backup_dir if library else ""), label("Frequency"), options, label("Backup Time"),
        esc(library.backup_time if library else DEFAULT_TIME), label("Automation"), " selected" if enabled else "",
        "" if enabled else " selected", "Save" if library else "Add")
