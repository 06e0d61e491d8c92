// Runs before the module starts: the page's settings become the module's environment, the
// standard streams go byte by byte into the page's console pane, and the end of the run
// hands the page its exit code and the shortage report sorry.inf when one was written.
Module.preRun = [function () {
  Object.assign(ENV, Module.page.settings);
}];
// Standard error has its own entry into the pane, so a standard output the pane refused
// still leaves the line that says so.
Module.stdout = function (byte) { Module.page.write(byte); };
Module.stderr = function (byte) { Module.page.writeError(byte); };
// The end is always shown, with all the output before it, even when the report is unreadable.
Module.onExit = function (code) {
  var report = null;
  var problem = null;
  try {
    if (FS.analyzePath('/sorry.inf').exists) report = FS.readFile('/sorry.inf');
  } catch (error) {
    problem = 'sorry.inf could not be read back (errno ' + error.errno + ').';
  }
  // The run's HTML report, written at a normal end (src/app/run_report.cpp).
  try {
    if (Module.page.offerHtmlReport && FS.analyzePath('/lsqlab-report.html').exists)
      Module.page.offerHtmlReport(FS.readFile('/lsqlab-report.html'));
  } catch (error) {
    problem = 'lsqlab-report.html could not be read back (errno ' + error.errno + ').';
  }
  Module.page.ended(code, report, problem);
};
// A module stopped by the runtime itself (no exit code) ends the run on the page as well.
Module.onAbort = function (what) {
  Module.page.ended(null, null, 'The program was stopped by the browser runtime: ' + what + '.');
};
