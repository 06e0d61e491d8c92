// The module's imports for the browser backend (web_io.cpp, screen_web.cpp): each hands its
// work to the page through Module.page, which the page's script provides before the module
// loads. The key wait is asynchronous: the module sleeps (Asyncify) until the page has a key.
mergeInto(LibraryManager.library, {
  lsqlab_web_key: function (words, what) {
    return Asyncify.handleSleep(function (wakeUp) {
      // A run that ends after the key (exit) unwinds by throwing ExitStatus out of the resumed
      // module: that is its normal end, already handed to the page by onExit.
      Module.page.waitKey(UTF8ToString(words), UTF8ToString(what), function (code) {
        try {
          wakeUp(code);
        } catch (error) {
          if (!(error instanceof ExitStatus)) throw error;
        }
      });
    });
  },

  lsqlab_web_clear: function () {
    Module.page.clear();
  },

  lsqlab_web_exit_words: function (lines) {
    Module.page.exitWords(UTF8ToString(lines));
  },

  // The picture's bytes are the encoder's shared buffer: copied out at once.
  lsqlab_web_show_page: function (rgba, width, height, pageNumber, summary, png, pngLength) {
    Module.page.showPage(HEAPU8.slice(rgba, rgba + width * height * 4), width, height, pageNumber,
                         UTF8ToString(summary), png ? HEAPU8.slice(png, png + pngLength) : null);
  },

  lsqlab_web_close_page: function () {
    Module.page.closePage();
  },
});
