// The run in one file to hand in: an HTML5 page holding both reports as the terminal showed
// them and both plot pages as PNG pictures with their words, written at the normal end of a
// run that names LSQLAB_REPORT_HTML (the browser's page always has one to save).
#pragma once

#include <cstddef>

// The HTML document of the run so far, dated date ("YYYY-MM-DD"), in a buffer that lasts until
// the next call; its length in length. Null, with errno set, when it cannot be made (memory,
// a report too long to keep, a page not captured).
const char* run_report_html(const char* date, size_t* length);

// Writes the report to LSQLAB_REPORT_HTML through a temporary file and a rename, dated today;
// a failure is noted as a lost output, which turns the normal end into exit code 3. Nothing
// when no report is asked for. Called by the driver just before the normal end.
void write_run_report();
