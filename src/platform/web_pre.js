// Runs before the module starts: the page's settings become the module's environment, the
// standard streams go byte by byte into the page's console pane, and the end of the run
// hands the page its exit code and the shortage report sorry.inf when one was written.
Module.preRun = [function () {
  Object.assign(ENV, Module.page.settings);
}];
Module.stdout = function (byte) { Module.page.write(byte); };
Module.stderr = function (byte) { Module.page.write(byte); };
Module.onExit = function (code) {
  var report = FS.analyzePath('/sorry.inf').exists ? FS.readFile('/sorry.inf') : null;
  Module.page.ended(code, report);
};
