// The module's imports for the browser backend (web_io.cpp, screen_web.cpp): each hands its
// work to the page through Module.page, which the page's script provides before the module
// loads. The key wait is asynchronous: the module sleeps (Asyncify) until the page has a key.
mergeInto(LibraryManager.library, {
  lsqlab_web_key: function (what) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.waitKey(UTF8ToString(what), wakeUp);
    });
  },

  lsqlab_web_clear: function () {
    Module.page.clear();
  },

  lsqlab_web_show_page: function (rgba, width, height) {
    Module.page.showPage(HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
  },

  lsqlab_web_close_page: function () {
    Module.page.closePage();
  },
});
